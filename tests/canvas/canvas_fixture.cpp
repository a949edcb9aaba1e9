// Reading the GDI pixel fixtures and replaying their steps on a Canvas.
#include "canvas_fixture.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "graphics/canvas.h"

namespace {

// Turns a fixture text file into cases and replays a case's drawing steps on a Canvas.
// readFixtures goes line by line and keeps a current case, open from its "case" line to its "end";
// drawing steps are appended to it, and pixel rows are decoded through the palette and written
// over a buffer that starts as all background. A word for which argCount gives 0 is not a drawing
// step, so it is tried as "pal", "box", "end" and at last as a pixel row. replaySteps relies on
// the argument counts checked during reading.
size_t argCount(const std::string& kind) {
  if (kind == "pen") return 4;
  if (kind == "brush") return 3;
  if (kind == "rect" || kind == "ellipse" || kind == "line") return 4;
  if (kind == "grid") return 6;
  return 0;
}

// Decodes one run-length row into `row`; false if it is malformed or does
// not fill exactly `count` pixels.
bool decodeRow(const std::string& text, const std::vector<uint32_t>& palette, size_t count,
               std::vector<uint32_t>& row) {
  // With a count of 5, "3.2a" gives three background pixels and then two of palette[0].
  row.clear();
  size_t i = 0;
  while (i < text.size()) {
    size_t run = 0;
    bool counted = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      run = run * 10 + static_cast<size_t>(text[i++] - '0');
      counted = true;
      // Stopping as soon as the run passes the row's width keeps a long string of digits from
      // overflowing `run`.
      if (run > count) return false;
    }
    // A count at the end of the text has no symbol to repeat.
    if (i == text.size()) return false;
    if (!counted) run = 1;
    const char symbol = text[i++];
    uint32_t colour = kFixtureBackground;
    if (symbol != '.') {
      const size_t index = static_cast<size_t>(symbol - 'a');
      if (symbol < 'a' || index >= palette.size()) return false;
      colour = palette[index];
    }
    row.insert(row.end(), run, colour);
    if (row.size() > count) return false;
  }
  return row.size() == count;
}

}  // namespace

// Cases are appended to `cases`, which is not cleared first; after a failure it still holds those
// read so far, the unfinished one included.
bool readFixtures(const std::string& path, std::vector<FixtureCase>& cases, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ":0: cannot open the fixture file";
    return false;
  }
  auto fail = [&](int line, const std::string& message) {
    error = path + ":" + std::to_string(line) + ": " + message;
    return false;
  };
  std::string text;
  int line = 0;
  // Points into `cases`, whose push_back may move the elements. That is harmless because a new
  // case is added only while this is null, and it is set again right after.
  FixtureCase* current = nullptr;
  std::vector<uint32_t> palette;
  int64_t boxX = 0, boxY = 0, boxW = 0, boxH = 0, rowsRead = 0;
  bool haveBox = false;
  std::vector<uint32_t> row;
  while (std::getline(in, text)) {
    ++line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty() || text[0] == '#') continue;
    std::istringstream words(text);
    std::string word;
    words >> word;
    if (word == "case") {
      if (current) return fail(line, "case before the end of the previous one");
      FixtureCase fixture;
      fixture.line = line;
      if (!(words >> fixture.name >> fixture.width >> fixture.height) || fixture.width <= 0 ||
          fixture.height <= 0 || fixture.width > 4096 || fixture.height > 4096)
        return fail(line, "expected 'case <name> <width> <height>'");
      // Pixels outside the box are never written later, so they must hold the background from the
      // start.
      fixture.expected.assign(static_cast<size_t>(fixture.width) * fixture.height,
                              kFixtureBackground);
      cases.push_back(std::move(fixture));
      current = &cases.back();
      palette.clear();
      haveBox = false;
      rowsRead = 0;
      continue;
    }
    if (!current) return fail(line, "'" + word + "' outside a case");
    if (const size_t count = argCount(word); count > 0) {
      FixtureStep step{word, {}};
      int32_t v = 0;
      while (words >> v) step.args.push_back(v);
      // The loop ends at the first thing that is not an integer; without eof there is still text
      // left on the line, such as a stray word.
      if (step.args.size() != count || !words.eof())
        return fail(line, "'" + word + "' needs " + std::to_string(count) + " integers");
      current->steps.push_back(std::move(step));
    } else if (word == "pal") {
      std::string hex;
      while (words >> hex) {
        // Six hex digits checked here mean that stoul can't throw and the value fits in 24 bits.
        if (hex.size() != 6 || hex.find_first_not_of("0123456789ABCDEFabcdef") != hex.npos)
          return fail(line, "bad colour '" + hex + "'");
        palette.push_back(static_cast<uint32_t>(std::stoul(hex, nullptr, 16)));
      }
    } else if (word == "box") {
      std::string first;
      words >> first;
      if (first == "none") {
        haveBox = false;
        // A height of 0 lets "end" accept a case that has no rows.
        boxH = 0;
      } else {
        std::istringstream numbers(text.substr(4));
        if (!(numbers >> boxX >> boxY >> boxW >> boxH) || boxX < 0 || boxY < 0 || boxW <= 0 ||
            boxH <= 0 || boxX + boxW > current->width || boxY + boxH > current->height)
          return fail(line, "expected 'box <x> <y> <w> <h>' inside the case's buffer");
        haveBox = true;
      }
    } else if (word == "end") {
      if (rowsRead != boxH) return fail(line, "the box has fewer rows than its height");
      current = nullptr;
    } else {
      if (!haveBox || rowsRead >= boxH) return fail(line, "pixel row outside the box");
      if (!decodeRow(text, palette, static_cast<size_t>(boxW), row))
        return fail(line, "bad pixel row '" + text + "'");
      // In a buffer 10 wide, the second row of a box at x 3, y 2 starts at index (2 + 1) * 10 + 3
      // = 33.
      std::copy(row.begin(), row.end(),
                current->expected.begin() + (boxY + rowsRead) * current->width + boxX);
      ++rowsRead;
    }
  }
  if (current) return fail(line, "the last case has no 'end'");
  return true;
}

// Steps run in file order because a pen or brush holds for the shapes after it. The arguments are
// indexed unchecked, so each kind handled here needs its matching count in argCount.
void replaySteps(const FixtureCase& fixture, Canvas& canvas) {
  for (const FixtureStep& step : fixture.steps) {
    const std::vector<int32_t>& a = step.args;
    if (step.kind == "pen") canvas.setPen(a[0], a[1], a[2], a[3]);
    if (step.kind == "brush") canvas.setBrush(a[0], a[1], a[2]);
    if (step.kind == "rect") canvas.drawRect(a[0], a[1], a[2], a[3]);
    if (step.kind == "ellipse") canvas.drawEllipse(a[0], a[1], a[2], a[3]);
    if (step.kind == "line") canvas.drawLine(a[0], a[1], a[2], a[3]);
    if (step.kind == "grid") canvas.drawGrid(a[0], a[1], a[2], a[3], a[4], a[5]);
  }
}
