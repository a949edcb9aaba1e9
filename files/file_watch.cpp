// The file watch: inotify on Linux, nothing elsewhere.
#include "files/file_watch.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)

#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What happens to a watched file itself. IN_DONT_FOLLOW: a link is watched
// as the link, and then refused.
constexpr uint32_t kFileEvents =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW;
// What happens in the working directory: names coming and going, and the
// directory itself changing or going away. IN_ATTRIB also reports its
// entries' attribute changes, which count only for watched names.
constexpr uint32_t kDirectoryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                      IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Names watched in one directory at most; any more are stamped at every
// check. Each name costs a watch of the user's limited number.
constexpr size_t kMaxNames = 256;

struct WatchedName {
  std::string name;
  int wd = -1;  // the file's watch; -1: none (the name is missing or refused)
  // The era in which the name was found not to be trusted (a link, a
  // directory, another device, no watch to be had): until the era ends it is
  // stamped without another try at watching it.
  uint64_t refusedEra = 0;
};

enum class DirectoryState : uint8_t {
  Unknown,  // not looked at since the start or the last change of directory
  Watched,
  Refused,  // its file system is not trusted, or no watch could be had
};

struct Watch {
  int fd = -1;
  bool unavailable = false;  // inotify could not be had: nothing is watched
  uint64_t era = 1;
  DirectoryState directory = DirectoryState::Unknown;
  int directoryWd = -1;
  // The working directory that was looked at (Watched or Refused); 0 and 0
  // when it could not be stamped.
  dev_t directoryDevice = 0;
  ino_t directoryInode = 0;
  std::vector<WatchedName> names;
};

Watch& watch() {
  static Watch instance;
  return instance;
}

bool bareName(const char* name) {
  return name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
         std::strcmp(name, "..") != 0;
}

// The local file systems whose every change to a file is a notice here.
bool trustedFileSystem(const struct statfs& fs) {
  switch (static_cast<uint32_t>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 share it
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

WatchedName* findName(Watch& w, const char* name) {
  for (WatchedName& entry : w.names) {
    if (std::strcmp(entry.name.c_str(), name) == 0) return &entry;
  }
  return nullptr;
}

bool held(const Watch& w, int wd) {
  for (const WatchedName& entry : w.names) {
    if (entry.wd == wd) return true;
  }
  return false;
}

// Gives up the entry's file watch; the watch itself is removed once no other
// name (a hard link in the same directory) holds it.
void release(Watch& w, WatchedName& entry) {
  const int wd = entry.wd;
  if (wd < 0) return;
  entry.wd = -1;
  if (!held(w, wd) && wd != w.directoryWd) inotify_rm_watch(w.fd, wd);
}

// Stops watching the working directory and every name in it.
void forgetDirectory(Watch& w) {
  for (WatchedName& entry : w.names) release(w, entry);
  w.names.clear();
  if (w.directoryWd >= 0) inotify_rm_watch(w.fd, w.directoryWd);
  w.directoryWd = -1;
  w.directory = DirectoryState::Unknown;
  w.directoryDevice = 0;
  w.directoryInode = 0;
}

// Whether the working directory is watched, watching it first if it has
// not been looked at. A directory refused once stays refused until another
// becomes the working one.
bool watchDirectory(Watch& w) {
  if (w.unavailable) return false;
  if (w.fd < 0) {
    w.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (w.fd < 0) {
      w.unavailable = true;
      return false;
    }
    w.names.reserve(kMaxNames);
  }
  if (w.directory != DirectoryState::Unknown) return w.directory == DirectoryState::Watched;
  // The watch first, then the look: a directory changed in between is
  // reported by a notice.
  const int wd = inotify_add_watch(w.fd, ".", kDirectoryEvents);
  struct stat info;
  const bool stamped = stat(".", &info) == 0;
  struct statfs fs;
  const bool trusted = stamped && statfs(".", &fs) == 0 && trustedFileSystem(fs);
  w.directoryDevice = stamped ? info.st_dev : 0;
  w.directoryInode = stamped ? info.st_ino : 0;
  if (wd < 0 || !trusted) {
    if (wd >= 0) inotify_rm_watch(w.fd, wd);
    w.directory = DirectoryState::Refused;
    return false;
  }
  w.directoryWd = wd;
  w.directory = DirectoryState::Watched;
  return true;
}

// Whether a notice may concern a watched name; a watch the notice says is
// gone is forgotten, to be added again at the name's next stamp.
bool concernsWatched(Watch& w, const struct inotify_event& event) {
  if ((event.mask & IN_Q_OVERFLOW) != 0) return true;
  if (w.directory == DirectoryState::Watched && event.wd == w.directoryWd) {
    if ((event.mask & IN_IGNORED) != 0) {
      // The directory was deleted or its file system unmounted: so were the
      // files in it.
      w.directoryWd = -1;
      forgetDirectory(w);
      return true;
    }
    // The directory itself (no name), or one of the watched names.
    return event.len == 0 || event.name[0] == '\0' || findName(w, event.name) != nullptr;
  }
  bool concerns = false;
  for (WatchedName& entry : w.names) {
    if (entry.wd < 0 || entry.wd != event.wd) continue;
    concerns = true;
    if ((event.mask & IN_IGNORED) != 0) entry.wd = -1;
  }
  return concerns;
}

}  // namespace

void pollFileWatch() {
  Watch& w = watch();
  if (w.fd < 0) return;
  bool newEra = false;
  alignas(struct inotify_event) char buffer[8192];
  for (;;) {
    const ssize_t length = read(w.fd, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length < 0 && errno != EAGAIN) newEra = true;  // what came in is unknown
    if (length <= 0) break;
    // Whole notices, each its fixed part and then its name, padded with NULs
    // to `len` bytes so that the next one is aligned.
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= length;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
      if (concernsWatched(w, *event)) newEra = true;
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
    }
  }
  // Bare names are looked up in the working directory: when another
  // directory has become it, every name is watched afresh there.
  if (w.directory != DirectoryState::Unknown) {
    struct stat info;
    const bool stamped = stat(".", &info) == 0;
    if (!stamped || info.st_dev != w.directoryDevice || info.st_ino != w.directoryInode) {
      forgetDirectory(w);
      newEra = true;
    }
  }
  if (newEra) ++w.era;
}

