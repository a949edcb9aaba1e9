/*
 * Fills a FileStamp from what the system tells about a file, reached by its path or through an
 * open handle or descriptor. On each platform both ways share one conversion, so they give equal
 * stamps for a file that did not change in between. Where the look by path fails, the stamp stays
 * as constructed, with kind Missing.
 */
#include "files/file_stamp.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#ifdef _WIN32

namespace {

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
// Halves 1 and 5 give 4294967301.
int64_t ticksOf(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                              time.dwLowDateTime);
}

}  // namespace

FileStamp fileStampOfOpen(void* handle) {
  FileStamp stamp;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) {
    // The other fields stay zero, so the stamps of two different pipes compare equal.
    stamp.kind = FileKind::Other;  // a pipe, a console, a device
    return stamp;
  }
  stamp.kind = (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0
                   ? FileKind::Other
                   : FileKind::Regular;
  stamp.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp.writeTime = ticksOf(info.ftLastWriteTime);
  stamp.volume = info.dwVolumeSerialNumber;
  stamp.fileNumber = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return stamp;
}

FileStamp fileStampOf(const char* path) {
  // Attributes only: no read or write access is asked for, so opening
  // neither waits for nor blocks anyone; FILE_FLAG_BACKUP_SEMANTICS lets a
  // directory be opened too.
  const HANDLE file = CreateFileA(path, FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileStamp();
  const FileStamp stamp = fileStampOfOpen(file);
  CloseHandle(file);
  return stamp;
}

#else

FileStamp fileStampFromInfo(const struct stat& info) {
  FileStamp stamp;
  stamp.kind = S_ISREG(info.st_mode) ? FileKind::Regular : FileKind::Other;
  stamp.size = static_cast<uint64_t>(info.st_size);
  // Seconds are widened before multiplying, so that a 32-bit time_t can't overflow: 2 s and 5 ns
  // give 2000000005.
  stamp.writeTime = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  stamp.changeTime = static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
  stamp.volume = static_cast<uint64_t>(info.st_dev);
  stamp.fileNumber = static_cast<uint64_t>(info.st_ino);
  return stamp;
}

FileStamp fileStampOf(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0) return FileStamp();
  return fileStampFromInfo(info);
}

FileStamp fileStampOfOpen(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return FileStamp();
  return fileStampFromInfo(info);
}

#endif
