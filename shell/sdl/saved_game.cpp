/*
 * Keeps the player's machine and its refill clock in files between runs. The paths all come from
 * savedGamePath: the clock, a refused save and the temporary files sit beside the machine's file
 * under longer names. An empty path means there is no state folder; saving then fails with an
 * error, while resuming finds nothing. saveGame makes the folder and saveRefillClock does not, so
 * the machine is to be saved first, and both need the same tick for the pair to match at the next
 * start.
 */
#include "shell/sdl/saved_game.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "files/read_file.h"
#include "files/whole_file.h"
#include "replay/snapshot.h"
#include "shell/sdl/user_folders.h"

namespace fs = std::filesystem;

namespace {

// Makes `folder` and the folders above it that are missing, each private to
// the user (the state folder holds nothing for others).
bool makeFolder(const fs::path& folder, std::string& error) {
  // mkdir makes one level only, so the parents come first; the recursion ends at a folder that
  // exists, at the root or at a name without a parent.
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  if (folder.has_parent_path() && folder.parent_path() != folder &&
      !makeFolder(folder.parent_path(), error)) {
    return false;
  }
  // EEXIST is let through because another process may have made the folder since the check above;
  // the check below then tells a folder from a file of that name.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = folder.string() + ": cannot make the folder: " + std::generic_category().message(errno);
    return false;
  }
  if (!fs::is_directory(folder, ec)) {
    error = folder.string() + ": cannot make the folder: it is not a folder";
    return false;
  }
  return true;
}

}  // namespace

std::string savedGamePath() {
  const UserFolder folder = userFolder(UserFiles::State);
  // Without the test, an empty folder would give a bare "machine.state" in the current directory.
  return folder.path.empty() ? std::string() : (fs::path(folder.path) / "machine.state").string();
}

ResumeOutcome resumeSavedGame(const std::string& path, MachineState& machine, int64_t& tick,
                              std::string& message) {
  std::error_code ec;
  // Does not follow links, so a dangling link counts as something there and is set aside instead
  // of passing for no save.
  const fs::file_status status = fs::symlink_status(path, ec);
  if (status.type() == fs::file_type::not_found) return ResumeOutcome::NoSave;

  std::string error;
  if (readSnapshotFile(path, machine, tick, error)) return ResumeOutcome::Resumed;

  // Whatever is there cannot be resumed: keep it aside for the player (an
  // older one kept aside makes way) and start a new machine.
  const std::string bad = path + ".bad";
  fs::rename(path, bad, ec);
  message = "zelvora: " + error + "; ";
  if (ec) {
    message +=
        "could not keep it aside as " + bad + " (" + ec.message() + "); starting a new machine";
  } else {
    message += "kept it as " + bad + " and started a new machine";
  }
  // Returned even if the rename failed; only `message` tells the two apart.
  return ResumeOutcome::SetAside;
}

void removeStaleSaveFiles(const std::string& path) {
  if (path.empty()) return;
  const fs::path folder = fs::path(path).parent_path();
  std::error_code ec;
  fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, ec);
  if (ec) return;  // no folder yet: nothing was left
  const pid_t self = getpid();
  for (const fs::directory_entry& entry : entries) {
    const int64_t writer = snapshotTempWriter(path, entry.path().filename().string());
    // kill treats 0 and negative numbers as process groups, so only a positive number that fits
    // may reach it. Signal 0 sends nothing and just asks whether the process exists; ESRCH alone
    // means it is gone.
    if (writer <= 0 || writer > INT32_MAX || writer == self) continue;
    // A process that is still there (or one we may not signal) may be
    // writing its save right now.
    if (kill(static_cast<pid_t>(writer), 0) == 0 || errno != ESRCH) continue;
    // is_regular_file follows links, hence the second test. A failed removal is ignored, and the
    // file is tried again at the next call.
    if (entry.is_regular_file(ec) && !entry.is_symlink(ec)) fs::remove(entry.path(), ec);
  }
}

bool saveGame(const std::string& path, const MachineState& machine, int64_t tick,
              std::string& error) {
  if (path.empty()) {
    error = "zelvora: no place to save the machine (" + userFolder(UserFiles::State).whyNone + ")";
    return false;
  }
  std::string reason;
  // The snapshot is tried only once the folder exists, and `reason` comes from whichever step
  // failed.
  if (!makeFolder(fs::path(path).parent_path(), reason) ||
      !writeSnapshotFile(path, machine, tick, reason)) {
    error = "zelvora: cannot save the machine: " + reason;
    return false;
  }
  return true;
}

std::string refillClockPath(const std::string& statePath) {
  // An empty path stays empty; otherwise the clock would land in ".refill" in the current
  // directory.
  return statePath.empty() ? std::string() : statePath + ".refill";
}

bool saveRefillClock(const std::string& statePath, const RefillClock& clock, int64_t tick,
                     std::string& error) {
  std::string reason;
  if (statePath.empty() ||
      !writeWholeFile(refillClockPath(statePath), formatRefillClock(clock, tick), reason)) {
    error = "zelvora: cannot save the refill clock: " + (statePath.empty() ? "no place" : reason);
    return false;
  }
  return true;
}

RefillClock resumeRefillClock(const std::string& statePath, int64_t tick) {
  RefillClock clock;
  if (statePath.empty()) return clock;
  constexpr size_t kMaxClockBytes = 256;
  const FileRead file = readWholeFile(refillClockPath(statePath), kMaxClockBytes);
  if (file.ok()) {
    // The result is not looked at: a refused line must leave `clock` as it was constructed, not
    // running.
    parseRefillClock(std::string_view(reinterpret_cast<const char*>(file.bytes.data()),
                                      file.bytes.size()),
                     tick, clock);
  }
  return clock;
}
