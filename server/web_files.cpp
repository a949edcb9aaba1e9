#include "server/web_files.h"

#include <filesystem>
#include <system_error>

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

bool findWebFile(const std::string& root, std::string_view target, WebFile& out) {
  std::string path;
  if (!decodePath(target, path)) return false;
  if (path == "/") path = "/index.html";
  if (!safeSegments(path)) return false;
  if (!webContentType(path)) return false;
  // The real path, links resolved, must still lie inside the folder.
  std::error_code ec;
  const std::string resolved = std::filesystem::canonical(root + path, ec).string();
  if (ec || resolved.size() <= root.size() + 1 || resolved.compare(0, root.size(), root) != 0 ||
      resolved[root.size()] != '/')
    return false;
  // The kind is the real file's: a link of a served kind to anything else is not served.
  const char* type = webContentType(resolved);
  if (!type || !std::filesystem::is_regular_file(resolved, ec) || ec) return false;
  out.path = resolved;
  out.type = type;
  return true;
}
