// Reading the files a program is given (pictures, waves, replays, snapshots,
// icons): a path is opened once, and the handle that open gave is what is
// looked at and read, so nothing put in the path's place between a look and
// the open can be read or waited on.
//
// The open itself never waits: POSIX opens with O_NONBLOCK, so a named pipe
// with no writer opens at once; Windows opens with CreateFile, which does not
// wait on a pipe or a device. What the handle names is then looked at
// (fstat, GetFileInformationByHandle): anything but a regular file, also
// through a link, is closed again without a byte read. Every read is bounded
// by a cap the caller gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/file_stamp.h"

enum class ReadStatus : uint8_t {
  Ok,
  Missing,     // nothing there, or it cannot be opened
  NotRegular,  // a folder, pipe, socket or device (also through a link)
  TooLarge,    // more than the caller's cap
  ReadFailed,  // opened, but the system failed a read
};

// One regular file opened for reading.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { close(); }

  // Opens the regular file `path` names; no more than `maxBytes` of it are
  // ever read through this handle. False, with status() and error(), when
  // nothing opens there or what opens is not a regular file.
  bool open(const std::string& path, uint64_t maxBytes);
  // Up to `count` bytes from where the last read ended: fewer at the end of
  // the file, at the cap, or when a read fails (status() is then ReadFailed).
  size_t read(uint8_t* into, size_t count);
  void close();

  // The size and the stamp of what was opened, as they were at the open
  // (also of what was refused as not a regular file).
  uint64_t size() const { return stamp_.size; }
  const FileStamp& stamp() const { return stamp_; }
  ReadStatus status() const { return status_; }
  // Why the open or a read failed, naming the file: "PATH: cannot open:
  // REASON", "PATH: cannot open: not a regular file", "PATH: cannot read:
  // REASON". Empty while all went well.
  const std::string& error() const { return error_; }

 private:
  bool fail(ReadStatus status, const std::string& what, const std::string& reason);

#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  std::string path_;
  FileStamp stamp_;
  uint64_t left_ = 0;  // bytes the cap still allows
  ReadStatus status_ = ReadStatus::Missing;
  std::string error_;
};

struct FileRead {
  ReadStatus status = ReadStatus::Missing;
  std::vector<uint8_t> bytes;  // the whole file when Ok, else empty
  FileStamp stamp;             // of what opened (Missing when nothing did)
  // Why there are no bytes, naming the file: InputFile's errors, or "PATH:
  // is larger than N bytes".
  std::string error;

  bool ok() const { return status == ReadStatus::Ok; }
};

// Reads the regular file `path` names whole, when it holds at most
// `maxBytes`: a larger one is refused from its size before a byte is read,
// or as soon as it is seen to have grown past the cap.
FileRead readWholeFile(const std::string& path, uint64_t maxBytes);
