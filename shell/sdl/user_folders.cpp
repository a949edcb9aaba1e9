#include "shell/sdl/user_folders.h"

#include <cstdlib>
#include <filesystem>

#include "replay/replay_file.h"

namespace {

// The value of an environment variable that names an absolute folder, else
// empty with `why` saying what it is instead.
std::string absoluteFolder(const char* name, std::string& why) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    why = std::string(name) + " is not set";
    return {};
  }
  if (value[0] != '/') {
    why = std::string(name) + " is not an absolute path ('" + quoteForMessage(value) + "')";
    return {};
  }
  return value;
}

}  // namespace

UserFolder userFolder(UserFiles kind) {
  const bool state = kind == UserFiles::State;
  const char* xdgName = state ? "XDG_STATE_HOME" : "XDG_CONFIG_HOME";
  std::string xdgWhy;
  std::string homeWhy;
  if (const std::string xdg = absoluteFolder(xdgName, xdgWhy); !xdg.empty()) {
    return {(std::filesystem::path(xdg) / "zelvora").string(), {}};
  }
  if (const std::string home = absoluteFolder("HOME", homeWhy); !home.empty()) {
    const std::filesystem::path base = state ? std::filesystem::path(home) / ".local" / "state"
                                             : std::filesystem::path(home) / ".config";
    return {(base / "zelvora").string(), {}};
  }
  const bool neitherSet = xdgWhy.ends_with("is not set") && homeWhy.ends_with("is not set");
  if (neitherSet) return {{}, "neither " + std::string(xdgName) + " nor HOME is set"};
  return {{}, xdgWhy + " and " + homeWhy};
}
