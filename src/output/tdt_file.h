// The TDT file is written to a fresh temporary file beside its path and renamed onto
// that path only when the run completes: a run that ends early leaves whatever stood
// there before untouched, and no temporary file behind.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace zov {

class TdtFile {
  public:
    TdtFile() = default;
    ~TdtFile() { discard(); }
    TdtFile(const TdtFile&) = delete;
    TdtFile& operator=(const TdtFile&) = delete;

    // Creates the temporary file for path, or ends the run with "Can't open <path>"
    // when nothing can be written there.
    void open(const std::string& path);

    std::FILE* stream() const { return stream_; }

    // Closes the temporary file and puts it in place. Failure ends the run with
    // "Can't write <path>".
    void commit();

    // Closes and removes the temporary file, if there is one.
    void discard();

  private:
    std::string path_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* stream_ = nullptr;
};

} // namespace zov
