#include "shell/sdl/cabinet_token.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "shell/sdl/user_folders.h"
#include "shell/sdl/write_all.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kLeastToken = 16;
constexpr size_t kMostToken = 256;

bool tokenChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
         c == '_';
}

bool isToken(const std::string& text) {
  if (text.size() < kLeastToken || text.size() > kMostToken) return false;
  for (const char c : text) {
    if (!tokenChar(c)) return false;
  }
  return true;
}

bool failed(const std::string& path, const std::string& reason, std::string& error) {
  error = "zelvora: cannot keep the cabinet's token in " + path + ": " + reason;
  return false;
}

}  // namespace

std::string cabinetTokenPath(const std::string& host, const std::string& port) {
  const UserFolder folder = userFolder(UserFiles::State);
  if (folder.path.empty()) return {};
  std::string name;
  for (const char c : host) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                       (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
    name += plain ? c : '_';
  }
  return (fs::path(folder.path) / "cabinet-tokens" / (name + "_" + port)).string();
}

std::string readCabinetToken(const std::string& path) {
  if (path.empty()) return {};
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  return isToken(line) ? line : std::string();
}

bool writeCabinetToken(const std::string& path, const std::string& token, std::string& error) {
  if (!isToken(token)) return failed(path, "the server's token is not one", error);
  const fs::path where(path);
  std::error_code ec;
  const bool made = fs::create_directories(where.parent_path(), ec);
  if (ec) return failed(path, ec.message(), error);
  // A folder of secrets made here is the player's alone.
  if (made) ::chmod(where.parent_path().c_str(), 0700);
  const std::string temp = path + ".tmp" + std::to_string(static_cast<long>(::getpid()));
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return failed(path, std::strerror(errno), error);
  int err = writeAll(fd, token + "\n");
  if (err == 0 && ::fchmod(fd, 0600) != 0) err = errno;  // whatever the umask
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return failed(path, std::strerror(err), error);
  }
  const int dir = ::open(where.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}