FileStamp watchFile(const char* name, FileTicket& ticket) {
  ticket = 0;
  Watch& w = watch();
  if (!bareName(name) || !watchDirectory(w)) return fileStampOf(name);
  WatchedName* entry = findName(w, name);
  if (entry == nullptr) {
    if (w.names.size() >= kMaxNames) return fileStampOf(name);
    entry = &w.names.emplace_back();
    entry->name = name;
  } else if (entry->refusedEra == w.era) {
    return fileStampOf(name);
  }
  // The watch first, then the look at what it watches.
  const int wd = inotify_add_watch(w.fd, name, kFileEvents);
  if (wd < 0) {
    const int error = errno;
    release(w, *entry);
    if (error == ENOENT) {
      // Nothing by that name: the directory's watch reports its coming.
      ticket = w.era;
      return FileStamp();
    }
    entry->refusedEra = w.era;  // no watch to be had (the limit, permissions)
    return fileStampOf(name);
  }
  if (entry->wd != wd) {
    release(w, *entry);
    entry->wd = wd;
  }
  struct stat info;
  if (lstat(name, &info) != 0) {
    // Gone since the watch started: the directory's notice of it ends the era.
    ticket = errno == ENOENT ? w.era : 0;
    return FileStamp();
  }
  if (S_ISREG(info.st_mode) && info.st_dev == w.directoryDevice) {
    ticket = w.era;
    return fileStampFromInfo(info);
  }
  // A link, a directory, a pipe or a device, or a file mounted from
  // elsewhere: stamped at every check until something happens to the name.
  release(w, *entry);
  entry->refusedEra = w.era;
  return S_ISLNK(info.st_mode) ? fileStampOf(name) : fileStampFromInfo(info);
}

bool fileUnchanged(FileTicket ticket) {
  return ticket != 0 && ticket == watch().era;
}

void forgetFileWatch() {
  Watch& w = watch();
  if (w.fd >= 0) close(w.fd);
  const uint64_t era = w.era;
  w = Watch();
  // Tickets given before stay stale.
  w.era = era + 1;
}

#else

void pollFileWatch() {}

FileStamp watchFile(const char* name, FileTicket& ticket) {
  ticket = 0;
  return fileStampOf(name);
}

bool fileUnchanged(FileTicket) {
  return false;
}

void forgetFileWatch() {}

#endif
