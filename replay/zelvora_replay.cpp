// zelvora-replay: runs the machine headless from a replay file, printing the
// per-tick trace, writing frames as PNG and timing ticks.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cabinet/cabinet_snapshot.h"
#include "cabinet/play_record.h"
#include "catalog/geometry.h"
#include "files/printable.h"
#include "files/read_file.h"
#include "files/whole_file.h"
#include "game/refill.h"
#include "game/tick.h"
#include "graphics/canvas.h"
#include "graphics/frame_hash.h"
#include "graphics/frame_renderer.h"
#include "graphics/png_writer.h"
#include "graphics/sprite_cache.h"
#include "machine/insertion.h"
#include "machine/machine_state.h"
#include "machine/trace.h"
#include "replay/asset_dir.h"
#include "replay/load_states.h"
#include "replay/replay_file.h"
#include "replay/snapshot.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: zelvora-replay [--ticks N] [--replay FILE] [--trace] [--coins] [--assets DIR]\n"
    "                      [--frame FILE.png] [--frames DIR --every K] [--timedemo]\n"
    "                      [--load busy|full] [--frame-hash] [--state FILE]\n"
    "                      [--save-state FILE] [--record FILE]\n"
    "  --ticks N      run up to tick N, counted from the set-up even when starting\n"
    "                 from a snapshot (default: up to the replay's last key, else no\n"
    "                 ticks); at most 100000000 ticks (about 231 days of play)\n"
    "  --replay FILE  inputs to apply: lines '<tick> <key>' (left, right or a code\n"
    "                 0-255) and '<tick> refill:<medals>'; ticks from 0 to 100000000,\n"
    "                 never decreasing; '#' starts a comment; a file is read up to\n"
    "                 64 MB. A tick's trace line holds ' refill=<medals>' (before\n"
    "                 its hash) when medals were refilled just before it\n"
    "  --trace        one state line after set-up and after every tick\n"
    "  --coins        after each trace line, one line per coin in play (implies --trace)\n"
    "  --assets DIR   directory of the bitmap files (default: assets/ beside the\n"
    "                 program, the build's assets/, else <prefix>/share/zelvora;\n"
    "                 without any, frames are drawn without pictures)\n"
    "  --frame FILE   write the last frame as PNG\n"
    "  --frames DIR   write DIR/frame-<tick>.png every K ticks (with --every K)\n"
    "  --timedemo     run as fast as possible; print ticks/s, median and p99 tick time\n"
    "  --load NAME    start from a loaded machine instead of the set-up one\n"
    "  --frame-hash   print the last frame's FNV-1a 64 hash (16 hex digits)\n"
    "  --state FILE   start from a snapshot taken after tick T instead of the set-up:\n"
    "                 the trace goes on from the line tick=T (as the run that saved it\n"
    "                 printed it); replay keys before tick T are skipped, those at T and\n"
    "                 later are applied, so a replay cut anywhere plays on to the same\n"
    "                 trace. A replay with a '# state: NAME' line starts from that\n"
    "                 snapshot (NAME relative to the replay's folder) unless --state is\n"
    "                 given\n"
    "  --save-state FILE  write a snapshot after the last tick, before that tick's keys\n"
    "                 (a run from it applies them)\n"
    "  --record FILE  play a cabinet's play record (also taken from --replay when the\n"
    "                 file starts '# Zelvora play record'): with --trace, after each\n"
    "                 trace line a line 'cabinet tick=T hash=H medals=M0,...,M7\n"
    "                 unclaimed=U' (- for a station nobody sits at); runs to the\n"
    "                 record's end line, else its last input, unless --ticks is given;\n"
    "                 takes no other flag but --trace and --ticks\n";

struct Options {
  int64_t ticks = -1;
  std::string replay;
  bool trace = false;
  bool coins = false;
  std::string assets;
  std::string frame;
  std::string framesDir;
  int64_t every = 0;
  bool timedemo = false;
  bool frameHash = false;
  std::string load;
  std::string state;
  std::string saveState;
  std::string record;
};

