// Measures the pixels GDI gives for the Canvas drawing calls.
//
// For every case it makes a 32-bit top-down DIB section, selects it into a
// memory DC, fills it with a known background, runs the case's drawing steps
// with the GDI calls the Canvas stands in for (CreatePen(PS_SOLID, ...),
// CreateSolidBrush, Rectangle, Ellipse, MoveToEx + LineTo, one pen for a whole
// grid), flushes GDI and writes the pixels as a fixture:
//
//   case <name> <width> <height>
//   <step>                      one drawing step per line (see below)
//   pal <RRGGBB> ...            the colours other than the background, a = first
//   box <x> <y> <w> <h>         bounding box of the changed pixels (or "box none")
//   <row>                       h rows, run-length: [count]char, '.' = background
//   end
//
// Steps: "pen w r g b", "brush r g b", "rect l t r b", "ellipse l t r b",
// "line x1 y1 x2 y2", "grid l t r b rows columns".
//
// Usage: gdi_probe <group> <output file>; groups: game rect ellipse line slope grid
// clip.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kBackground = 0x00101010;

struct Step {
  std::string kind;
  std::vector<int> args;
};

struct Case {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<Step> steps;
};

// A deque keeps references to earlier cases valid while more are added.
std::deque<Case> cases;

Case& addCase(const std::string& name, int width, int height) {
  cases.push_back(Case{name, width, height, {}});
  return cases.back();
}

void step(Case& c, const char* kind, std::vector<int> args) {
  c.steps.push_back(Step{kind, std::move(args)});
}

// Distinct pen and brush colours, so outline and fill can be told apart.
void penAndBrush(Case& c, int penWidth) {
  step(c, "pen", {penWidth, 200, 30, 40});
  step(c, "brush", {20, 180, 60});
}

std::string str(const char* format, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0,
                int f = 0) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b, c, d, e, f);
  return text;
}

// The game's own shapes: the lamps and the reel frame at their coordinates.
void gameCases() {
  for (int colours = 0; colours < 2; ++colours) {
    Case& lamps = addCase(colours ? "lamps_distinct" : "lamps_red", 300, 130);
    if (colours) {
      penAndBrush(lamps, 1);
    } else {
      step(lamps, "pen", {1, 255, 0, 0});
      step(lamps, "brush", {255, 0, 0});
    }
    for (int r = 0; r < 2; ++r)
      for (int i = 0; i < 7; ++i)
        step(lamps, "ellipse", {142 + 19 * i, 73 + 19 * r, 157 + 19 * i, 88 + 19 * r});
  }
  for (int dx = 0; dx < 4; ++dx)
    for (int dy = 0; dy < 2; ++dy) {
      Case& lamp = addCase(str("lamp_%d_%d", 142 + dx, 73 + dy), 200, 100);
      penAndBrush(lamp, 1);
      step(lamp, "ellipse", {142 + dx, 73 + dy, 157 + dx, 88 + dy});
    }
  for (int p = 0; p < 8; ++p) {
    Case& frame = addCase(str("reel_frame_%d", p), 300, 160);
    step(frame, "pen", {3, 255, 255, 0});
    int l = 140 + 17 * p, r = 157 + 17 * p;
    step(frame, "line", {l, 118, r, 118});
    step(frame, "line", {r, 118, r, 135});
    step(frame, "line", {r, 135, l, 135});
    step(frame, "line", {l, 135, l, 118});
  }
  // Colour components are cut to their low 8 bits: 300 -> 44, -1 -> 255, 256 -> 0.
  Case& cut = addCase("colour_cut", 20, 20);
  step(cut, "pen", {1, 300, -1, 256});
  step(cut, "brush", {-1, 256, 300});
  step(cut, "rect", {2, 2, 12, 10});
}

const int kSizes[] = {-6, -3, -1, 0, 1, 2, 3, 4, 5, 7, 10};

void rectCases() {
  for (int pen : {1, 3})
    for (int w : kSizes)
      for (int h : kSizes) {
        Case& c = addCase(str("rect_pen%d_%dx%d", pen, w, h), 24, 24);
        penAndBrush(c, pen);
        step(c, "rect", {8, 8, 8 + w, 8 + h});
      }
  for (int pen : {0, 2}) {
    Case& c = addCase(str("rect_pen%d", pen), 24, 24);
    penAndBrush(c, pen);
    step(c, "rect", {4, 5, 15, 13});
  }
  Case& big = addCase("rect_pen3_40x25", 60, 40);
  penAndBrush(big, 3);
  step(big, "rect", {9, 7, 49, 32});
}

