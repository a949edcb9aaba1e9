// PNG output for tools and tests: frames, contact sheets, icons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Encodes 0x00RRGGBB pixels (rows top-down) as an 8-bit RGB PNG.
std::vector<uint8_t> encodePng(const uint32_t* pixels, int32_t width, int32_t height);
// Encodes 0xAARRGGBB pixels (rows top-down) as an 8-bit RGBA PNG.
std::vector<uint8_t> encodePngRgba(const uint32_t* pixels, int32_t width, int32_t height);
bool writePng(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height);
