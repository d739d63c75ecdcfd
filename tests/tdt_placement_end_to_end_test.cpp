// Where the TDT file ends up: renamed into place, written directly into a device or
// FIFO, written in place where rename can't deliver it, and what a signal leaves.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <grp.h>
#include <sched.h>

#include "console_text.h"
#include "program_runner.h"
#include "wad_builder.h"

namespace zov::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// An IWAD of textures textures, each two overlapping patches: a few make a small TDT
// file; thousands make a run long enough to be caught mid-way.
Bytes iwad_with_textures(int textures) {
    std::vector<TextureDefinition> definitions;
    for (int i = 0; i < textures; ++i)
        definitions.push_back({"T" + std::to_string(i), 256, 128, {{0, 0, 0}, {32, 0, 1}}});
    return WadBuilder()
        .add("PNAMES", make_pnames({"WALL", "GRATE"}))
        .add("TEXTURE1", make_texture1(definitions))
        .add("P_START")
        .add("WALL", make_solid_picture(64, 128))
        .add("GRATE", make_picture(64, 128, std::vector<Column>(64, Column{{0, 64}})))
        .add("P_END")
        .add("F_START")
        .add("FLOOR", Bytes(4096))
        .add("F_END")
        .build("IWAD");
}

// Writes the IWAD and a zov.ini naming it and tdt_path into directory.
void write_run(const fs::path& directory, const Bytes& iwad, const std::string& tdt_path) {
    write_file(directory / "iwad.wad", iwad);
    write_text(directory / "zov.ini", "IWAD_FILE = iwad.wad\nTDT_FILE = " + tdt_path + "\n");
}

std::string frame(const std::string& tdt) {
    return banner + "==     IWAD: iwad.wad\n==   Output: " + tdt + "\n";
}

std::string cant_open(const std::string& tdt) {
    return frame(tdt) + "==    Error: Can't open " + tdt + "\n";
}

// The TDT file of a plain run on iwad.
std::string plain_tdt(const Bytes& iwad) {
    TempDir dir;
    write_run(dir.path(), iwad, "out.tdt");
    const ProgramResult result = run_program_in(dir.path(), {});
    EXPECT_EQ(result.status, 0) << result.out;
    return read_text(dir / "out.tdt");
}

