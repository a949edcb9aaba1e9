// Where the running game finds its bitmaps and waves: the game opens them by
// bare name, so the shell makes this directory the working directory.
#pragma once

#include <string>
#include <vector>

struct AssetSearch {
  std::string found;                // empty when none of the places exists
  std::vector<std::string> looked;  // every place tried, in order
};

// The places beside the executable in `exeDir`: the build tree's assets/
// (the build writes them to <build>/assets, the program lies in
// <build>/shell/sdl), an unpacked folder's assets/, and <prefix>/share/zelvora
// when installed to <prefix>/bin.
AssetSearch findAssetDir(const std::string& exeDir);
