// Which file a path names, and which version of it, told without reading the
// file: a cache keeps what it made from a file for as long as the file's
// stamp stays the same.
//
// A stamp holds the file's size, its last-write time at the finest step the
// system keeps, and the volume and file number that name the file itself. A
// rewrite in place changes the size or the write time (even within one
// second); a replacement (a new file renamed over the old one) changes the
// file number.
// - POSIX: stat's st_size, st_mtim, st_dev and st_ino, and st_ctim, which
//   every write moves: a rewrite whose write time is put back (cp -p,
//   touch -r) is still a new version.
// - Windows: the size, the last-write time in 100-ns steps, the volume
//   serial number and the file index, from a handle opened for its
//   attributes only and shared for reading, writing and deleting, so that it
//   never stands in a writer's way.
// Looking never blocks on a named pipe or a device, and never reads one.
//
// Taking a stamp is one system call. A cache that looks at the same files
// every frame can skip the look while the files' watch (files/file_watch.h)
// has seen nothing happen to them.
#pragma once

#include <cstdint>

enum class FileKind : uint8_t {
  Missing,  // nothing there, or it cannot be looked at
  Regular,  // a regular file (also through a link)
  Other,    // a directory, pipe, socket or device
};

struct FileStamp {
  FileKind kind = FileKind::Missing;
  uint64_t size = 0;
  // In the system's own step: nanoseconds since 1970 (POSIX), 100-ns steps
  // since 1601 (Windows).
  int64_t writeTime = 0;
  int64_t changeTime = 0;  // POSIX only: the inode's change time, nanoseconds
  uint64_t volume = 0;
  uint64_t fileNumber = 0;

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of what `path` names, following links; all zero and Missing
// when there is nothing to look at.
FileStamp fileStampOf(const char* path);

#ifdef _WIN32
// The stamp of an open file (a HANDLE), the same as fileStampOf gives for its
// path: a reader stamps the very file it read.
FileStamp fileStampOfOpen(void* handle);
#else
struct stat;

// The stamp of an open file, the same as fileStampOf gives for its path: a
// reader stamps the very file it read.
FileStamp fileStampOfOpen(int fd);

// The stamp that what stat or lstat told gives.
FileStamp fileStampFromInfo(const struct stat& info);
#endif
