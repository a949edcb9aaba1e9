// zelvora-screenshot: the window's view of a replayed frame, for the
// software centres' listing and ./play --headless. It reads a frame that
// zelvora-replay --frame wrote (8-bit RGB, stored deflate blocks, unfiltered
// rows), keeps the part the window shows (its client area, from the top-left
// corner) and writes it `scale` times larger, with the window's own
// nearest-neighbour copy.
//
//   zelvora-screenshot FRAME.png OUT.png SCALE
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/png_writer.h"
#include "shell/sdl/screen.h"
#include "shell/sdl/window_fit.h"

namespace {

constexpr int32_t kViewWidth = kClientWidth;
constexpr int32_t kViewHeight = kClientHeight;
constexpr int32_t kMaxScale = 8;
constexpr uint32_t kMaxSide = 16384;

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
         static_cast<uint32_t>(b[at + 2]) << 8 | static_cast<uint32_t>(b[at + 3]);
}

struct Frame {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> raw;  // filter byte + RGB per row
};

// False with `error` set when the file is not a frame of that kind.
bool readFrame(const std::vector<uint8_t>& b, Frame& frame, std::string& error) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() < 8 || !std::equal(kSignature, kSignature + 8, b.begin())) {
    error = "not a PNG file";
    return false;
  }
  std::vector<uint8_t> z;
  bool header = false;
  bool end = false;
  for (size_t at = 8; !end;) {
    if (at + 12 > b.size()) {
      error = "truncated (no IEND chunk)";
      return false;
    }
    const uint32_t length = be32(b, at);
    if (length > b.size() - at - 12) {
      error = "a chunk runs past the end of the file";
      return false;
    }
    const std::string type(b.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           b.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const size_t body = at + 8;
    if (type == "IHDR" && length == 13) {
      frame.width = be32(b, body);
      frame.height = be32(b, body + 4);
      if (b[body + 8] != 8 || b[body + 9] != 2 || b[body + 12] != 0) {
        error = "not an 8-bit RGB, non-interlaced PNG";
        return false;
      }
      header = true;
    } else if (type == "IDAT") {
      z.insert(z.end(), b.begin() + static_cast<std::ptrdiff_t>(body),
               b.begin() + static_cast<std::ptrdiff_t>(body + length));
    } else if (type == "IEND") {
      end = true;
    }
    at = body + length + 4;
  }
  if (!header || frame.width == 0 || frame.height == 0 || frame.width > kMaxSide ||
      frame.height > kMaxSide) {
    error = "no usable IHDR chunk";
    return false;
  }
  const size_t stride = static_cast<size_t>(frame.width) * 3 + 1;
  const size_t want = stride * frame.height;
  frame.raw.clear();
  frame.raw.reserve(want);
  size_t at = 2;  // past the zlib header
  for (bool last = false; !last;) {
    if (at + 5 > z.size() || (z[at] & 0x06) != 0) {
      error = "the image data is not stored deflate blocks";
      return false;
    }
    last = (z[at] & 1) != 0;
    const size_t len = z[at + 1] | static_cast<size_t>(z[at + 2]) << 8;
    at += 5;
    if (len > z.size() - at || len > want - frame.raw.size()) {
      error = "the image data runs past its end";
      return false;
    }
    frame.raw.insert(frame.raw.end(), z.begin() + static_cast<std::ptrdiff_t>(at),
                     z.begin() + static_cast<std::ptrdiff_t>(at + len));
    at += len;
  }
  if (frame.raw.size() != want) {
    error = "the image data is " + std::to_string(frame.raw.size()) + " bytes, not " +
            std::to_string(want);
    return false;
  }
  for (uint32_t y = 0; y < frame.height; ++y) {
    if (frame.raw[y * stride] != 0) {
      error = "row " + std::to_string(y) + " is filtered";
      return false;
    }
  }
  return true;
}

int fail(const std::string& file, const std::string& message) {
  std::fprintf(stderr, "zelvora-screenshot: %s: %s\n", file.c_str(), message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zelvora-screenshot FRAME.png OUT.png SCALE\n");
    return 2;
  }
  const std::string in = argv[1];
  const std::string out = argv[2];
  char* end = nullptr;
  const long scale = std::strtol(argv[3], &end, 10);
  if (end == argv[3] || *end != '\0' || scale < 1 || scale > kMaxScale) {
    std::fprintf(stderr, "zelvora-screenshot: SCALE '%s' is not a whole number from 1 to %d\n",
                 argv[3], kMaxScale);
    return 2;
  }
  std::ifstream file(in, std::ios::binary);
  if (!file) return fail(in, "cannot be read");
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>()};
  Frame frame;
  std::string error;
  if (!readFrame(bytes, frame, error)) return fail(in, error);
  if (frame.width < kViewWidth || frame.height < kViewHeight) {
    return fail(in, std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                        " is smaller than the window's " + std::to_string(kViewWidth) + " x " +
                        std::to_string(kViewHeight));
  }
  // The frame as the window's pixels (0x00RRGGBB), then the machine region
  // of it scaled as the window scales it.
  const size_t stride = static_cast<size_t>(frame.width) * 3 + 1;
  std::vector<uint32_t> source(static_cast<size_t>(frame.width) * frame.height);
  for (size_t y = 0; y < frame.height; ++y) {
    const uint8_t* row = frame.raw.data() + y * stride + 1;
    for (size_t x = 0; x < frame.width; ++x) {
      const uint8_t* p = row + x * 3;
      source[y * frame.width + x] =
          static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
  }
  const int32_t k = static_cast<int32_t>(scale);
  const int32_t w = kViewWidth * k;
  const int32_t h = kViewHeight * k;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  const int32_t frameWidth = static_cast<int32_t>(frame.width);
  const ConstPixelRows from = {source.data(), frameWidth, static_cast<int32_t>(frame.height),
                               frameWidth};
  scalePixels(from, {0, 0, kViewWidth, kViewHeight}, {pixels.data(), w, h, w}, 0, 0, k);
  if (!writePng(out, pixels.data(), w, h)) return fail(out, "cannot be written");
  return 0;
}
