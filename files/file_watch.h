// Watching the files a cache stamps every frame, so that a frame in which
// nothing happened to them costs no system call per file.
//
// A cache stamps a file through watchFile, which first starts watching it,
// and keeps the ticket it is given with the stamp. Once per frame it reads
// the watch's notices (pollFileWatch); while a file's ticket holds
// (fileUnchanged) the stamp it was given is still the file's, and the file
// needs no new look. A stale ticket means: stamp the file again, through
// watchFile, which gives a new ticket.
//
// A ticket is the watch's era when the file was stamped. Reading the notices
// starts a new era, which makes every ticket of the era before stale, when
// any notice may concern a watched name:
// - the file itself written, its attributes or times changed (chmod,
//   touch -r), or it deleted or moved away; the watch is on the file, so a
//   write through a hard link in another folder counts too;
// - a file created, deleted or renamed (over) under that name in the
//   working directory; other names' notices (frames written into the same
//   folder) do not count;
// - the working directory's attributes changed, or it deleted or moved, or
//   another directory made the working one (chdir), which each read of the
//   notices looks for (one stat of ".");
// - notices lost (the queue overflowed) or a watch removed by the system.
// The watch starts before the stamp is taken, so a change in between is in
// the stamp or in a notice read later, never in neither.
//
// Only what the watch can be trusted with gets a ticket; 0, which never
// holds, goes to everything else:
// - a bare name (no '/') in the working directory, which lies on a local
//   file system (ext2/3/4, tmpfs, ramfs, btrfs, xfs, f2fs, overlayfs): on a
//   network or FUSE file system another machine or process may change files
//   with no notice here;
// - naming a regular file on the directory's own device (not a file mounted
//   there), not a symbolic link (whose target may change unseen), or naming
//   nothing (its creation is a notice of the directory).
// A link, a pipe or a directory by the name is stamped at every check, and
// so is every file when inotify can't be had or its limits are reached. A
// write through a shared memory mapping is one change inotify never
// reports: it shows once the file's era ends for another reason.
//
// Linux only (inotify). Elsewhere (Windows, the browser) nothing is watched:
// every ticket is 0, so every check is a stamp. Everything here runs on one
// thread.
#pragma once

#include <cstdint>

#include "files/file_stamp.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
inline constexpr bool kFileWatchBuilt = true;
#else
inline constexpr bool kFileWatchBuilt = false;
#endif

using FileTicket = uint64_t;

// Reads every notice that has come in, without waiting: one read that finds
// none when nothing happened, and one stat of the working directory.
void pollFileWatch();

// Starts watching `name` if it can be watched, then takes its stamp, the
// same as fileStampOf gives. `ticket` is the present era, or 0 when the name
// can't be watched.
FileStamp watchFile(const char* name, FileTicket& ticket);

// Whether nothing can have happened to a file since it was stamped with
// `ticket`, as far as the notices read so far tell.
bool fileUnchanged(FileTicket ticket);

// Stops every watch and forgets every name, so the next watchFile starts
// afresh (tests).
void forgetFileWatch();
