#include "shell/sdl/saved_game.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "replay/snapshot.h"
#include "shell/sdl/user_folders.h"

namespace fs = std::filesystem;

namespace {

// Makes `folder` and the folders above it that are missing, each private to
// the user (the state folder holds nothing for others).
bool makeFolder(const fs::path& folder, std::string& error) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  if (folder.has_parent_path() && folder.parent_path() != folder &&
      !makeFolder(folder.parent_path(), error)) {
    return false;
  }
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
  return folder.path.empty() ? std::string() : (fs::path(folder.path) / "machine.state").string();
}

ResumeOutcome resumeSavedGame(const std::string& path, MachineState& machine, int64_t& tick,
                              std::string& message) {
  std::error_code ec;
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
  return ResumeOutcome::SetAside;
}

bool saveGame(const std::string& path, const MachineState& machine, int64_t tick,
              std::string& error) {
  if (path.empty()) {
    error = "zelvora: no place to save the machine (" + userFolder(UserFiles::State).whyNone + ")";
    return false;
  }
  std::string reason;
  if (!makeFolder(fs::path(path).parent_path(), reason) ||
      !writeSnapshotFile(path, machine, tick, reason)) {
    error = "zelvora: cannot save the machine: " + reason;
    return false;
  }
  return true;
}
