// zelvora: the coin pusher in an SDL2 window on Linux.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "machine/machine_state.h"
#include "replay/asset_dir.h"
#include "replay/replay_file.h"
#include "shell/sdl/about_box.h"
#include "shell/sdl/icon_file.h"
#include "shell/sdl/key_log.h"
#include "shell/sdl/options.h"
#include "shell/sdl/screen.h"
#include "shell/sdl/shell_loop.h"
#include "sound/cue_sdl.h"

namespace fs = std::filesystem;

// The process-wide game: its one machine record and its two drawing surfaces,
// the game's back buffer first, then the About box's.
MachineState machine;
Canvas gameCanvas;
Canvas aboutCanvas;

namespace {

// The whole About box as the window shows it.
Canvas aboutOverlay;

std::string exeDirectory(const char* argv0) {
  if (char* base = SDL_GetBasePath(); base != nullptr) {
    std::string dir = base;
    SDL_free(base);
    return dir;
  }
  return programDirectory(argv0);
}

// Makes the asset directory the working directory; the game reads its
// bitmaps and waves by bare name. A missing one is reported once, and the
// game runs on without pictures and sounds.
bool enterAssetDir(const std::string& given, const char* argv0) {
  std::error_code ec;
  if (!given.empty()) {
    fs::current_path(given, ec);
    if (ec) {
      std::fprintf(stderr, "zelvora: cannot use asset directory %s: %s\n", given.c_str(),
                   ec.message().c_str());
      return false;
    }
    return true;
  }
  const AssetSearch search = findAssetDir(exeDirectory(argv0));
  if (!search.found.empty()) fs::current_path(search.found, ec);
  if (search.found.empty() || ec) {
    std::fprintf(stderr,
                 "zelvora: no asset directory found; the game runs without pictures and "
                 "sounds. Looked in:%s\n",
                 placesLooked(search).c_str());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ShellOptions options;
  std::string text;
  switch (parseShellOptions(argc, argv, options, text)) {
    case OptionsOutcome::ExitOk:
      std::fputs(text.c_str(), stdout);
      return 0;
    case OptionsOutcome::ExitUsage:
      std::fputs(text.c_str(), stderr);
      return 2;
    case OptionsOutcome::Run:
      break;
  }

  std::vector<ReplayKey> replayKeys;
  if (!options.replay.empty()) {
    ReplayParse parsed = readReplayFile(options.replay);
    if (!parsed.error.empty()) {
      std::fprintf(stderr, "%s\n", parsed.error.c_str());
      return 2;
    }
    replayKeys = std::move(parsed.keys);
  }
  // The record file is named from where we were started and must be
  // writable before the game starts, not found unwritable at the end.
  KeyLog log;
  std::error_code ec;
  if (!options.record.empty()) {
    options.record = fs::absolute(options.record, ec).string();
    std::string error;
    if (!writeKeyLog(log, options.record, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    log.recording = true;
  }
  if (!enterAssetDir(options.assets, argv[0])) return 2;

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "zelvora: cannot start SDL video: %s\n", SDL_GetError());
    return 1;
  }
  Screen screen;
  std::string error;
  if (!openScreen(screen, options.scale, 1200, 800, kAboutWidth, kAboutHeight, error)) {
    std::fprintf(stderr, "zelvora: cannot open the window: %s\n", error.c_str());
    SDL_Quit();
    return 1;
  }
  const std::optional<IconPicture> icon = readIcoImage("icons/zelvora107.ico", 32);
  if (icon) setWindowIcon(screen, *icon);
  aboutOverlay.attachBuffer(kAboutWidth, kAboutHeight);
  startCues();

  ShellRun run{machine, gameCanvas, aboutCanvas, aboutOverlay};
  run.icon = icon ? &*icon : nullptr;
  run.replay = options.replay.empty() ? nullptr : &replayKeys;
  run.freezeAfter = options.freezeAfter;
  run.trace = options.trace;
  int status = runShell(screen, run, log);

  closeScreen(screen);
  shutdownCues();
  SDL_Quit();
  if (log.recording && !writeKeyLog(log, options.record, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    status = 1;
  }
  return status;
}
