#include "files/read_file.h"

#include <cerrno>
#include <limits>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::string osReason(int error) {
  return std::generic_category().message(error);
}

#ifdef _WIN32
// The reason for a failed CreateFile or ReadFile, in the words the POSIX
// build gives for the same failure where there is one.
std::string windowsReason(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return osReason(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return osReason(EACCES);
    case ERROR_FILENAME_EXCED_RANGE:
      return osReason(ENAMETOOLONG);
    case ERROR_TOO_MANY_OPEN_FILES:
      return osReason(EMFILE);
    default:
      return std::system_category().message(static_cast<int>(error));
  }
}
#endif

}  // namespace

bool InputFile::fail(ReadStatus status, const std::string& what, const std::string& reason) {
  status_ = status;
  error_ = path_ + ": " + what + ": " + reason;
  return false;
}

#ifdef _WIN32

bool InputFile::open(const std::string& path, uint64_t maxBytes) {
  close();
  path_ = path;
  stamp_ = FileStamp();
  left_ = maxBytes;
  error_.clear();
  // Shared for reading, writing and deleting, so that the read never stands
  // in a writer's way; FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so it
  // is told apart from a missing file.
  const HANDLE file = CreateFileA(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return fail(ReadStatus::Missing, "cannot open", windowsReason(GetLastError()));
  }
  handle_ = file;
  stamp_ = fileStampOfOpen(file);
  if (stamp_.kind != FileKind::Regular) {
    BY_HANDLE_FILE_INFORMATION info;
    const bool folder = GetFileType(file) == FILE_TYPE_DISK &&
                        GetFileInformationByHandle(file, &info) &&
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    close();
    return fail(ReadStatus::NotRegular, "cannot open",
                folder ? osReason(EISDIR) : "not a regular file");
  }
  status_ = ReadStatus::Ok;
  return true;
}

size_t InputFile::read(uint8_t* into, size_t count) {
  if (handle_ == nullptr || status_ != ReadStatus::Ok) return 0;
  if (count > left_) count = static_cast<size_t>(left_);
  size_t got = 0;
  while (got < count) {
    const size_t want = count - got < (size_t{1} << 30) ? count - got : size_t{1} << 30;
    DWORD n = 0;
    if (!ReadFile(handle_, into + got, static_cast<DWORD>(want), &n, nullptr)) {
      fail(ReadStatus::ReadFailed, "cannot read", windowsReason(GetLastError()));
      break;
    }
    if (n == 0) break;
    got += n;
  }
  left_ -= got;
  return got;
}

void InputFile::close() {
  if (handle_ != nullptr) CloseHandle(handle_);
  handle_ = nullptr;
}

#else

bool InputFile::open(const std::string& path, uint64_t maxBytes) {
  close();
  path_ = path;
  stamp_ = FileStamp();
  left_ = maxBytes;
  error_.clear();
  // Non-blocking, so that a named pipe opens at once instead of waiting for
  // a writer; never the controlling terminal; not kept across an exec.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A socket refuses to open at all.
    if (errno == ENXIO) return fail(ReadStatus::NotRegular, "cannot open", "not a regular file");
    return fail(ReadStatus::Missing, "cannot open", osReason(errno));
  }
  fd_ = fd;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close();
    return fail(ReadStatus::ReadFailed, "cannot open", osReason(error));
  }
  stamp_ = fileStampFromInfo(info);
  if (!S_ISREG(info.st_mode)) {
    close();
    return fail(ReadStatus::NotRegular, "cannot open",
                S_ISDIR(info.st_mode) ? osReason(EISDIR) : "not a regular file");
  }
  status_ = ReadStatus::Ok;
  return true;
}

size_t InputFile::read(uint8_t* into, size_t count) {
  if (fd_ < 0 || status_ != ReadStatus::Ok) return 0;
  if (count > left_) count = static_cast<size_t>(left_);
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd_, into + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fail(ReadStatus::ReadFailed, "cannot read", osReason(errno));
      break;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  left_ -= got;
  return got;
}

void InputFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

#endif

FileRead readWholeFile(const std::string& path, uint64_t maxBytes) {
  FileRead result;
  InputFile file;
  // One byte past the cap is allowed through, to see a file that has grown.
  const uint64_t cap = maxBytes < std::numeric_limits<uint64_t>::max() ? maxBytes + 1 : maxBytes;
  auto refuse = [&](ReadStatus status, std::string error) {
    result.status = status;
    result.bytes = std::vector<uint8_t>();
    result.error = std::move(error);
    return std::move(result);
  };
  const bool opened = file.open(path, cap);
  result.stamp = file.stamp();
  if (!opened) return refuse(file.status(), file.error());
  const std::string tooLarge = path + ": is larger than " + std::to_string(maxBytes) + " bytes";
  if (file.size() > maxBytes) return refuse(ReadStatus::TooLarge, tooLarge);
  // The size at the open, then one chunk more while the file goes on (it
  // grew, or the system gave a size of 0 for a file that has bytes).
  uint64_t want = file.size() + 1;
  for (;;) {
    if (want > cap - result.bytes.size()) want = cap - result.bytes.size();
    const size_t before = result.bytes.size();
    result.bytes.resize(before + static_cast<size_t>(want));
    const size_t got = file.read(result.bytes.data() + before, static_cast<size_t>(want));
    result.bytes.resize(before + got);
    if (file.status() != ReadStatus::Ok) return refuse(file.status(), file.error());
    if (result.bytes.size() > maxBytes) return refuse(ReadStatus::TooLarge, tooLarge);
    if (got < want) break;
    want = uint64_t{1} << 16;
  }
  result.status = ReadStatus::Ok;
  return result;
}
