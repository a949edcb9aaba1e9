// The stats file beside the saved game: read at start, written whole or not
// at all when the machine is saved. A file that is not a good stats file is
// renamed aside (to <path>.bad) with a message, and the stats start afresh.
#pragma once

#include <string>

#include "shell/common/play_stats.h"

// The stats file kept beside the saved game at `savedGamePath` ("play.stats"
// in its folder); empty for an empty path.
std::string statsPathBeside(const std::string& savedGamePath);

enum class StatsLoad {
  Loaded,    // `stats` holds the file's
  NoFile,    // nothing there: fresh stats
  SetAside,  // a bad file, kept as <path>.bad (or left, when it can't be): fresh stats
};

// Reads the stats at `path` into `stats` (its sitting's part untouched). For
// SetAside, `message` is the one line to print, naming the file, why it was
// refused and where it was kept.
StatsLoad loadStats(const std::string& path, PlayStats& stats, std::string& message);

// Writes the stats to `path` through a temporary file, put on the disk, and a
// rename: on a full disk or any failure the old file stays whole, and a
// crash leaves the old file or the new one. Anything but a regular file in
// the way is left alone. False with `error`.
bool saveStats(const std::string& path, const PlayStats& stats, std::string& error);
