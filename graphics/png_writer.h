// PNG output for tools and tests: frames, contact sheets, icons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Encodes 0x00RRGGBB pixels (rows top-down) as an 8-bit RGB PNG.
std::vector<uint8_t> encodePng(const uint32_t* pixels, int32_t width, int32_t height);
// Encodes 0xAARRGGBB pixels (rows top-down) as an 8-bit RGBA PNG.
std::vector<uint8_t> encodePngRgba(const uint32_t* pixels, int32_t width, int32_t height);
// Writes the PNG of 0x00RRGGBB pixels to `path`, whole or not at all (see
// files/whole_file.h); false, with the reason in `error` when given, when it
// can't.
bool writePng(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height,
              std::string* error = nullptr);
