#include "server/web_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The target's path with its escapes decoded; false for a bad escape or a
// byte no file name of ours holds.
bool decodePath(std::string_view target, std::string& path) {
  const size_t end = target.find_first_of("?#");
  if (end != std::string_view::npos) target = target.substr(0, end);
  path.clear();
  for (size_t i = 0; i < target.size(); ++i) {
    char c = target[i];
    if (c == '%') {
      if (i + 2 >= target.size()) return false;
      const int high = hexValue(target[i + 1]);
      const int low = hexValue(target[i + 2]);
      if (high < 0 || low < 0) return false;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (c == '\0' || c == '\\') return false;
    path += c;
  }
  return true;
}

bool safeSegments(const std::string& path) {
  if (path.size() < 2 || path[0] != '/') return false;
  size_t at = 1;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash == at || path[at] == '.') return false;  // "//", "/.", "/..", "/.hidden"
    at = slash + 1;
  }
  return true;
}

}  // namespace

const char* webContentType(std::string_view name) {
  struct Kind {
    std::string_view ending;
    const char* type;
  };
  static constexpr Kind kKinds[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".css", "text/css; charset=utf-8"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".data", "application/octet-stream"},  // the module's preloaded files
  };
  for (const Kind& k : kKinds) {
    if (name.size() > k.ending.size() && name.substr(name.size() - k.ending.size()) == k.ending)
      return k.type;
  }
  return nullptr;
}

bool openWebFile(const std::string& root, std::string_view target, WebFile& out) {
  std::string path;
  if (!decodePath(target, path)) return false;
  if (path == "/") path = "/index.html";
  if (!safeSegments(path)) return false;
  if (!webContentType(path)) return false;
  // The real path, links resolved, must still lie inside the folder.
  const std::string joined = root + path;
  std::unique_ptr<char, decltype(&std::free)> real(realpath(joined.c_str(), nullptr), &std::free);
  if (!real) return false;
  const std::string resolved = real.get();
  if (resolved.size() <= root.size() + 1 || resolved.compare(0, root.size(), root) != 0 ||
      resolved[root.size()] != '/')
    return false;
  // The kind is the real file's: a link of a served kind to anything else is not served.
  const char* type = webContentType(resolved);
  if (!type) return false;
  const int fd = open(resolved.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  // Reads block again (a regular file never waits; the flag only kept a
  // FIFO put in its place from holding up the open).
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  out.fd = fd;
  out.size = static_cast<uint64_t>(st.st_size);
  out.type = type;
  return true;
}