// A program started in the background: standard output into a pipe, read at the end.
class Started {
  public:
    // in_child runs in the child before the program starts; a nonzero return is the
    // child's exit status, and the program is not started.
    Started(
        const fs::path& directory, std::function<int()> in_child = [] { return 0; },
        const fs::path& program = program_path(), const std::vector<std::string>& arguments = {}) {
        int out_pipe[2];
        if (pipe(out_pipe) != 0)
            throw std::runtime_error("pipe failed");
        const std::string binary = program.string();
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out_pipe[1], 1);
            dup2(out_pipe[1], 2);
            close(out_pipe[0]);
            close(out_pipe[1]);
            if (chdir(directory.c_str()) != 0)
                _exit(127);
            if (const int status = in_child(); status != 0)
                _exit(status);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
        close(out_pipe[1]);
        out_fd_ = out_pipe[0];
    }
    ~Started() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            wait();
        }
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    void signal(int number) const { kill(pid_, number); }

    // Waits for the end; returns the raw wait status.
    int wait() {
        char buffer[4096];
        ssize_t got;
        while ((got = read(out_fd_, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
            out_.append(buffer, static_cast<std::size_t>(got > 0 ? got : 0));
        close(out_fd_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    // Reads the program's output until it holds text. Reading no further, the program
    // stops at its next write once the pipe is full.
    bool read_until(const std::string& text) {
        char buffer[4096];
        while (out_.find(text) == std::string::npos) {
            const ssize_t got = read(out_fd_, buffer, sizeof buffer);
            if (got == 0 || (got < 0 && errno != EINTR))
                return false;
            out_.append(buffer, static_cast<std::size_t>(got > 0 ? got : 0));
        }
        return true;
    }
    const std::string& out() const { return out_; }

  private:
    pid_t pid_ = -1;
    int out_fd_ = -1;
    std::string out_;
};

// Watches a directory for the temporary TDT file to be created in it.
class TemporaryWatch {
  public:
    explicit TemporaryWatch(const fs::path& directory) : fd_(inotify_init1(IN_CLOEXEC)) {
        if (fd_ < 0 || inotify_add_watch(fd_, directory.c_str(), IN_CREATE) < 0)
            throw std::runtime_error("inotify failed");
    }
    ~TemporaryWatch() { close(fd_); }
    TemporaryWatch(const TemporaryWatch&) = delete;
    TemporaryWatch& operator=(const TemporaryWatch&) = delete;

    // Waits, at most ten seconds, for a file whose name starts with prefix.
    bool wait_for(const std::string& prefix) const {
        alignas(inotify_event) char buffer[4096];
        pollfd ready{fd_, POLLIN, 0};
        while (poll(&ready, 1, 10000) > 0) {
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string(event->name).rfind(prefix, 0) == 0)
                    return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

  private:
    int fd_;
};

bool holds_a_temporary(const fs::path& directory) {
    for (const std::string& name : sorted_file_names(directory))
        if (name.rfind(".out.tdt.", 0) == 0)
            return true;
    return false;
}

// Enough textures that the TDT file takes a while to make.
const Bytes& long_run_iwad() {
    static const Bytes iwad = iwad_with_textures(20000);
    return iwad;
}

TEST(TdtPlacement, SignalDuringTheRunRemovesTheTemporaryAndLeavesTheEarlierFile) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("signals");
    struct Case {
        int signal;
        bool earlier_file;
    };
    const Case cases[] = {{SIGINT, true}, {SIGTERM, true}, {SIGHUP, true}, {SIGINT, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.earlier_file ? ", earlier file" : ""));
        // The program is stopped as soon as its temporary file appears; a run that
        // completes before that is tried again.
        bool caught = false;
        for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
            TempDir dir;
            write_run(dir.path(), long_run_iwad(), "out.tdt");
            Names files{"iwad.wad", "zov.ini"};
            if (c.earlier_file) {
                write_text(dir / "out.tdt", "EARLIER");
                files = {"iwad.wad", "out.tdt", "zov.ini"};
            }
            const TemporaryWatch watch(dir.path());
            Started program(dir.path());
            ASSERT_TRUE(watch.wait_for(".out.tdt."));
            program.signal(SIGSTOP);
            caught = holds_a_temporary(dir.path());
            if (caught)
                program.signal(c.signal);
            program.signal(SIGCONT);
            const int status = program.wait();
            if (!caught)
                continue;
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
            EXPECT_EQ(sorted_file_names(dir.path()), files);
            if (c.earlier_file) {
                EXPECT_EQ(read_text(dir / "out.tdt"), "EARLIER");
            }
        }
        EXPECT_TRUE(caught);
    }
}

TEST(TdtPlacement, SignalAtAnyMomentLeavesEitherFileWhole) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("signals");
    const std::string complete = plain_tdt(long_run_iwad());
    const int delays_us[] = {0, 500, 1000, 2000, 4000, 7000, 10000, 15000, 20000, 30000};
    for (const int signal_number : {SIGINT, SIGTERM}) {
        for (const int delay : delays_us) {
            SCOPED_TRACE(std::string(strsignal(signal_number)) + " after " + std::to_string(delay) +
                         " us");
            TempDir dir;
            write_run(dir.path(), long_run_iwad(), "out.tdt");
            write_text(dir / "out.tdt", "EARLIER");
            Started program(dir.path());
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            program.signal(signal_number);
            const int status = program.wait();
            EXPECT_EQ(sorted_file_names(dir.path()), (Names{"iwad.wad", "out.tdt", "zov.ini"}));
            const std::string left = read_text(dir / "out.tdt");
            if (WIFSIGNALED(status)) {
                EXPECT_EQ(WTERMSIG(status), signal_number);
                // At the very end the signal may come after the file is in place.
                EXPECT_TRUE(left == "EARLIER" || left == complete) << left.size();
            } else { // the run completed first
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
                EXPECT_EQ(left, complete);
            }
        }
    }
}

TEST(TdtPlacement, AWadCutShortDuringTheRunLeavesNoTdtFile) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("the IWAD is read, not mapped, there");
    // The IWAD is opened, then the temporary file made, then the IWAD read: cut short at
    // that moment, what it lost can't be read and the earlier TDT file stays. A run that
    // has read all it needs before the cut completes or finds the change, and is tried
    // again.
    bool caught = false;
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
        TempDir dir;
        write_run(dir.path(), long_run_iwad(), "out.tdt");
        write_text(dir / "out.tdt", "EARLIER");
        const TemporaryWatch watch(dir.path());
        Started program(dir.path());
        ASSERT_TRUE(watch.wait_for(".out.tdt."));
        program.signal(SIGSTOP);
        fs::resize_file(dir / "iwad.wad", 12);
        program.signal(SIGCONT);
        const int status = program.wait();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        if (WEXITSTATUS(status) == 0)
            continue;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(read_text(dir / "out.tdt"), "EARLIER");
        EXPECT_EQ(sorted_file_names(dir.path()), (Names{"iwad.wad", "out.tdt", "zov.ini"}));
        // Cut after the reads, the change is found before the file goes in place: tried
        // again, for a cut that meets a read.
        const std::string changed = "==    Error: iwad.wad changed while it was read; run zov_pre "
                                    "again when it is written\n";
        if (program.out().ends_with(changed))
            continue;
        caught = true;
        const std::string last_line =
            "==    Error: iwad.wad can't be read: the file was cut short while it was read\n";
        ASSERT_GE(program.out().size(), last_line.size());
        EXPECT_EQ(program.out().substr(program.out().size() - last_line.size()), last_line)
            << program.out();
        EXPECT_EQ(read_text(dir / "out.tdt"), "EARLIER");
        EXPECT_EQ(sorted_file_names(dir.path()), (Names{"iwad.wad", "out.tdt", "zov.ini"}));
    }
    EXPECT_TRUE(caught);
}

