// Where a program finds the game's bitmaps and waves. The game opens them by
// bare name, so the program makes this directory the working directory. The
// window and the headless runner search the same places.
#pragma once

#include <string>
#include <vector>

struct AssetSearch {
  std::string found;                // empty when none of the places exists
  std::vector<std::string> looked;  // every place tried, in order
};

// The places beside the executable in `exeDir`, in this order: its own
// assets/ (an unpacked folder), the folder itself when the bitmaps lie in it
// (the Windows zip), the build tree's assets/ (the build writes them to
// <build>/assets; the programs lie in <build>/replay and <build>/shell/sdl),
// and <prefix>/share/zelvora when installed to <prefix>/bin.
AssetSearch findAssetDir(const std::string& exeDir);

// The folder of the running program: the one the system names when it can,
// else the folder of `argv0`.
std::string programDirectory(const char* argv0);
