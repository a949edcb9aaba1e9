#include "shell/common/stats_file.h"

#include <filesystem>
#include <system_error>

#include "files/read_file.h"
#include "files/whole_file.h"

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

bool saveStats(const std::string& path, const PlayStats& stats, std::string& error) {
  const std::vector<uint8_t> bytes = encodeStats(stats);
  std::string reason;
  if (writeWholeFile(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, reason)) {
    return true;
  }
  error = "zelvora: cannot save the stats: " + reason;
  return false;
}
