// zelvora: the coin pusher in an SDL2 window on Linux.
#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalog/geometry.h"
#include "files/printable.h"
#include "graphics/canvas.h"
#include "graphics/frame_renderer.h"
#include "machine/machine_state.h"
#include "replay/asset_dir.h"
#include "replay/replay_file.h"
#include "replay/snapshot.h"
#include "shell/common/about_box.h"
#include "shell/common/icon_file.h"
#include "shell/sdl/cabinet_token.h"
#include "shell/sdl/controller.h"
#include "shell/sdl/join_loop.h"
#include "shell/sdl/key_log.h"
#include "shell/sdl/options.h"
#include "shell/sdl/saved_game.h"
#include "shell/sdl/screen.h"
#include "shell/sdl/settings.h"
#include "shell/sdl/shell_loop.h"
#include "shell/sdl/user_folders.h"
#include "sound/cue_sdl.h"

namespace fs = std::filesystem;

// The process-wide game: its one machine record and its two drawing surfaces,
// the game's back buffer first, then the About box's.
MachineState machine;
Canvas gameCanvas;
FastRenderer gameRenderer;  // draws each tick's frame into gameCanvas
Canvas aboutCanvas;

namespace {

// The whole About box as the window shows it, what the window shows over
// the machine, and the how-to-play panel's pieces.
Canvas aboutOverlay;
Canvas composedOverlay;
Canvas panelScratch;

// The cues and events of the last tick.
TickOutput tickOutput;

// The attract demo loops a minute at least, and runs on a while after its
// last key so that its coins settle.
constexpr int64_t kDemoLeastTicks = 300;
constexpr int64_t kDemoTailTicks = 50;
constexpr const char* kDemoFile = "demo.replay";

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
      printMessage("zelvora: cannot use asset directory " + given + ": " + ec.message());
      return false;
    }
    return true;
  }
  const AssetSearch search = findAssetDir(exeDirectory(argv0));
  if (!search.found.empty()) fs::current_path(search.found, ec);
  if (search.found.empty() || ec) {
    printMessage(
        "zelvora: no asset directory found; the game runs without pictures and sounds. "
        "Looked in:");
    for (const std::string& place : search.looked) printMessage("  " + place);
  }
  return true;
}

