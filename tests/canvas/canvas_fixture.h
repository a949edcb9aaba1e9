// Fixtures of the pixels GDI gives for a list of Canvas drawing steps, as
// tests/gdi_probe writes them:
//
//   case <name> <width> <height>
//   pen <width> <r> <g> <b> | brush <r> <g> <b> | rect|ellipse <l> <t> <r> <b>
//   | line <x1> <y1> <x2> <y2> | grid <l> <t> <r> <b> <rows> <columns>   (steps)
//   pal <RRGGBB>...        colours of the changed pixels: a, b, ...
//   box <x> <y> <w> <h>    or "box none"
//   <rows>                 run-length rows of the box: [count]symbol, '.' unchanged
//   end
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Canvas;

struct FixtureStep {
  std::string kind;
  std::vector<int32_t> args;
};

struct FixtureCase {
  std::string name;
  int line = 0;  // of the case line in its file
  int32_t width = 0;
  int32_t height = 0;
  std::vector<FixtureStep> steps;
  std::vector<uint32_t> expected;  // width x height, background where unchanged
};

// The background every case starts from.
constexpr uint32_t kFixtureBackground = 0x101010;

// Reads a fixture file; on failure returns false with "FILE:LINE: message".
bool readFixtures(const std::string& path, std::vector<FixtureCase>& cases, std::string& error);

// Runs the steps of a case on a canvas of the case's size.
void replaySteps(const FixtureCase& fixture, Canvas& canvas);
