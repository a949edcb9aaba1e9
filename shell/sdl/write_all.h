// Writing a whole text to an open file descriptor, through short writes and
// interrupted ones.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>

// 0 when all of `text` was written, else the reason (an errno value).
inline int writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return wrote < 0 ? errno : EIO;
    done += static_cast<size_t>(wrote);
  }
  return 0;
}