TEST(TdtPlacement, DevicesAndFifosAreWrittenDirectly) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("devices and FIFOs");
    const Bytes iwad = iwad_with_textures(3);
    const std::string complete = plain_tdt(iwad);
    TempDir dir;
    write_file(dir / "iwad.wad", iwad);
    for (const std::string path : {"/dev/null", "/dev/stdout"}) {
        write_text(dir / "zov.ini", "IWAD_FILE = iwad.wad\nTDT_FILE = " + path + "\n");
        const ProgramResult result = run_program_in(dir.path(), {});
        EXPECT_EQ(result.status, 0) << path;
        EXPECT_EQ(sorted_file_names(dir.path()), (Names{"iwad.wad", "zov.ini"})) << path;
        if (path == "/dev/stdout") { // the console's pipe
            EXPECT_NE(result.out.find(complete), std::string::npos);
        } else {
            EXPECT_EQ(result.out, frame(path));
        }
    }
    if (fs::exists("/dev/full")) { // a device that takes no bytes
        write_text(dir / "zov.ini", "IWAD_FILE = iwad.wad\nTDT_FILE = /dev/full\n");
        const ProgramResult result = run_program_in(dir.path(), {});
        EXPECT_EQ(result.out, frame("/dev/full") + "==    Error: Can't write /dev/full\n");
        EXPECT_EQ(result.status, 1);
    }

    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    write_text(dir / "zov.ini", "IWAD_FILE = iwad.wad\nTDT_FILE = fifo\n");
    std::string received;
    std::thread reader([&] { received = read_text(dir / "fifo"); });
    const ProgramResult result = run_program_in(dir.path(), {});
    reader.join();
    EXPECT_EQ(result.out, frame("fifo"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(received, complete);
    EXPECT_EQ(sorted_file_names(dir.path()), (Names{"fifo", "iwad.wad", "zov.ini"}));
}

TEST(TdtPlacement, WindowsNullDeviceTakesTheFile) {
    if (!program_is_windows())
        GTEST_SKIP() << "the Windows program only (POSIX devices are tested above)";
    TempDir dir;
    write_file(dir / "iwad.wad", iwad_with_textures(3));
    for (const std::string path : {"NUL", "nul"}) {
        write_text(dir / "zov.ini", "IWAD_FILE = iwad.wad\r\nTDT_FILE = " + path + "\r\n");
        const ProgramResult result = run_program_in(dir.path(), {});
        EXPECT_EQ(result.out, frame(path));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(sorted_file_names(dir.path()), (Names{"iwad.wad", "zov.ini"}));
    }
}

// Runs the program in directory as a user who can't write it: as nobody when the tests
// run as root. Returns the exit status, or -1 when the user can't be changed.
// program: a copy of the program that the user can reach.
int run_without_write_access(const fs::path& directory, const fs::path& program, std::string& out) {
    const bool as_root = geteuid() == 0;
    Started started(
        directory,
        [as_root] {
            if (as_root && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                return 126;
            return 0;
        },
        program);
    const int status = started.wait();
    out = started.out();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 126)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

TEST(TdtPlacement, FileInADirectoryThatCantBeWrittenIsWrittenInPlace) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("permission bits");
    const Bytes iwad = iwad_with_textures(3);
    const std::string complete = plain_tdt(iwad);
    TempDir top;
    fs::permissions(top.path(), fs::perms::owner_all | fs::perms::group_exec |
                                    fs::perms::others_exec | fs::perms::group_read |
                                    fs::perms::others_read);
    const fs::path program = top / "zov_pre";
    fs::copy_file(program_path(), program);
    const fs::path dir = top / "locked";
    fs::create_directory(dir);
    write_run(dir, iwad, "out.tdt");
    write_text(dir / "out.tdt", "EARLIER");
    fs::create_hard_link(dir / "out.tdt", dir / "other_link.tdt");
    const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(dir / "out.tdt", read_only | fs::perms::owner_write | fs::perms::group_write |
                                         fs::perms::others_write);
    fs::permissions(dir, read_only | fs::perms::owner_exec | fs::perms::group_exec |
                             fs::perms::others_exec);
    const struct stat before = [&] {
        struct stat info {};
        stat((dir / "out.tdt").c_str(), &info);
        return info;
    }();
    std::string out;
    const int status = run_without_write_access(dir, program, out);
    if (status == -1)
        GTEST_SKIP() << "can't run as the user nobody";
    EXPECT_EQ(out, frame("out.tdt"));
    EXPECT_EQ(status, 0);
    // The same file, with its owner and its other link, now holds the new bytes.
    struct stat after {};
    stat((dir / "out.tdt").c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(read_text(dir / "out.tdt"), complete);
    EXPECT_EQ(read_text(dir / "other_link.tdt"), complete);
    const Names files{"iwad.wad", "other_link.tdt", "out.tdt", "zov.ini"};
    EXPECT_EQ(sorted_file_names(dir), files);

    // Neither way can write a read-only file there, or a new one.
    fs::permissions(top.path(), fs::perms::owner_write, fs::perm_options::add);
    for (const std::string path : {"out.tdt", "new.tdt"}) {
        fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add);
        write_text(dir / "zov.ini", "IWAD_FILE = iwad.wad\nTDT_FILE = " + path + "\n");
        write_text(dir / "out.tdt", "EARLIER");
        fs::permissions(dir / "out.tdt", read_only);
        fs::permissions(dir, fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_EQ(run_without_write_access(dir, program, out), 1) << path;
        // One file takes both streams: the fatal line once, then why.
        EXPECT_EQ(out, cant_open(path) + reason_line(path, "Permission denied", dir));
        EXPECT_EQ(read_text(dir / "out.tdt"), "EARLIER");
        EXPECT_EQ(sorted_file_names(dir), files);
    }
    fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add); // to clean up
}

TEST(TdtPlacement, MountedFileIsWrittenInPlace) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("mount namespaces");
    const Bytes iwad = iwad_with_textures(3);
    const std::string complete = plain_tdt(iwad);
    TempDir dir;
    write_run(dir.path(), iwad, "out.tdt");
    write_text(dir / "out.tdt", "UNDER THE MOUNT");
    TempDir elsewhere;
    const fs::path mounted = elsewhere / "mounted.tdt";
    write_text(mounted, "EARLIER");
    // The mount lives in a namespace of the program's own and ends with it.
    const fs::path target = dir / "out.tdt";
    Started program(dir.path(), [&] {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(mounted.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return 125;
        return 0;
    });
    const int status = program.wait();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 125)
        GTEST_SKIP() << "no bind mount can be made here (needs CAP_SYS_ADMIN)";
    EXPECT_EQ(program.out(), frame("out.tdt"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_text(mounted), complete);
    EXPECT_EQ(read_text(dir / "out.tdt"), "UNDER THE MOUNT");
    EXPECT_EQ(sorted_file_names(dir.path()), (Names{"iwad.wad", "out.tdt", "zov.ini"}));
    EXPECT_EQ(sorted_file_names(elsewhere.path()), Names{"mounted.tdt"});
}

// Changes the last byte of the file at path (the end of the last lump name) as a writer
// would: in place, or by renaming a changed copy over it.
void change_last_byte(const fs::path& path, bool by_rename) {
    std::string bytes = read_text(path);
    bytes.back() = 'X';
    const fs::path written = by_rename ? fs::path(path.string() + ".new") : path;
    write_text(written, bytes);
    if (by_rename) {
        fs::last_write_time(written, fs::last_write_time(path));
        fs::rename(written, path);
    }
}

// The run is held still by its listing: once the test stops reading standard output, the
// program waits at its next write, its WADs open, until the WAD is changed.
TEST(TdtPlacement, AWadChangedDuringTheRunLeavesTheEarlierFile) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("a run held still by its pipe");
    struct Case {
        const char* changed;
        bool with_pwad;
        bool by_rename;
    };
    const Case cases[] = {{"iwad.wad", false, false},
                          {"iwad.wad", false, true},
                          {"iwad.wad", true, true},
                          {"pwad.wad", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.changed) + (c.by_rename ? " replaced" : " rewritten") +
                     (c.with_pwad ? ", with a PWAD" : ""));
        TempDir dir;
        write_run(dir.path(), long_run_iwad(), "out.tdt");
        Names files{"iwad.wad", "out.tdt", "zov.ini"};
        if (c.with_pwad) {
            write_file(dir / "pwad.wad", long_run_iwad());
            write_text(dir / "zov.ini",
                       "IWAD_FILE = iwad.wad\nPWAD_FILE = pwad.wad\nTDT_FILE = out.tdt\n");
            files = {"iwad.wad", "out.tdt", "pwad.wad", "zov.ini"};
        }
        write_text(dir / "out.tdt", "EARLIER");
        // An hour back, so that no change can fall in the clock tick of the opening.
        for (const std::string wad : {"iwad.wad", "pwad.wad"})
            if (fs::exists(dir / wad))
                fs::last_write_time(dir / wad,
                                    fs::last_write_time(dir / wad) - std::chrono::hours(1));
        Started program(dir.path(), [] { return 0; }, program_path(), {"-p"});
        ASSERT_TRUE(program.read_until("\nNAME       WIDTH"));
        change_last_byte(dir / c.changed, c.by_rename);
        const int status = program.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        const std::string last_line = "==    Error: " + std::string(c.changed) +
                                      " changed while it was read; run zov_pre again when it is "
                                      "written\n";
        ASSERT_GE(program.out().size(), last_line.size());
        EXPECT_EQ(program.out().substr(program.out().size() - last_line.size()), last_line);
        EXPECT_TRUE(read_text(dir / "out.tdt") == "EARLIER"); // not the 5 MB of the new file
        EXPECT_EQ(sorted_file_names(dir.path()), files);
    }
}

