#include "replay/asset_dir.h"

#include <filesystem>

namespace fs = std::filesystem;

AssetSearch findAssetDir(const std::string& exeDir) {
  AssetSearch search;
  std::error_code ec;
  // A folder may come with a trailing separator; drop it so that
  // parent_path() is the folder above.
  std::string dir = exeDir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const fs::path exe = fs::weakly_canonical(fs::path(dir), ec);
  // The program's own folder counts when the game's files lie in it, as in
  // the Windows zip; any other folder always exists and says nothing.
  struct Candidate {
    fs::path dir;
    const char* marker;  // a file that must be there too, or nullptr
  };
  const Candidate candidates[] = {
      {exe / "assets", nullptr},
      {exe, "back.bmp"},
      {exe.parent_path() / "assets", nullptr},
      {exe.parent_path().parent_path() / "assets", nullptr},
      {exe.parent_path() / "share" / "zelvora", nullptr},
  };
  for (const Candidate& c : candidates) {
    search.looked.push_back(c.dir.lexically_normal().string());
    const bool there = c.marker == nullptr ? fs::is_directory(c.dir, ec)
                                           : fs::is_regular_file(c.dir / c.marker, ec);
    if (search.found.empty() && there) search.found = search.looked.back();
  }
  return search;
}

std::string programDirectory(const char* argv0) {
  std::error_code ec;
  // On Linux the kernel names the executable, however it was started (a bare
  // name found on PATH included).
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && self.is_absolute()) return self.parent_path().string();
  return fs::absolute(fs::path(argv0 != nullptr ? argv0 : ""), ec).parent_path().string();
}
