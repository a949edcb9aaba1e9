// The web build's files, served over plain HTTP on the cabinet server's own
// port, so that a page and the socket it opens to ws://HOST:PORT/CODE share
// one origin. Only what a request target names inside the folder, and only
// regular files of the page's kinds: no directory listings, no hidden files,
// nothing outside the folder (no "..", no symbolic link that leads out).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Content-Type of a file of the web build by its name's ending, or null
// for a kind the server does not serve.
const char* webContentType(std::string_view name);

struct WebFile {
  std::string path;  // the file's real path, inside the folder
  const char* type = nullptr;
};

// The file a request target ("/", "/page.js", "/?cabinet=...") names inside
// `root`, a canonical absolute folder (no trailing '/'). "/" is index.html;
// a query or fragment is ignored; %XX escapes are decoded. False for anything
// else: a segment that is empty or starts with '.', a NUL or '\' byte, a bad
// escape, a kind not served, a name that is missing, not a regular file, or
// resolves outside `root`.
bool findWebFile(const std::string& root, std::string_view target, WebFile& out);
