#include "shell/sdl/asset_dir.h"

#include <filesystem>

namespace fs = std::filesystem;

AssetSearch findAssetDir(const std::string& exeDir) {
  AssetSearch search;
  std::error_code ec;
  // SDL gives the folder with a trailing separator; drop it so that
  // parent_path() is the folder above.
  std::string dir = exeDir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const fs::path exe = fs::weakly_canonical(fs::path(dir), ec);
  const fs::path candidates[] = {
      exe / "assets",
      exe.parent_path() / "assets",
      exe.parent_path().parent_path() / "assets",
      exe.parent_path() / "share" / "zelvora",
  };
  for (const fs::path& candidate : candidates) {
    search.looked.push_back(candidate.lexically_normal().string());
    if (search.found.empty() && fs::is_directory(candidate, ec)) {
      search.found = search.looked.back();
    }
  }
  return search;
}
