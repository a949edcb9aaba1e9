#include "shell/common/stats_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "files/file_sync.h"
#include "files/read_file.h"

namespace fs = std::filesystem;

std::string statsPathBeside(const std::string& savedGamePath) {
  if (savedGamePath.empty()) return {};
  return (fs::path(savedGamePath).parent_path() / "play.stats").string();
}

StatsLoad loadStats(const std::string& path, PlayStats& stats, std::string& message) {
  std::error_code ec;
  if (path.empty() || fs::symlink_status(path, ec).type() == fs::file_type::not_found) {
    return StatsLoad::NoFile;
  }
  // A file larger than any stats file is refused unread past the cap.
  const FileRead file = readWholeFile(path, kMaxStatsFileBytes);
  std::string why;
  if (file.ok() && decodeStats(file.bytes.data(), file.bytes.size(), stats, why)) {
    return StatsLoad::Loaded;
  }
  const std::string reason = file.ok() ? path + ": " + why : file.error;
  const std::string bad = path + ".bad";
  // Only a regular file is moved aside; anything else stays where it is.
  if (fs::symlink_status(path, ec).type() == fs::file_type::regular)
    fs::rename(path, bad, ec);
  else
    ec = std::make_error_code(std::errc::not_supported);
  message = "zelvora: the stats " + reason + "; ";
  message +=
      ec ? "could not keep it aside as " + bad + " (" + ec.message() + "); starting new stats"
         : "kept it as " + bad + " and started new stats";
  return StatsLoad::SetAside;
}

namespace {

// Writes `bytes` to a temporary file beside `path`, puts it on the disk and
// renames it over `path`, so that a full disk, a crash or a power cut leaves
// the old file or the new one, whole. Only a regular file (or none) is
// replaced. False with the reason.
bool writeDurably(const std::string& path, const std::vector<uint8_t>& bytes, std::string& why) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::regular) {
    why = path + ": cannot write: not a regular file";
    return false;
  }
  const std::string temp = path + ".tmp" + std::to_string(currentProcessId());
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) {
    why = path + ": cannot write: " + std::generic_category().message(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
            std::fflush(file) == 0 && syncFileToDisk(file);
  int err = ok ? 0 : errno;
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok) {
    fs::rename(temp, path, ec);
    if (ec) {
      ok = false;
      err = ec.value();
    }
  }
  if (!ok) {
    fs::remove(temp, ec);
    why = path + ": cannot write: " + std::generic_category().message(err != 0 ? err : EIO);
    return false;
  }
  syncFolderToDisk(fs::path(path).parent_path().string());
  return true;
}

}  // namespace

bool saveStats(const std::string& path, const PlayStats& stats, std::string& error) {
  std::string reason;
  if (writeDurably(path, encodeStats(stats), reason)) return true;
  error = "zelvora: cannot save the stats: " + reason;
  return false;
}