// A tmpfs mounted for one test, with the given options; unmounted at the end.
class SmallDisk {
  public:
    SmallDisk(const fs::path& at, const std::string& options) : at_(at) {
        fs::create_directory(at_);
        mounted_ = mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_)
            umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

  private:
    fs::path at_;
    bool mounted_ = false;
};

TEST(TdtPlacement, AFullDiskLeavesTheEarlierFileAndNoTemporary) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("a tmpfs");
    struct Case {
        const char* what;
        const char* options; // the tmpfs's root takes one inode
        bool earlier_file;
    };
    const Case cases[] = {
        {"no room for the new file", "size=64k", true},
        {"no inode for the temporary file", "size=8m,nr_inodes=2", true},
        {"no inode and little room", "size=64k,nr_inodes=2", true},
        {"no inode for a new file", "size=8m,nr_inodes=1", false},
    };
    const std::string earlier(30000, 'E');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const SmallDisk disk(dir / "disk", c.options);
        if (!disk.mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here (needs CAP_SYS_ADMIN)";
        const std::string tdt = (dir / "disk" / "out.tdt").string();
        write_run(dir.path(), long_run_iwad(), tdt);
        Names files;
        if (c.earlier_file) {
            write_text(tdt, earlier);
            files = {"out.tdt"};
        }
        const ProgramResult result = run_program_in(dir.path(), {});
        EXPECT_EQ(result.out, frame(tdt) + "==    Error: Can't write " + tdt + "\n");
        EXPECT_EQ(result.status, 1);
        if (c.earlier_file) {
            EXPECT_EQ(read_text(tdt), earlier);
        }
        EXPECT_EQ(sorted_file_names(dir / "disk"), files);
    }
}

