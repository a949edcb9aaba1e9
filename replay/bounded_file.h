// Reading a small input file whole, safely: a regular file only (a
// directory or a FIFO is refused, never read or waited on), and never more
// than a stated number of bytes.
#pragma once

#include <cstddef>
#include <string>

struct BoundedRead {
  bool ok = false;
  bool tooLarge = false;  // the file holds more than the bound (nothing kept)
  std::string bytes;
  std::string error;  // "cannot open: <reason>" or "cannot read: <reason>"
};

BoundedRead readBoundedFile(const std::string& path, size_t maxBytes);
