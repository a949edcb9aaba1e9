// The page's keys: the Win32 virtual-key code of a browser key-down, from its
// `key` (what it types or names) and its `code` (where it sits). Plain
// strings in, so the page's key map is checked natively as well.
#pragma once

#include <cstdint>
#include <string_view>

#include "shell/common/input_core.h"

// 0 for a key that has no virtual-key code. Letters follow what the key
// types (any Latin layout); a letter key of another layout falls back to
// where it sits, as the arrows and the other keys do. The arrows and the
// keys beside them follow their name, so the keypad with Num Lock off gives
// the arrows, as on Windows.
int32_t virtualKeyForDom(std::string_view key, std::string_view code);

// The key-down the input core takes. `typed` is the character of a one-letter
// `key` in the ASCII range.
KeyDown domKeyDown(std::string_view key, std::string_view code, bool shift, bool ctrl, bool alt,
                   bool meta, bool repeat);