TEST(TdtPlacement, AFileSizeLimitEndsTheRunAsAFullDiskDoes) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("resource limits");
    TempDir dir;
    write_run(dir.path(), long_run_iwad(), "out.tdt");
    write_text(dir / "out.tdt", "EARLIER");
    // As "ulimit -f 16" does, SIGXFSZ left at its default.
    Started program(dir.path(), [] {
        const rlimit limit{16 * 1024, 16 * 1024};
        return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? 0 : 125;
    });
    const int status = program.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(program.out().find(frame("out.tdt") + "==    Error: Can't write out.tdt\n"),
              std::string::npos)
        << program.out();
    EXPECT_EQ(read_text(dir / "out.tdt"), "EARLIER");
    EXPECT_EQ(sorted_file_names(dir.path()), (Names{"iwad.wad", "out.tdt", "zov.ini"}));
}

// strace delivers the signal as the rename begins: the file goes in place all the same,
// and the run ends as it earned.
TEST(TdtPlacement, ASignalAsTheFileGoesInPlaceDoesNotEndTheRun) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("signals");
    const fs::path strace = "/usr/bin/strace";
    if (!fs::exists(strace) || std::system("/usr/bin/strace -o /dev/null true") != 0)
        GTEST_SKIP() << "strace is not installed or can't trace here";
    const Bytes iwad = iwad_with_textures(3);
    const std::string complete = plain_tdt(iwad);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        TempDir dir;
        write_run(dir.path(), iwad, "out.tdt");
        write_text(dir / "out.tdt", "EARLIER");
        // The leak check of a sanitized build can't run under ptrace.
        const auto no_leak_check = [] {
            const char* options = std::getenv("ASAN_OPTIONS");
            const std::string all =
                (options != nullptr ? std::string(options) + ":" : "") + "detect_leaks=0";
            return setenv("ASAN_OPTIONS", all.c_str(), 1) == 0 ? 0 : 125;
        };
        Started program(dir.path(), no_leak_check, strace,
                        {"-o", "/dev/null", "-qq", "-e",
                         "inject=rename,renameat,renameat2:signal=" + std::to_string(signal_number),
                         program_path().string()});
        const int status = program.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(program.out(), frame("out.tdt"));
        EXPECT_EQ(read_text(dir / "out.tdt"), complete);
        EXPECT_EQ(sorted_file_names(dir.path()), (Names{"iwad.wad", "out.tdt", "zov.ini"}));
    }
}

