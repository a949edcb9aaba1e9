#include "shell/sdl/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "replay/replay_file.h"
#include "shell/sdl/options.h"
#include "shell/sdl/user_folders.h"
#include "shell/sdl/write_all.h"

namespace fs = std::filesystem;

namespace {

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool parseNumber(std::string_view text, int32_t low, int32_t high, int32_t& value) {
  int32_t number = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return false;
  if (number < low || number > high) return false;
  value = number;
  return true;
}

bool parseFlag(std::string_view text, bool& value) {
  int32_t number = 0;
  if (!parseNumber(text, 0, 1, number)) return false;
  value = number == 1;
  return true;
}

// Applies one key=value line; false when it is not one this program knows.
bool applyLine(std::string_view line, Settings& settings) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view key = trimmed(line.substr(0, equals));
  const std::string_view value = trimmed(line.substr(equals + 1));
  if (key == "muted") return parseFlag(value, settings.muted);
  if (key == "chosen-scale") return parseNumber(value, 1, kMaxScale, settings.scale);
  // Files of earlier versions kept the window's last scale as "scale", a
  // shrunk window's 1 included: no choice of the player's, so it is dropped
  // and the start scale follows the display again.
  if (key == "scale") return true;
  if (key == "seen-how-to-play") return parseFlag(value, settings.seenHowToPlay);
  if (key == "fullscreen") return parseFlag(value, settings.fullscreen);
  return false;
}

}  // namespace

Settings settingsAfterRun(const Settings& before, int32_t scaleGiven, bool fullscreenAtEnd) {
  Settings after = before;
  if (scaleGiven > 0) after.scale = scaleGiven;
  after.fullscreen = fullscreenAtEnd;
  return after;
}

std::string settingsPath() {
  const UserFolder folder = userFolder(UserFiles::Config);
  return folder.path.empty() ? std::string() : (fs::path(folder.path) / "settings").string();
}

Settings parseSettings(const std::string& text, const std::string& fileName, std::string& warning) {
  warning.clear();
  Settings settings;
  size_t firstBadLine = 0;
  std::string firstBad;
  size_t badLines = 0;
  size_t lineNumber = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    ++lineNumber;
    const std::string_view line = trimmed(std::string_view(text).substr(at, end - at));
    at = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (applyLine(line, settings)) continue;
    if (badLines++ == 0) {
      firstBadLine = lineNumber;
      firstBad = quoteForMessage(line);
    }
  }
  if (badLines > 0) {
    warning = "zelvora: " + fileName + ":" + std::to_string(firstBadLine) + ": ignored '" +
              firstBad + "'";
    if (badLines > 1) warning += " and " + std::to_string(badLines - 1) + " more bad line(s)";
    warning +=
        " (known: muted=0|1, chosen-scale=1.." + std::to_string(kMaxScale) + ", seen-how-to-play=0|1, fullscreen=0|1)";
  }
  return settings;
}

std::string formatSettings(const Settings& settings) {
  std::string text = "# Zelvora's settings, written by the game.\n";
  text += std::string("muted=") + (settings.muted ? "1" : "0") + "\n";
  if (settings.scale > 0) text += "chosen-scale=" + std::to_string(settings.scale) + "\n";
  text += std::string("seen-how-to-play=") + (settings.seenHowToPlay ? "1" : "0") + "\n";
  text += std::string("fullscreen=") + (settings.fullscreen ? "1" : "0") + "\n";
  return text;
}

Settings loadSettings(const std::string& path, std::string& warning) {
  warning.clear();
  if (path.empty()) return Settings{};
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      warning = "zelvora: cannot read " + path + ": " + std::strerror(errno);
    }
    return Settings{};
  }
  // Only a regular file is read: a FIFO or a device would never end.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    warning = "zelvora: cannot read " + path + ": not a regular file";
    return Settings{};
  }
  std::string text(kMaxSettingsBytes, '\0');
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  ::close(fd);
  text.resize(done);
  return parseSettings(text, path, warning);
}

bool saveSettings(const std::string& path, const Settings& settings, std::string& error) {
  auto fail = [&](const std::string& what, int reason) {
    error = "zelvora: cannot write " + what + ": " + std::strerror(reason);
    return false;
  };
  if (path.empty()) {
    error = "zelvora: cannot save the settings: " + userFolder(UserFiles::Config).whyNone;
    return false;
  }
  std::error_code ec;
  const fs::path folder = fs::path(path).parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
  if (ec) return fail(folder.string(), ec.value());
  const std::string temp = path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(temp, errno);
  if (const int reason = writeAll(fd, formatSettings(settings)); reason != 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(temp, reason);
  }
  if (::close(fd) != 0) {
    const int reason = errno;
    ::unlink(temp.c_str());
    return fail(temp, reason);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int reason = errno;
    ::unlink(temp.c_str());
    return fail(path, reason);
  }
  return true;
}
