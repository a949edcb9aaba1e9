#include "replay/bounded_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string osReason(int error) {
  return std::generic_category().message(error);
}

}  // namespace

BoundedRead readBoundedFile(const std::string& path, size_t maxBytes) {
  BoundedRead result;
  // Look before opening: a directory would read as empty and a FIFO would
  // block the open until someone writes to it.
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec) {
    result.error = "cannot open: " + ec.message();
    return result;
  }
  if (fs::is_directory(status) || !fs::is_regular_file(status)) {
    result.error =
        "cannot open: " + (fs::is_directory(status) ? osReason(EISDIR) : "not a regular file");
    return result;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    result.error = "cannot open: " + osReason(errno);
    return result;
  }
  const uintmax_t size = fs::file_size(path, ec);
  if (!ec) result.bytes.reserve(static_cast<size_t>(std::min<uintmax_t>(size, maxBytes)));
  char chunk[1 << 16];
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, file);
    if (got == 0) break;
    if (result.bytes.size() + got > maxBytes) {
      result.tooLarge = true;
      break;
    }
    result.bytes.append(chunk, got);
  }
  const bool readError = !result.tooLarge && std::ferror(file) != 0;
  const int readErrno = errno;
  std::fclose(file);
  if (result.tooLarge) {
    result.bytes.clear();
  } else if (readError) {
    result.error = "cannot read: " + osReason(readErrno);
  } else {
    result.ok = true;
  }
  return result;
}