TEST(TdtPlacement, LinksThatLoopAreCantOpen) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("symbolic links");
    TempDir dir;
    write_file(dir / "iwad.wad", iwad_with_textures(3));
    fs::create_symlink("loop_b", dir / "loop_a");
    fs::create_symlink("loop_a", dir / "loop_b");
    fs::create_symlink("self", dir / "self");
    const Names files{"iwad.wad", "loop_a", "loop_b", "self", "zov.ini"};
    for (const std::string path : {"loop_a", "self", "self/out.tdt"}) {
        write_text(dir / "zov.ini", "IWAD_FILE = iwad.wad\nTDT_FILE = " + path + "\n");
        const ProgramResult result = run_program_in(dir.path(), {});
        EXPECT_EQ(result.out, cant_open(path));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(sorted_file_names(dir.path()), files);
        EXPECT_EQ(fs::read_symlink(dir / "loop_a"), "loop_b");
        EXPECT_EQ(fs::read_symlink(dir / "loop_b"), "loop_a");
        EXPECT_EQ(fs::read_symlink(dir / "self"), "self");
    }
}

TEST(TdtPlacement, LongestFileNamesWork) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("symbolic links");
    const Bytes iwad = iwad_with_textures(3);
    const std::string complete = plain_tdt(iwad);
    // Through a link at out.tdt: 249 characters, and 255, the most a name can have.
    for (const std::size_t length : {249, 255}) {
        for (const bool earlier_file : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (earlier_file ? ", earlier file" : ""));
            TempDir dir;
            const std::string name(length, 'n');
            write_run(dir.path(), iwad, "out.tdt");
            fs::create_symlink(name, dir / "out.tdt");
            if (earlier_file)
                write_text(dir / name, "EARLIER");
            const ProgramResult result = run_program_in(dir.path(), {});
            EXPECT_EQ(result.out, frame("out.tdt"));
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(read_text(dir / name), complete);
            EXPECT_EQ(sorted_file_names(dir.path()),
                      (Names{"iwad.wad", name, "out.tdt", "zov.ini"}));
        }
    }
}

} // namespace
} // namespace zov::test
