/*
 * Wraps each platform's process id and disk syncs. A failed file sync is returned to the caller,
 * while a failed folder sync is dropped, so callers can't learn of it.
 */
#include "files/file_sync.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef _WIN32

int currentProcessId() {
  return _getpid();
}

bool syncFileToDisk(std::FILE* file) {
  return _commit(_fileno(file)) == 0;
}

void syncFolderToDisk(const std::string&) {}

#else

int currentProcessId() {
  return static_cast<int>(getpid());
}

bool syncFileToDisk(std::FILE* file) {
  return fsync(fileno(file)) == 0;
}

void syncFolderToDisk(const std::string& folder) {
  const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

#endif