int usageError(const std::string& message) {
  printMessage("zelvora-replay: " + message);
  std::fputs(kUsage, stderr);
  return 2;
}

// The standard output, every write to it checked: output cut short (a full
// disk, a closed pipe) fails the run instead of ending it well. The first
// failure is said once.
struct Output {
  bool failed = false;

  bool fail(int err) {
    if (failed) return false;
    failed = true;
    printMessage("zelvora-replay: cannot write the standard output: " +
                 std::generic_category().message(err != 0 ? err : EIO));
    return false;
  }
  bool write(std::string_view text) {
    if (failed) return false;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size()) return true;
    return fail(errno);
  }
  // Flushes and closes stdout; false (said) when anything written was lost.
  bool finish() {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) fail(errno);
    errno = 0;
    if (std::fclose(stdout) != 0) fail(errno);
    return !failed;
  }
};
Output output;

// A count of ticks: digits only, at most kMaxTicks. Returns the exit status
// of a bad one (with its message), else 0.
int parseCount(const std::string& flag, const char* text, int64_t& value) {
  const std::string_view digits(text);
  const bool allDigits =
      !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  if (!allDigits) return usageError(flag + " needs a non-negative number");
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || value > kMaxTicks) {
    return usageError(flag + " " + quoteForMessage(digits) + " is above the maximum of " +
                      kMaxTicksText);
  }
  return 0;
}

// Returns 0 to go on, or the exit status.
int parseOptions(int argc, char** argv, Options& o) {
  for (int a = 1; a < argc; ++a) {
    const std::string flag = argv[a];
    auto value = [&](const char*& out) {
      if (a + 1 >= argc) return false;
      out = argv[++a];
      return true;
    };
    const char* v = nullptr;
    if (flag == "--help" || flag == "-h") {
      output.write(kUsage);
      return -1;
    } else if (flag == "--trace") {
      o.trace = true;
    } else if (flag == "--coins") {
      o.coins = o.trace = true;
    } else if (flag == "--timedemo") {
      o.timedemo = true;
    } else if (flag == "--frame-hash") {
      o.frameHash = true;
    } else if (flag == "--ticks" || flag == "--every") {
      int64_t n = 0;
      if (!value(v)) return usageError(flag + " needs a non-negative number");
      if (const int status = parseCount(flag, v, n); status != 0) return status;
      (flag == "--ticks" ? o.ticks : o.every) = n;
    } else if (flag == "--replay" || flag == "--assets" || flag == "--frame" ||
               flag == "--frames" || flag == "--load" || flag == "--state" ||
               flag == "--save-state" || flag == "--record") {
      if (!value(v) || *v == '\0') return usageError(flag + " needs a value");
      std::string& target = flag == "--replay"   ? o.replay
                            : flag == "--assets" ? o.assets
                            : flag == "--frame"  ? o.frame
                            : flag == "--frames" ? o.framesDir
                            : flag == "--load"   ? o.load
                            : flag == "--state"  ? o.state
                            : flag == "--record" ? o.record
                                                 : o.saveState;
      target = v;
    } else {
      return usageError("unknown argument '" + flag + "'");
    }
  }
  if (!o.framesDir.empty() && o.every <= 0) return usageError("--frames needs --every K (K > 0)");
  if (o.framesDir.empty() && o.every > 0) return usageError("--every needs --frames DIR");
  if (!o.load.empty() && !o.state.empty())
    return usageError("--load and --state exclude each other");
  return 0;
}

