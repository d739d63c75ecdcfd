#include "output/tdt_file.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "zov/fatal_error.h"

namespace zov {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr int exclusive_flags = O_WRONLY | O_CREAT | O_EXCL | O_BINARY;
int open_exclusive(const fs::path& p) {
    return ::_wopen(p.c_str(), exclusive_flags, _S_IREAD | _S_IWRITE);
}
#else
constexpr int exclusive_flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
int open_exclusive(const fs::path& p) {
    return ::open(p.c_str(), exclusive_flags, 0666);
}
#endif

// Where the bytes finally go: links at the TDT path are followed, as writing through
// them would, so the links stay (a link to a file not yet there creates that file).
fs::path resolve_target(const std::string& path) {
    fs::path target(path);
    std::error_code error;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, error)); ++hops) {
        const fs::path next = fs::read_symlink(target, error);
        if (error)
            break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// Opens a file under a fresh name in directory, created exclusively so that nothing
// planted there (a file or a link) is ever followed or overwritten.
std::FILE* create_temporary(const fs::path& directory, const fs::path& name, fs::path& created) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 64; ++attempt) {
        const fs::path candidate = directory / ("." + name.string() + "." +
                                                std::to_string(random() % 1000000000) + ".tmp");
        const int fd = open_exclusive(candidate);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        std::FILE* stream = ::fdopen(fd, "wb");
        if (stream == nullptr) {
            ::close(fd);
            fs::remove(candidate);
            return nullptr;
        }
        created = candidate;
        return stream;
    }
    return nullptr;
}

} // namespace

void TdtFile::open(const std::string& path) {
    path_ = path;
    target_ = resolve_target(path);
    std::error_code error;
    const auto status = fs::status(target_, error);
    const bool exists = fs::exists(status);
    if (exists && !fs::is_regular_file(status))
        fail("Can't open " + path);
#ifdef _WIN32
    // A read-only file can't be replaced either.
    if (exists && ::_waccess(target_.c_str(), 2) != 0)
        fail("Can't open " + path);
#else
    if (exists && ::access(target_.c_str(), W_OK) != 0)
        fail("Can't open " + path);
#endif
    const fs::path directory = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    stream_ = create_temporary(directory, target_.filename(), temporary_);
    if (stream_ == nullptr)
        fail("Can't open " + path);
    if (exists)
        fs::permissions(temporary_, status.permissions(), error);
}

void TdtFile::commit() {
    std::FILE* stream = stream_;
    stream_ = nullptr;
    if (std::fclose(stream) != 0) {
        discard();
        fail("Can't write " + path_);
    }
    std::error_code error;
    fs::rename(temporary_, target_, error);
    if (error) {
        discard();
        fail("Can't write " + path_);
    }
    temporary_.clear();
}

void TdtFile::discard() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
        temporary_.clear();
    }
}

} // namespace zov
