// The TDT file is complete before anything at its path changes. Where it can, it is
// written to a fresh temporary file beside its path and renamed onto that path when the
// run completes. Where rename can't deliver it (a device or FIFO at the path, a file in
// a directory that refuses new files, a file that is a mount point) the completed bytes
// are written into what stands at the path. A run that ends early, by an error, a full
// disk or a signal, leaves whatever stood there before untouched and no temporary file
// behind; once the file is being put in place, signals wait for the run's end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace zov {

// Makes SIGINT, SIGTERM and SIGHUP (Ctrl-C and Ctrl-Break on Windows) remove the
// temporary file of a TdtFile before they end the process as they otherwise would, and
// holds them off once the file is being put in place. Signals ignored at start stay
// ignored. SIGXFSZ is ignored, so that a file-size limit fails a write instead of
// killing the run. Called once, before any TdtFile is opened.
void prepare_signals_for_tdt_file();

class TdtFile {
  public:
    TdtFile() = default;
    ~TdtFile() { discard(); }
    TdtFile(const TdtFile&) = delete;
    TdtFile& operator=(const TdtFile&) = delete;

    // Prepares writing to path: a temporary file beside it, or, where none can be
    // renamed onto it, what stands at path opened or checked for writing in place. Ends
    // the run with "Can't open <path>" when neither way can write it, and with "Can't
    // write <path>" when the temporary file can't be made for want of space, inodes or
    // quota, or for any reason but the directory refusing it.
    void open(const std::string& path);

    // Where to write the bytes as the run goes, or nullptr when they are to be held
    // and handed to commit().
    std::FILE* stream() const { return stream_; }

    // Puts the file in place, held being the bytes not written to stream() (all of them
    // when stream() is nullptr). Failure ends the run with "Can't write <path>".
    void commit(std::span<const std::uint8_t> held);

    // Drops the unfinished file: closes and removes the temporary file, if there is one.
    void discard();

  private:
    enum class Delivery { none, rename, in_place, direct };

    void deliver_by_rename(std::span<const std::uint8_t> held);
    void deliver_in_place(std::span<const std::uint8_t> bytes);

    std::string path_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    Delivery delivery_ = Delivery::none;
    std::FILE* stream_ = nullptr;
    int direct_fd_ = -1; // the device or FIFO at the path, written directly
};

} // namespace zov