// Whether the files the run writes at its end can be written, told before
// the run; false with the message said. The frames folder is made here.
bool outputsWritable(const Options& o) {
  std::string error;
  if (!o.frame.empty() && !checkWritableFile(o.frame, error)) {
    printMessage("zelvora-replay: --frame " + error);
    return false;
  }
  if (!o.framesDir.empty()) {
    std::error_code ec;
    fs::create_directories(o.framesDir, ec);
    if (ec || !fs::is_directory(o.framesDir, ec)) {
      printMessage("zelvora-replay: --frames " + o.framesDir +
                   ": cannot make the folder: " + (ec ? ec.message() : "it is not a folder"));
      return false;
    }
    if (!checkWritableFile((fs::path(o.framesDir) / "frame-0.png").string(), error)) {
      printMessage("zelvora-replay: --frames " + error);
      return false;
    }
  }
  if (!o.saveState.empty()) {
    // A snapshot replaces a file by a rename: never a device's or a pipe's.
    std::error_code ec;
    const fs::file_status status = fs::status(o.saveState, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
      printMessage("zelvora-replay: --save-state " + o.saveState +
                   ": cannot write: it is not a regular file");
      return false;
    }
    if (!checkWritableFile(o.saveState, error)) {
      printMessage("zelvora-replay: --save-state " + error);
      return false;
    }
  }
  return true;
}

// Tick times for --timedemo, counted in 1 microsecond bins up to one second
// (a slower tick counts in the last bin): the memory stays the same however
// many ticks run, and the median and 99th percentile come out to the
// microsecond the report prints.
struct TickTimes {
  static constexpr size_t kBins = 1'000'000;
  std::vector<uint32_t> bins;
  int64_t count = 0;

  void start() { bins.assign(kBins, 0); }
  void add(double micros) {
    const double clamped = std::clamp(micros, 0.0, static_cast<double>(kBins - 1));
    ++bins[static_cast<size_t>(clamped)];
    ++count;
  }
  // The time of the tick at rank floor(p * count) in ascending order, in ms.
  double percentileMs(double p) const {
    if (count == 0) return 0.0;
    const int64_t rank = std::min(count - 1, static_cast<int64_t>(p * static_cast<double>(count)));
    int64_t seen = 0;
    for (size_t bin = 0; bin < bins.size(); ++bin) {
      seen += bins[bin];
      if (seen > rank) return (static_cast<double>(bin) + 0.5) / 1000.0;
    }
    return static_cast<double>(kBins) / 1000.0;
  }
};

MachineState machine;
Canvas gameCanvas;
FastRenderer gameRenderer;  // draws each tick's frame into gameCanvas
TickOutput tickOutput;      // the cues the trace prints

// A cabinet's play record, played without drawing: the machine's trace line
// and the cabinet's line at the start and after every tick.
int runRecord(const Options& o) {
  if (!o.replay.empty() || !o.assets.empty() || !o.frame.empty() || !o.framesDir.empty() ||
      o.timedemo || o.frameHash || !o.load.empty() || !o.state.empty() || !o.saveState.empty() ||
      o.coins) {
    return usageError("a play record takes no flag but --trace and --ticks");
  }
  auto cabinet = std::make_unique<Cabinet>();
  const PlayRecord record = readPlayRecordFile(o.record, *cabinet);
  if (!record.error.empty()) {
    printMessage(record.error);
    return 2;
  }
  const int64_t startTick = cabinet->tick;
  int64_t ticks = o.ticks;
  if (ticks < 0) {
    ticks = record.endTick >= 0     ? record.endTick
            : record.inputs.empty() ? startTick
                                    : record.inputs.back().tick;
  } else if (ticks < startTick) {
    return usageError("--ticks " + std::to_string(ticks) + " lies before tick " +
                      std::to_string(startTick) + ", where " + o.record + " starts");
  }
  tickOutput.frame.drawing = false;
  tickOutput.clear();
  auto report = [&](const std::vector<std::string>& cues) {
    if (!o.trace) return true;
    std::string medals;
    for (const Station& s : cabinet->stations) {
      if (!medals.empty()) medals += ',';
      medals += s.seated ? std::to_string(s.medals) : "-";
    }
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(cabinetHash(*cabinet)));
    return output.write(traceLine(cabinet->machine, cabinet->tick, cues) + "\ncabinet tick=" +
                        std::to_string(cabinet->tick) + " hash=" + hash + " medals=" + medals +
                        " unclaimed=" + std::to_string(cabinet->unclaimed) + "\n");
  };
  size_t next = 0;
  if (!report({})) return 1;
  if (startTick < ticks)
    next = applyRecordInputs(*cabinet, record.inputs, next, startTick, tickOutput);
  for (int64_t n = startTick + 1; n <= ticks; ++n) {
    stepCabinet(*cabinet, tickOutput);
    if (!report(cueFileNames(tickOutput.cues()))) return 1;
    if (n < ticks) next = applyRecordInputs(*cabinet, record.inputs, next, n, tickOutput);
  }
  return 0;
}

