/*
 * Writes a whole file, or checks beforehand that such a write can start. Both examine the path
 * first and then refuse a folder, open a device or pipe directly, or use a temporary file beside a
 * regular or missing target. The write renames that file over the target, so a failure before the
 * rename leaves the old contents alone; the check only creates and removes it. Errors name the
 * path the caller gave.
 */
#include "files/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

enum class Target { Replaced, Direct, Folder };

// Where the bytes go (a link's own target) and how: a regular file or a
// missing one is replaced by a rename, a device or a pipe written to.
Target examine(const std::string& path, fs::path& where) {
  std::error_code ec;
  where = path;
  // A rename onto a link would replace the link itself, so its target is resolved first. If that
  // fails, the path stays as given.
  if (fs::is_symlink(where, ec)) {
    const fs::path resolved = fs::weakly_canonical(where, ec);
    if (!ec) where = resolved;
  }
  const fs::file_status status = fs::status(where, ec);
  if (fs::is_directory(status)) return Target::Folder;
  // A status that can't be had falls through to Replaced, leaving a later open to report the
  // reason.
  if (fs::exists(status) && !fs::is_regular_file(status)) return Target::Direct;
  return Target::Replaced;
}

// Staying in the target's folder keeps the rename within one directory: out.bin in process 42
// gives out.bin.tmp42. Writes to one target from the same process share this name, so they must
// not overlap.
std::string tempName(const fs::path& where) {
#ifdef _WIN32
  const int pid = _getpid();
#else
  const int pid = static_cast<int>(getpid());
#endif
  return where.string() + ".tmp" + std::to_string(pid);
}

bool failed(const std::string& path, const std::string& reason, std::string& error) {
  error = path + ": cannot write: " + reason;
  return false;
}

bool failedErrno(const std::string& path, int err, std::string& error) {
  return failed(path, std::generic_category().message(err), error);
}

// Writes all of `bytes` to `file` and closes it; 0, else the errno value.
int writeAndClose(std::FILE* file, std::string_view bytes) {
  const bool wrote =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  int err = wrote ? 0 : (errno != 0 ? errno : EIO);
  // Closing can fail too, but the first error is kept. The file is closed even after a failed
  // write, so callers must not touch it again.
  if (std::fclose(file) != 0 && err == 0) err = errno != 0 ? errno : EIO;
  return err;
}

}  // namespace

bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
  fs::path where;
  switch (examine(path, where)) {
    case Target::Folder:
      return failed(path, "it is a folder", error);
    case Target::Direct: {
      std::FILE* file = std::fopen(where.string().c_str(), "wb");
      if (file == nullptr) return failedErrno(path, errno, error);
      const int err = writeAndClose(file, bytes);
      return err == 0 || failedErrno(path, err, error);
    }
    case Target::Replaced:
      break;
  }
  const std::string temp = tempName(where);
  std::error_code ec;
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) return failedErrno(path, errno, error);
  // Cleared so that a short write that sets no errno is reported as EIO and not as some earlier
  // error.
  errno = 0;
  if (const int err = writeAndClose(file, bytes); err != 0) {
    fs::remove(temp, ec);
    return failedErrno(path, err, error);
  }
  fs::rename(temp, where, ec);
  if (ec) {
    // A separate code keeps the rename's reason in ec for the message below.
    std::error_code ignored;
    fs::remove(temp, ignored);
    return failed(path, ec.message(), error);
  }
  return true;
}

bool checkWritableFile(const std::string& path, std::string& error) {
  fs::path where;
  switch (examine(path, where)) {
    case Target::Folder:
      return failed(path, "it is a folder", error);
    case Target::Direct: {
#ifdef _WIN32
      // Append mode opens without cutting off what is there.
      std::FILE* file = std::fopen(where.string().c_str(), "ab");
      if (file == nullptr) return failedErrno(path, errno, error);
      std::fclose(file);
#else
      // Without blocking: a pipe nobody reads yet is not waited for here.
      const int fd = ::open(where.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      // ENXIO means a pipe without a reader, which counts as writable.
      if (fd < 0 && errno != ENXIO) return failedErrno(path, errno, error);
      if (fd >= 0) ::close(fd);
#endif
      return true;
    }
    case Target::Replaced:
      break;
  }
  const std::string temp = tempName(where);
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) return failedErrno(path, errno, error);
  std::fclose(file);
  std::error_code ec;
  fs::remove(temp, ec);
  return true;
}