void ellipseCases() {
  for (int pen : {1, 3}) {
    for (int w = 1; w <= 12; ++w)
      for (int h = 1; h <= 12; ++h) {
        Case& c = addCase(str("ellipse_pen%d_%dx%d", pen, w, h), 24, 24);
        penAndBrush(c, pen);
        step(c, "ellipse", {5, 6, 5 + w, 6 + h});
      }
    for (int d = 13; d <= 40; ++d) {
      Case& c = addCase(str("circle_pen%d_%d", pen, d), 48, 48);
      penAndBrush(c, pen);
      step(c, "ellipse", {4, 3, 4 + d, 3 + d});
    }
    const int flat[][2] = {{40, 25}, {39, 25}, {40, 24}, {25, 40}, {40, 3},  {3, 40},
                           {40, 1},  {1, 40},  {31, 9},  {9, 31},  {33, 17}, {18, 34},
                           {40, 2},  {2, 40},  {27, 14}, {14, 27}, {0, 5},   {5, 0},
                           {0, 0},   {-7, 5},  {7, -5},  {-9, -6}};
    for (const auto& s : flat) {
      Case& c = addCase(str("ellipse_pen%d_%dx%d", pen, s[0], s[1]), 48, 48);
      penAndBrush(c, pen);
      step(c, "ellipse", {14, 14, 14 + s[0], 14 + s[1]});
    }
  }
  // Tall narrow boxes, whose tip rows GDI leaves out, and long flat ones.
  const int slim[][2] = {{4, 20}, {4, 40}, {5, 33}, {6, 24}, {8, 44},
                         {20, 4}, {40, 4}, {33, 5}, {24, 6}, {44, 8}};
  for (int pen : {1, 3})
    for (const auto& s : slim) {
      Case& c = addCase(str("slim_pen%d_%dx%d", pen, s[0], s[1]), 48, 48);
      penAndBrush(c, pen);
      step(c, "ellipse", {2, 2, 2 + s[0], 2 + s[1]});
    }
  for (int pen : {0, 2}) {
    Case& c = addCase(str("ellipse_pen%d", pen), 24, 24);
    penAndBrush(c, pen);
    step(c, "ellipse", {4, 5, 15, 13});
  }
}

void lineCases() {
  for (int pen : {1, 3}) {
    for (int dx = -6; dx <= 6; ++dx)
      for (int dy = -6; dy <= 6; ++dy) {
        Case& c = addCase(str("line_pen%d_%d_%d", pen, dx, dy), 24, 24);
        step(c, "pen", {pen, 200, 30, 40});
        step(c, "line", {12, 12, 12 + dx, 12 + dy});
      }
    // Longer lines through all eight octants, steep and shallow.
    const int ends[][2] = {{17, 4}, {4, 17}, {17, 17}, {17, 9}, {9, 17}, {17, 1}, {16, 11}};
    for (const auto& e : ends)
      for (int sx : {1, -1})
        for (int sy : {1, -1}) {
          int dx = e[0] * sx, dy = e[1] * sy;
          Case& c = addCase(str("line_pen%d_%d_%d", pen, dx, dy), 40, 40);
          step(c, "pen", {pen, 200, 30, 40});
          step(c, "line", {20, 20, 20 + dx, 20 + dy});
        }
  }
  for (int pen : {0, 2, 5}) {
    Case& c = addCase(str("line_pen%d", pen), 24, 24);
    step(c, "pen", {pen, 200, 30, 40});
    step(c, "line", {3, 4, 19, 11});
  }
}

// Long wide lines over a fan of slopes, to show the shape of the pen's body.
void slopeCases() {
  for (int k = 0; k <= 30; ++k)
    for (int flip = 0; flip < 2; ++flip) {
      int dx = flip ? k : 30, dy = flip ? 30 : k;
      Case& c = addCase(str("slope_pen3_%d_%d", dx, dy), 80, 80);
      step(c, "pen", {3, 200, 30, 40});
      step(c, "line", {40, 40, 40 + dx, 40 + dy});
    }
}

