// Text from files, and the names of files, made safe to show on a terminal:
// a name or a line taken from a file may hold escape sequences (ESC, the
// 8-bit CSI 0x9B), UTF-8 C1 controls or bidi overrides that would move the
// cursor, recolour the terminal or reorder what it shows.
#pragma once

#include <string>
#include <string_view>

// `text` with every byte outside printable ASCII (0x20..0x7E) written as
// \xNN (two lower-case hex digits); printable ASCII is kept as it is.
std::string printable(std::string_view text);

// Writes `line`, made printable, and a line break to stderr: every message
// the programs print goes through here, so none shows a raw byte of a file.
void printMessage(std::string_view line);