// The bundled demo, from the asset directory (the working directory) or
// beside the program in a build tree. False with a message when it can't.
bool readDemo(const char* argv0, std::vector<ReplayKey>& keys, int64_t& ticks) {
  std::error_code ec;
  std::string path = kDemoFile;
  if (!fs::is_regular_file(path, ec)) path = exeDirectory(argv0) + kDemoFile;
  ReplayParse parsed = readReplayFile(path);
  if (!parsed.error.empty()) {
    printMessage("zelvora: no attract demo (" + parsed.error + "); the game starts at once");
    return false;
  }
  keys = std::move(parsed.keys);
  ticks = std::max(kDemoLeastTicks, (keys.empty() ? 0 : keys.back().tick) + kDemoTailTicks);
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
  // A replay that names a snapshot in a '# state:' line plays from it; one
  // that cannot be read ends the run before the window opens.
  std::vector<uint8_t> replayStart;
  if (!options.replay.empty()) {
    ReplayParse parsed = readReplayFile(options.replay);
    if (!parsed.error.empty()) {
      printMessage(parsed.error);
      return 2;
    }
    replayKeys = std::move(parsed.keys);
    if (!parsed.startState.empty()) {
      if (options.player) {
        std::fprintf(stderr,
                     "zelvora: --player cannot be used with %s, which starts from a snapshot\n",
                     options.replay.c_str());
        return 2;
      }
      const std::string path = startStatePath(options.replay, parsed.startState);
      int64_t tick = 0;
      std::string error;
      if (!readSnapshotBytes(path, replayStart, tick, error)) {
        std::fprintf(stderr, "zelvora: %s starts from a snapshot that cannot be read: %s\n",
                     options.replay.c_str(), error.c_str());
        return 2;
      }
    }
  }
  // The record file is named from where we were started and must be
  // writable before the game starts, not found unwritable at the end.
  KeyLog log;
  std::error_code ec;
  if (!options.record.empty()) {
    options.record = fs::absolute(options.record, ec).string();
    std::string error;
    if (!writeKeyLog(log, options.record, error)) {
      printMessage(error);
      return 2;
    }
    log.recording = true;
  }
  // The player's machine and settings; a test run keeps neither.
  const bool keep = keepsPlayerState(options);
  Settings settings;
  std::string settingsFile;
  if (keep) {
    settingsFile = settingsPath();
    std::string warning;
    settings = loadSettings(settingsFile, warning);
    if (!warning.empty()) printMessage(warning);
    if (settingsFile.empty()) {
      printMessage("zelvora: " + userFolder(UserFiles::Config).whyNone +
                   "; the settings are not kept");
    }
  }
  // At a shared cabinet the machine and the medals are the server's: no
  // saved machine, no demo. The cabinet's trace file must open first.
  const bool joining = !options.joinHost.empty();
  std::FILE* cabinetTrace = nullptr;
  if (joining && !options.cabinetTrace.empty()) {
    options.cabinetTrace = fs::absolute(options.cabinetTrace, ec).string();
    cabinetTrace = std::fopen(options.cabinetTrace.c_str(), "w");
    if (cabinetTrace == nullptr) {
      printMessage("zelvora: cannot write the trace " + options.cabinetTrace + ": " +
                   std::strerror(errno));
      return 2;
    }
  }
  std::string tokenPath;
  if (joining && !options.watch) {
    tokenPath = cabinetTokenPath(options.joinHost, options.joinPort);
    if (tokenPath.empty()) {
      printMessage("zelvora: " + userFolder(UserFiles::State).whyNone +
                   "; the cabinet's medals cannot be come back to");
    }
  }
  std::string statePath;
  if (keep && !joining) {
    statePath = savedGamePath();
    if (statePath.empty()) {
      printMessage("zelvora: " + userFolder(UserFiles::State).whyNone +
                   "; the machine is not kept");
    }
  }
  if (!enterAssetDir(options.assets, argv[0])) return 2;
  std::vector<ReplayKey> demoKeys;
  int64_t demoTicks = 0;
  const bool attract = !joining && options.attract && readDemo(argv[0], demoKeys, demoTicks);

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    printMessage(std::string("zelvora: cannot start SDL video: ") + SDL_GetError());
    return 1;
  }
  // A scale given on the command line must fit; a remembered one that no
  // longer fits (another display) gives way to the fitted one.
  // Process-long, as the window is (see the end of main).
  static Screen screen;
  std::string error;
  const int32_t remembered = options.scaleGiven ? options.scale : settings.scale;
  bool opened =
      openScreen(screen, remembered, kFrameWidth, kFrameHeight, kClientWidth, kClientHeight, error);
  if (!opened && !options.scaleGiven && remembered != 0) {
    opened = openScreen(screen, 0, kFrameWidth, kFrameHeight, kClientWidth, kClientHeight, error);
  }
  if (!opened) {
    printMessage("zelvora: cannot open the window: " + error);
    SDL_Quit();
    return 1;
  }
  // A player who left the game fullscreen gets it fullscreen again, unless
  // this run asks for a scale of its own.
  if (settings.fullscreen && !options.scaleGiven) toggleFullscreen(screen);
  const std::optional<IconPicture> icon = readIcoImage("icons/zelvora107.ico", 32);
  if (icon) setWindowIcon(screen, *icon);
  aboutOverlay.attachBuffer(kAboutWidth, kAboutHeight);
  setCuesMuted(settings.muted);
  startCues();
  startControllers();

  int status = 0;
  if (joining) {
    JoinRun join{gameCanvas,      gameRenderer, aboutCanvas, aboutOverlay,
                 composedOverlay, panelScratch, tickOutput};
    join.icon = icon ? &*icon : nullptr;
    join.host = options.joinHost;
    join.port = options.joinPort;
    join.code = options.joinCode;
    join.watch = options.watch;
    join.tokenPath = tokenPath;
    join.trace = cabinetTrace;
    join.settings = settings;
    join.settingsPath = settingsFile;
    status = runJoin(screen, join);
    if (cabinetTrace != nullptr) std::fclose(cabinetTrace);
    stopControllers();
    shutdownCues();
    return status;
  }
  ShellRun run{machine,      gameCanvas,      gameRenderer, aboutCanvas,
               aboutOverlay, composedOverlay, panelScratch, tickOutput};
  run.icon = icon ? &*icon : nullptr;
  run.replay = options.replay.empty() ? nullptr : &replayKeys;
  run.replayStart = replayStart.empty() ? nullptr : &replayStart;
  run.freezeAfter = options.freezeAfter;
  run.trace = options.trace;
  run.statePath = statePath;
  run.fresh = options.fresh;
  run.recordPath = options.record;
  run.demo = attract ? &demoKeys : nullptr;
  run.demoTicks = demoTicks;
  run.settings = settings;
  run.settingsPath = settingsFile;
  // The panel comes by itself once, at a player's first start.
  run.showHowToPlay = keep && !settings.seenHowToPlay;
  run.showMarks = keep;
  status = runShell(screen, run, log);

  // The scale the player chose and fullscreen are the next start's; the
  // window's size is not.
  const Settings after =
      settingsAfterRun(run.settings, options.scaleGiven ? options.scale : 0, isFullscreen(screen));
  if (keep && !settingsFile.empty() && !(after == run.settings)) {
    if (!saveSettings(settingsFile, after, error)) printMessage(error);
  }
  stopControllers();
  shutdownCues();
  // The window and SDL's video are left for the process's end to close.
  // SDL 2.26 wakes its waiting event loop with a message sent to the window
  // over a second display connection; one still in flight when the window
  // is destroyed comes back as a BadWindow error, which Xlib's default
  // handler reports and answers with exit status 1. A window that lives to
  // the end takes every such message.
  if (log.recording && !writeKeyLog(log, options.record, error)) {
    printMessage(error);
    status = 1;
  }
  return status;
}