void gridCases() {
  for (int pen : {1, 3}) {
    Case& a = addCase(str("grid_pen%d_90x60", pen), 100, 70);
    step(a, "pen", {pen, 200, 30, 40});
    step(a, "grid", {0, 0, 90, 60, 3, 3});
    Case& b = addCase(str("grid_pen%d_10x10", pen), 20, 20);
    step(b, "pen", {pen, 200, 30, 40});
    step(b, "grid", {0, 0, 10, 10, 3, 3});
    Case& c = addCase(str("grid_pen%d_offset", pen), 40, 40);
    step(c, "pen", {pen, 200, 30, 40});
    step(c, "grid", {5, 4, 30, 27, 4, 5});
  }
}

// Shapes that straddle or leave the buffer's edges.
void clipCases() {
  const int boxes[][4] = {{-5, -4, 8, 7},   {14, -6, 26, 5},  {-8, 10, 6, 22}, {15, 11, 27, 21},
                          {-9, -9, 29, 25}, {-30, 2, -2, 9},  {21, 2, 40, 9},  {3, -20, 9, -1},
                          {3, 16, 9, 30},   {-1, -1, 21, 17}, {0, 0, 20, 16},  {19, 15, 25, 20}};
  for (int pen : {1, 3})
    for (const auto& b : boxes) {
      Case& r = addCase(str("clip_rect_pen%d_%d_%d_%d_%d", pen, b[0], b[1], b[2], b[3]), 20, 16);
      penAndBrush(r, pen);
      step(r, "rect", {b[0], b[1], b[2], b[3]});
      Case& e = addCase(str("clip_ellipse_pen%d_%d_%d_%d_%d", pen, b[0], b[1], b[2], b[3]), 20, 16);
      penAndBrush(e, pen);
      step(e, "ellipse", {b[0], b[1], b[2], b[3]});
      Case& l = addCase(str("clip_line_pen%d_%d_%d_%d_%d", pen, b[0], b[1], b[2], b[3]), 20, 16);
      step(l, "pen", {pen, 200, 30, 40});
      step(l, "line", {b[0], b[1], b[2], b[3]});
      step(l, "line", {b[2], b[1], b[0], b[3]});
    }
  const int distant[][4] = {{-1000, -900, 1000, 950}, {-100000, 5, 100000, 5},
                            {7, -100000, 7, 100000},  {-3000, 1, 3000, 14},
                            {25, 8, -1, 8},           {-2, -2, 22, 18}};
  for (int pen : {1, 3})
    for (const auto& f : distant) {
      Case& l = addCase(str("far_line_pen%d_%d_%d_%d_%d", pen, f[0], f[1], f[2], f[3]), 20, 16);
      step(l, "pen", {pen, 200, 30, 40});
      step(l, "line", {f[0], f[1], f[2], f[3]});
    }
  for (int pen : {1, 3}) {
    Case& r = addCase(str("far_rect_pen%d", pen), 20, 16);
    penAndBrush(r, pen);
    step(r, "rect", {-5000, 3, 5000, 9});
    Case& e = addCase(str("far_ellipse_pen%d", pen), 20, 16);
    penAndBrush(e, pen);
    step(e, "ellipse", {-300, -2, 60, 30});
  }
}

COLORREF rgb(int r, int g, int b) {
  return RGB(r, g, b);
}