// A replay file that is a play record is played as one.
bool replayIsRecord(const std::string& path) {
  const FileRead file = readWholeFile(path, kMaxReplayFileBytes);
  return file.ok() && isPlayRecord(std::string(file.bytes.begin(), file.bytes.end()));
}

int run(int argc, char** argv) {
  Options o;
  if (const int status = parseOptions(argc, argv, o); status != 0) return status < 0 ? 0 : status;
  if (o.record.empty() && !o.replay.empty() && replayIsRecord(o.replay)) {
    o.record = o.replay;
    o.replay.clear();
  }
  if (!o.record.empty()) return runRecord(o);

  std::vector<ReplayKey> keys;
  if (!o.replay.empty()) {
    ReplayParse parsed = readReplayFile(o.replay);
    if (!parsed.error.empty()) {
      printMessage(parsed.error);
      return 2;
    }
    keys = std::move(parsed.keys);
    if (o.state.empty() && !parsed.startState.empty()) {
      if (!o.load.empty()) {
        return usageError("--load cannot be used with " + o.replay +
                          ", which starts from a snapshot");
      }
      o.state = startStatePath(o.replay, parsed.startState);
    }
  }

  // A snapshot is read before anything else happens to the machine; a bad
  // one ends the run.
  int64_t startTick = 0;
  std::vector<std::string> startCues;
  if (!o.state.empty()) {
    std::string error;
    if (!readSnapshotFile(o.state, machine, startTick, error, &startCues)) {
      printMessage(error);
      return 2;
    }
  }
  if (o.ticks < 0) {
    o.ticks = keys.empty() ? startTick : std::max(startTick, keys.back().tick);
  } else if (o.ticks < startTick) {
    return usageError("--ticks " + std::to_string(o.ticks) + " lies before tick " +
                      std::to_string(startTick) + ", where " + o.state + " starts");
  }

  // Output paths are taken relative to where we were started, before the
  // working directory becomes the asset directory, and must be writable
  // before the run starts, not found unwritable at its end.
  std::error_code ec;
  if (!o.frame.empty()) o.frame = fs::absolute(o.frame, ec).string();
  if (!o.saveState.empty()) o.saveState = fs::absolute(o.saveState, ec).string();
  if (!o.framesDir.empty()) o.framesDir = fs::absolute(o.framesDir, ec).string();
  if (!outputsWritable(o)) return 2;
  // Without --assets the pictures are looked for where the installed game
  // looks for them; found nowhere, the frames are drawn without them.
  fs::path assets = o.assets;
  if (assets.empty()) {
    const AssetSearch search = findAssetDir(programDirectory(argv[0]));
    assets = search.found;
    if (search.found.empty()) {
      printMessage(
          "zelvora-replay: no asset directory found; frames are drawn without pictures. "
          "Looked in:");
      for (const std::string& place : search.looked) printMessage("  " + place);
    }
  }
  if (!assets.empty()) {
    fs::current_path(assets, ec);
    if (ec) {
      printMessage("zelvora-replay: cannot use asset directory " + assets.string() + ": " +
                   ec.message());
      return 2;
    }
  }

  gameCanvas.attachBuffer(kFrameWidth, kFrameHeight);
  if (o.state.empty() && o.load.empty()) {
    setupMachine(machine);
  } else if (o.state.empty() && !loadMachine(machine, o.load)) {
    return usageError("unknown load '" + o.load + "' (busy or full)");
  }

  size_t nextKey = 0;
  auto applyKeys = [&](int64_t tickNumber) {
    nextKey = playInputsOfTick(
        keys, nextKey, tickNumber, [](int32_t vk) { dropCoin(machine, vk, tickOutput); },
        [](int32_t medals) { refillMedals(machine, medals, tickOutput); });
  };
  // `events`: those of the tick just done (its refills show); none for the
  // line of the start.
  auto report = [&](int64_t tickNumber, const std::vector<std::string>& cues,
                    std::span<const TickEvent> events = {}) {
    if (!o.trace) return true;
    std::string out = withRefillField(traceLine(machine, tickNumber, cues), events) + "\n";
    if (o.coins) out += coinLines(machine);
    return output.write(out);
  };

  // The keys of the last tick are not applied: nothing shows them, and a
  // snapshot saved after it leaves them to the run that goes on from it.
  if (!report(startTick, startCues)) return 1;
  if (startTick < o.ticks) applyKeys(startTick);
  TickTimes tickTimes;
  if (o.timedemo) tickTimes.start();
  const auto runStart = std::chrono::steady_clock::now();
  for (int64_t n = startTick + 1; n <= o.ticks; ++n) {
    const auto start = std::chrono::steady_clock::now();
    {
      const SpriteFrame frame;
      tick(machine, tickOutput);
      gameRenderer.draw(tickOutput.frame, gameCanvas);
    }
    if (o.timedemo) {
      tickTimes.add(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count());
    }
    if (!report(n, cueFileNames(tickOutput.cues()), tickOutput.events())) return 1;
    if (!o.framesDir.empty() && n % o.every == 0) {
      const std::string path =
          (fs::path(o.framesDir) / ("frame-" + std::to_string(n) + ".png")).string();
      std::string error;
      if (!writePng(path, gameCanvas.pixels, gameCanvas.width, gameCanvas.height, &error)) {
        printMessage("zelvora-replay: " + error);
        return 1;
      }
    }
    if (n < o.ticks) applyKeys(n);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();

  std::string frameError;
  if (!o.frame.empty() &&
      !writePng(o.frame, gameCanvas.pixels, gameCanvas.width, gameCanvas.height, &frameError)) {
    printMessage("zelvora-replay: " + frameError);
    return 1;
  }
  if (!o.saveState.empty()) {
    std::string error;
    const bool ticked = o.ticks > startTick;
    if (!writeSnapshotFile(o.saveState, machine, o.ticks, error,
                           ticked ? cueFileNames(tickOutput.cues()) : startCues)) {
      printMessage("zelvora-replay: " + error);
      return 1;
    }
  }
  if (o.frameHash && !output.write(frameHashText(gameCanvas) + "\n")) return 1;
  if (o.timedemo) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "timedemo: %lld ticks in %.3f s, %.1f ticks/s, median %.3f ms, p99 %.3f ms\n",
                  static_cast<long long>(o.ticks - startTick), seconds,
                  seconds > 0 ? static_cast<double>(o.ticks - startTick) / seconds : 0.0,
                  tickTimes.percentileMs(0.5), tickTimes.percentileMs(0.99));
    if (!output.write(line)) return 1;
  }
  return 0;
}

}  // namespace

// The run's status, made a failure when its output did not all reach stdout.
int main(int argc, char** argv) {
  const int status = run(argc, argv);
  return output.finish() || status != 0 ? status : 1;
}