// Draws one case into a fresh DIB section and returns its pixels.
std::vector<uint32_t> drawCase(const Case& c) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = c.width;
  info.bmiHeader.biHeight = -c.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(dc, dib);
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int i = 0; i < c.width * c.height; ++i) pixels[i] = kBackground;

  int penWidth = 1;
  COLORREF penColour = 0, brushColour = 0;
  for (const Step& s : c.steps) {
    const std::vector<int>& a = s.args;
    if (s.kind == "pen") {
      penWidth = a[0];
      penColour = rgb(a[1], a[2], a[3]);
    } else if (s.kind == "brush") {
      brushColour = rgb(a[0], a[1], a[2]);
    } else if (s.kind == "rect" || s.kind == "ellipse") {
      HPEN pen = CreatePen(PS_SOLID, penWidth, penColour);
      HBRUSH brush = CreateSolidBrush(brushColour);
      HGDIOBJ oldPen = SelectObject(dc, pen);
      HGDIOBJ oldBrush = SelectObject(dc, brush);
      if (s.kind == "rect")
        Rectangle(dc, a[0], a[1], a[2], a[3]);
      else
        Ellipse(dc, a[0], a[1], a[2], a[3]);
      SelectObject(dc, oldPen);
      SelectObject(dc, oldBrush);
      DeleteObject(pen);
      DeleteObject(brush);
    } else if (s.kind == "line") {
      HPEN pen = CreatePen(PS_SOLID, penWidth, penColour);
      HGDIOBJ oldPen = SelectObject(dc, pen);
      MoveToEx(dc, a[0], a[1], nullptr);
      LineTo(dc, a[2], a[3]);
      SelectObject(dc, oldPen);
      DeleteObject(pen);
    } else if (s.kind == "grid") {
      HPEN pen = CreatePen(PS_SOLID, penWidth, penColour);
      HGDIOBJ oldPen = SelectObject(dc, pen);
      int left = a[0], top = a[1], right = a[2], bottom = a[3];
      int rowStep = (bottom - top) / a[4], columnStep = (right - left) / a[5];
      for (int y = top; y <= bottom; y += rowStep) {
        MoveToEx(dc, left, y, nullptr);
        LineTo(dc, right, y);
      }
      for (int x = left; x <= right; x += columnStep) {
        MoveToEx(dc, x, top, nullptr);
        LineTo(dc, x, bottom);
      }
      SelectObject(dc, oldPen);
      DeleteObject(pen);
    }
  }
  GdiFlush();
  std::vector<uint32_t> result(pixels, pixels + c.width * c.height);
  SelectObject(dc, oldBitmap);
  DeleteObject(dib);
  DeleteDC(dc);
  return result;
}

void writeCase(FILE* out, const Case& c, const std::vector<uint32_t>& pixels) {
  std::fprintf(out, "case %s %d %d\n", c.name.c_str(), c.width, c.height);
  for (const Step& s : c.steps) {
    std::fprintf(out, "%s", s.kind.c_str());
    for (int v : s.args) std::fprintf(out, " %d", v);
    std::fprintf(out, "\n");
  }
  int x0 = c.width, y0 = c.height, x1 = -1, y1 = -1;
  std::vector<uint32_t> palette;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      uint32_t p = pixels[y * c.width + x];
      if (p == kBackground) continue;
      if (x < x0) x0 = x;
      if (y < y0) y0 = y;
      if (x > x1) x1 = x;
      if (y > y1) y1 = y;
      bool known = false;
      for (uint32_t q : palette) known = known || q == p;
      if (!known) palette.push_back(p);
    }
  std::fprintf(out, "pal");
  for (uint32_t p : palette) std::fprintf(out, " %06X", static_cast<unsigned>(p));
  std::fprintf(out, "\n");
  if (x1 < 0) {
    std::fprintf(out, "box none\nend\n");
    return;
  }
  std::fprintf(out, "box %d %d %d %d\n", x0, y0, x1 - x0 + 1, y1 - y0 + 1);
  for (int y = y0; y <= y1; ++y) {
    std::string row;
    int x = x0;
    while (x <= x1) {
      uint32_t p = pixels[y * c.width + x];
      int run = 1;
      while (x + run <= x1 && pixels[y * c.width + x + run] == p) ++run;
      char symbol = '.';
      for (size_t i = 0; i < palette.size(); ++i)
        if (palette[i] == p) symbol = static_cast<char>('a' + i);
      if (run > 1) row += std::to_string(run);
      row += symbol;
      x += run;
    }
    std::fprintf(out, "%s\n", row.c_str());
  }
  std::fprintf(out, "end\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: gdi_probe <game|rect|ellipse|line|slope|grid|clip> <output file>\n");
    return 2;
  }
  std::string group = argv[1];
  if (group == "game")
    gameCases();
  else if (group == "rect")
    rectCases();
  else if (group == "ellipse")
    ellipseCases();
  else if (group == "line")
    lineCases();
  else if (group == "grid")
    gridCases();
  else if (group == "slope")
    slopeCases();
  else if (group == "clip")
    clipCases();
  else {
    std::fprintf(stderr, "gdi_probe: unknown group '%s'\n", argv[1]);
    return 2;
  }
  FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::fprintf(stderr, "gdi_probe: cannot write '%s'\n", argv[2]);
    return 1;
  }
  std::fprintf(out, "# GDI pixels of the %s cases (written by gdi_probe under Wine)\n",
               group.c_str());
  std::fprintf(out, "# background %06X\n", static_cast<unsigned>(kBackground));
  for (const Case& c : cases) writeCase(out, c, drawCase(c));
  std::fclose(out);
  std::printf("%s: %zu cases\n", group.c_str(), cases.size());
  return 0;
}
