// zelvora-cabinet-bot: a headless client of the cabinet server for tests and
// load. It joins a cabinet as a station or a watcher, runs the machine from
// the server's Tick messages, sends its hash every kHashEvery ticks, plays
// random keys (seeded) or a replay's keys, writes its trace and exits after
// the ticks it was given.
//
// The trace, one line each:
//   welcome station=S player=P tick=T        S is - for a watcher
//   <tick> credits=C medals=M0,M1,..  [hash=H] after each tick (H at checks)
//   seated station=S medals=M tick=T         the bot's own seat came in
//   left medals=M tick=T                     the bot's own leave came in
//   resync tick=T                            the server sent a snapshot
//   refused REASON TEXT                      (then exit 3)
#include <utility>  // before Boost 1.74's asio, which uses std::exchange without it
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <charconv>
#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cabinet/cabinet.h"
#include "cabinet/cabinet_snapshot.h"
#include "catalog/keys.h"
#include "replay/replay_file.h"
#include "server/protocol/cabinet_protocol.h"
#include "server/protocol/cabinet_trace.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// The settings of one client. parse fills it once, and main copies it for each client when there
// are several, changing only the seed and the trace and token file names. Empty strings mean the
// option is off, except the cabinet code, which parse insists on.
struct Options {
  std::string host = "127.0.0.1";
  std::string port = "8720";
  std::string code;
  bool watch = false;
  std::string tokenFile;
  std::string origin;
  std::string trace;
  std::string replay;
  uint32_t seed = 1;
  int32_t keyPercent = 30;  // chance of a key after each tick
  int64_t ticks = 100;
  bool leave = false;
  // Compared with the number of ticks run since the welcome, which is at least 1 when it is
  // tested, so -1 never matches.
  int64_t corruptAt = -1;  // change its own machine after this many ticks
  // Bounds the whole run, connecting and joining included, not a single read.
  int64_t timeoutMs = 60000;
  bool light = false;   // a load client: no machine, keys and Tick messages only
  int32_t clients = 1;  // connections, each on a thread of its own
};

const char* kUsage =
    "usage: zelvora-cabinet-bot --cabinet CODE [options]\n"
    "  --connect HOST:PORT   the server (default 127.0.0.1:8720)\n"
    "  --cabinet CODE        the cabinet to join\n"
    "  --watch               join as a watcher (no keys)\n"
    "  --token-file FILE     the player's token: read when the file holds one, else\n"
    "                        the new player's token is written there\n"
    "  --seed N              the random keys' seed (default 1)\n"
    "  --key-percent N       chance of a key after each tick (default 30)\n"
    "  --replay FILE         play a replay's keys (ticks counted from the join)\n"
    "  --ticks N             ticks to run after the welcome (default 100)\n"
    "  --leave               leave the station at the end and wait for it\n"
    "  --trace FILE          write the trace\n"
    "  --origin ORIGIN       send this Origin header\n"
    "  --corrupt-at N        put its own machine out of step after N ticks (tests)\n"
    "  --timeout-ms N        give up after N ms (default 60000)\n"
    "  --light               a load client: runs no machine, sends no hashes\n"
    "  --clients N           N clients at once (seeds SEED.., traces FILE.1..)\n";

// Accepts a whole non-negative decimal number and nothing else. "12x" fails because the conversion
// stops before the end, "-5" converts but fails the sign test, and an empty or overflowing text
// fails in from_chars. `out` may have been changed even when this returns false.
bool number(const std::string& s, int64_t& out) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && out >= 0;
}

// Returns 0 to go on, 2 for a bad command line, or -1 after --help, which main turns into exit
// status 0. Flags without a value must be handled before the check that a next argument exists, or
// they would fail as the last argument.
int parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--help") {
      std::fputs(kUsage, stdout);
      return -1;
    }
    if (flag == "--watch") {
      o.watch = true;
      continue;
    }
    if (flag == "--leave") {
      o.leave = true;
      continue;
    }
    if (flag == "--light") {
      o.light = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "zelvora-cabinet-bot: %s needs a value\n", flag.c_str());
      return 2;
    }
    const std::string value = argv[++i];
    int64_t n = 0;
    // Tried on every value, but a failure matters only to the flags that call needNumber.
    const bool isNumber = number(value, n);
    auto needNumber = [&]() {
      if (!isNumber)
        std::fprintf(stderr, "zelvora-cabinet-bot: %s needs a number, not '%s'\n", flag.c_str(),
                     value.c_str());
      return isNumber;
    };
    if (flag == "--connect") {
      // The last colon splits host from port, so a host that holds colons itself stays whole:
      // "::1:8720" gives "::1" and "8720".
      const size_t colon = value.rfind(':');
      if (colon == std::string::npos) {
        std::fprintf(stderr, "zelvora-cabinet-bot: --connect needs HOST:PORT\n");
        return 2;
      }
      o.host = value.substr(0, colon);
      o.port = value.substr(colon + 1);
    } else if (flag == "--cabinet") {
      o.code = value;
    } else if (flag == "--token-file") {
      o.tokenFile = value;
    } else if (flag == "--origin") {
      o.origin = value;
    } else if (flag == "--trace") {
      o.trace = value;
    } else if (flag == "--replay") {
      o.replay = value;
    } else if (flag == "--seed") {
      if (!needNumber()) return 2;
      // Larger numbers wrap modulo 2^32, so 4294967297 gives seed 1.
      o.seed = static_cast<uint32_t>(n);
    } else if (flag == "--key-percent") {
      if (!needNumber() || n > 100) return 2;
      o.keyPercent = static_cast<int32_t>(n);
    } else if (flag == "--ticks") {
      if (!needNumber()) return 2;
      o.ticks = n;
    } else if (flag == "--corrupt-at") {
      if (!needNumber()) return 2;
      o.corruptAt = n;
    } else if (flag == "--timeout-ms") {
      if (!needNumber()) return 2;
      o.timeoutMs = n;
    } else if (flag == "--clients") {
      if (!needNumber() || n < 1 || n > 1000) return 2;
      o.clients = static_cast<int32_t>(n);
    } else {
      std::fprintf(stderr, "zelvora-cabinet-bot: unknown flag '%s'\n", flag.c_str());
      return 2;
    }
  }
  if (o.code.empty()) {
    std::fprintf(stderr, "zelvora-cabinet-bot: --cabinet CODE is needed\n");
    return 2;
  }
  return 0;
}

// The trace file of one client, open for as long as the object lives. With no path, or a file that
// could not be opened, file_ stays null and line() does nothing, so callers write lines without
// asking.
class Trace {
 public:
  explicit Trace(const std::string& path) {
    if (!path.empty()) file_ = std::fopen(path.c_str(), "w");
  }
  ~Trace() {
    if (file_) std::fclose(file_);
  }
  void line(const std::string& text) {
    if (!file_) return;
    std::fputs(text.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);  // a killed bot leaves every line it wrote
  }

 private:
  std::FILE* file_ = nullptr;
};

// Plays one client from connect to exit and returns its status: 0 done, 1 a connection or protocol
// error, 2 a bad replay, 3 refused. A timeout doesn't return at all. Once the watchdog thread
// exists, each return must go through finish, because destroying a thread that was not joined
// terminates the program.
int run(const Options& o) {
  // Every run is bounded in time: past the deadline the bot gives up.
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    // The network calls below block with no limit of their own, so another thread has to keep the
    // time. The predicate makes an early finish count even if it comes before the wait begins, and
    // ignores spurious wakeups.
    if (!done.wait_for(lock, std::chrono::milliseconds(o.timeoutMs), [&] { return finished; })) {
      std::fprintf(stderr, "zelvora-cabinet-bot: timed out\n");
      // Ends the whole process with status 4, other clients' threads included, without running
      // destructors.
      std::_Exit(4);
    }
  });
  auto finish = [&](int status) {
    {
      std::lock_guard lock(mutex);
      // Set under the mutex so that the watchdog can't test the flag, miss the notification and
      // then sleep until its deadline.
      finished = true;
    }
    done.notify_all();
    watchdog.join();
    return status;
  };

  std::vector<ReplayKey> replayKeys;
  if (!o.replay.empty()) {
    ReplayParse parsed = readReplayFile(o.replay);
    if (!parsed.error.empty()) {
      std::fprintf(stderr, "%s\n", parsed.error.c_str());
      return finish(2);
    }
    replayKeys = parsed.keys;
  }
  std::string token;
  if (!o.tokenFile.empty()) {
    std::ifstream in(o.tokenFile);
    // A file that is absent or empty leaves the token empty, and Join is sent with it like that.
    std::getline(in, token);
  }
  Trace trace(o.trace);
  const auto began = std::chrono::steady_clock::now();
  try {
    asio::io_context io;
    tcp::resolver resolver(io);
    websocket::stream<tcp::socket> ws(io);
    const auto endpoints = resolver.resolve(o.host, o.port);
    asio::connect(ws.next_layer(), endpoints);
    if (!o.origin.empty()) {
      // The decorator edits the upgrade request, so it has to be set before the handshake sends
      // that request.
      ws.set_option(websocket::stream_base::decorator([&](websocket::request_type& req) {
        req.set(beast::http::field::origin, o.origin);
      }));
    }
    ws.handshake(o.host + ":" + o.port, "/" + o.code);
    ws.binary(true);
    // The write blocks until the message is sent, so the temporary vectors passed in live long
    // enough.
    auto send = [&](const std::vector<uint8_t>& bytes) { ws.write(asio::buffer(bytes)); };
    send(proto::encode(
        proto::Join{o.watch ? proto::Role::Watcher : proto::Role::Station, token, o.code}));

    // A light client runs no machine: it holds none.
    auto cabinet = o.light ? nullptr : std::make_unique<Cabinet>();
    // Both pointers are null for a light client. Its Snapshot, Welcome and Tick messages are
    // therefore dealt with before any code below that dereferences them, and the kinds left over
    // end the run as unexpected.
    auto out = o.light ? nullptr : std::make_unique<TickOutput>();
    if (out) out->frame.drawing = false;
    std::mt19937 random(o.seed);
    // -1 until the welcome, and after it for a watcher; such a client sends no keys and no Leave.
    int32_t station = -1;
    int64_t joinTick = 0;
    int64_t ran = 0;
    size_t nextReplayKey = 0;
    bool leaving = false;
    beast::flat_buffer buffer;
    for (;;) {
      // A read appends to the buffer, so the message before must be dropped first.
      buffer.clear();
      ws.read(buffer);
      const auto data = buffer.cdata();
      proto::Message m;
      std::string error;
      if (!proto::decode(static_cast<const uint8_t*>(data.data()), data.size(), m, error)) {
        std::fprintf(stderr, "zelvora-cabinet-bot: a bad message from the server: %s\n",
                     error.c_str());
        return finish(1);
      }
      // Tested ahead of the light branches so that both sorts of client report a refusal and exit
      // alike.
      if (m.kind == proto::Kind::Refused) {
        trace.line("refused " + std::to_string(static_cast<int>(m.refused.reason)) + " " +
                   m.refused.text);
        std::fprintf(stderr, "zelvora-cabinet-bot: refused: %s\n", m.refused.text.c_str());
        return finish(3);
      }
      if (o.light && m.kind == proto::Kind::Snapshot) continue;
      if (o.light && m.kind == proto::Kind::Welcome) {
        station = m.welcome.station == proto::kWatcher ? -1 : m.welcome.station;
        continue;
      }
      if (o.light && m.kind == proto::Kind::Tick) {
        // The count goes up before the test, so even --ticks 0 takes one Tick message before it
        // stops.
        if (++ran >= o.ticks) break;
        // With 30 percent, the remainders 0 to 29 send a key and 30 to 99 don't; 0 never sends and
        // 100 always does. A second draw, made only when a key is sent, picks the chute.
        if (station >= 0 && static_cast<int32_t>(random() % 100) < o.keyPercent)
          send(proto::encode(proto::Key{static_cast<uint8_t>(station),
                                        random() % 2 ? Chute::Right : Chute::Left}));
        continue;
      }
      // Both kinds carry a whole cabinet that replaces the bot's own. A Snapshot changes nothing
      // else: the station, the join tick and the count of ticks run carry on.
      if (m.kind == proto::Kind::Welcome || m.kind == proto::Kind::Snapshot) {
        const auto& bytes =
            m.kind == proto::Kind::Welcome ? m.welcome.cabinet : m.snapshot.cabinet;
        if (!decodeCabinet(bytes.data(), bytes.size(), *cabinet, error)) {
          std::fprintf(stderr, "zelvora-cabinet-bot: a bad cabinet: %s\n", error.c_str());
          return finish(1);
        }
        if (m.kind == proto::Kind::Snapshot) {
          trace.line("resync tick=" + std::to_string(cabinet->tick));
          continue;
        }
        station = m.welcome.station == proto::kWatcher ? -1 : m.welcome.station;
        joinTick = cabinet->tick;
        // From the connect to a machine to run: what a late joiner waits.
        const double joinMs = std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - began)
                                  .count();
        std::printf("joined_ms=%.2f snapshot_bytes=%zu\n", joinMs, bytes.size());
        // Flushed at once, because the watchdog's _Exit need not write out what stdout still
        // buffers.
        std::fflush(stdout);
        // A token in the welcome replaces whatever the file held; without one the file stays as it
        // is.
        if (!m.welcome.token.empty() && !o.tokenFile.empty()) {
          std::ofstream file(o.tokenFile, std::ios::trunc);
          file << m.welcome.token << "\n";
        }
        trace.line("welcome station=" + (station < 0 ? std::string("-") : std::to_string(station)) +
                   " player=" + std::to_string(m.welcome.player) +
                   " tick=" + std::to_string(joinTick));
        continue;
      }
      if (m.kind != proto::Kind::Tick) {
        std::fprintf(stderr, "zelvora-cabinet-bot: an unexpected message\n");
        return finish(1);
      }
      // A Tick message names the tick the cabinet stands at before the step. A skipped or repeated
      // message would set the two machines apart, so the run ends here instead.
      if (m.tick.tick != cabinet->tick) {
        std::fprintf(stderr, "zelvora-cabinet-bot: tick %lld came at tick %lld\n",
                     static_cast<long long>(m.tick.tick), static_cast<long long>(cabinet->tick));
        return finish(1);
      }
      bool left = false;
      // Inputs of all stations are applied, in the message's order and before the step, since the
      // result depends on both. Only the bot's own seat and leave, and only when applied, reach
      // the trace.
      for (const CabinetInput& in : m.tick.inputs) {
        const InputResult result = applyInput(*cabinet, in, *out);
        if (in.station != station || result.outcome != InputOutcome::Applied) continue;
        if (in.kind == CabinetInputKind::Seat)
          trace.line("seated station=" + std::to_string(station) +
                     " medals=" + std::to_string(in.medals) +
                     " tick=" + std::to_string(cabinet->tick));
        if (in.kind == CabinetInputKind::Leave) {
          trace.line("left medals=" + std::to_string(result.medals) +
                     " tick=" + std::to_string(cabinet->tick));
          // Only noted here, so that the tick is still stepped and traced before the loop ends.
          left = true;
        }
      }
      stepCabinet(*cabinet, *out);
      ++ran;
      // Done before the trace line and the hash, so both are made from the changed cabinet.
      if (ran == o.corruptAt) cabinet->unclaimed += 1;  // out of step, on purpose
      trace.line(cabinetTickLine(*cabinet));
      // Goes by the cabinet's tick, not by the ticks this bot has run, so clients that joined at
      // different times send hashes for the same ticks.
      if (cabinet->tick % proto::kHashEvery == 0)
        send(proto::encode(proto::Hash{cabinet->tick, cabinetHash(*cabinet)}));
      if (left || (leaving && station < 0)) break;
      if (ran >= o.ticks) {
        if (!o.leave || station < 0) break;
        // Sent once. The bot then keeps stepping ticks, without keys, until its own leave comes
        // back among the inputs. With --ticks 100 the Leave goes out after tick 100 of the run,
        // and the wait ends at the latest after the 1101st.
        if (!leaving) send(proto::encode(proto::Leave{static_cast<uint8_t>(station)}));
        leaving = true;
        if (ran > o.ticks + 1000) break;  // the leave never came: give up
        continue;
      }
      if (station < 0) continue;
      // Replay ticks count from the join: after joining at tick 500, a key for tick 20 is sent
      // once the cabinet stands at 520.
      const int64_t relative = cabinet->tick - joinTick;
      if (!replayKeys.empty()) {
        // Sends everything that is due, so keys for ticks 0 and 1 both go out after the first
        // step. It relies on the replay's ticks never decreasing. When the replay runs out the bot
        // sends no more keys; it doesn't turn to random ones.
        while (nextReplayKey < replayKeys.size() && replayKeys[nextReplayKey].tick <= relative) {
          const ReplayKey& k = replayKeys[nextReplayKey++];
          // A refill entry is no key press, so it is passed over.
          if (k.refill > 0) continue;
          send(proto::encode(proto::Key{static_cast<uint8_t>(station),
                                        k.key == kVkLeft ? Chute::Left : Chute::Right}));
        }
      } else if (static_cast<int32_t>(random() % 100) < o.keyPercent) {
        send(proto::encode(
            proto::Key{static_cast<uint8_t>(station), random() % 2 ? Chute::Right : Chute::Left}));
      }
    }
    beast::error_code ignored;
    // The overload with an error code doesn't throw, so a failed close can't turn a completed run
    // into status 1.
    ws.close(websocket::close_code::normal, ignored);
  } catch (const std::exception& e) {
    // The Boost calls above report failure by throwing, so a refused connection or one closed by
    // the server in mid-run ends here.
    std::fprintf(stderr, "zelvora-cabinet-bot: %s\n", e.what());
    return finish(1);
  }
  return finish(0);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const int status = parse(argc, argv, o); status != 0) return status < 0 ? 0 : status;
  // A single client runs on the main thread and uses the file names as given, without a number.
  if (o.clients == 1) return run(o);
  std::vector<std::thread> threads;
  // Sized before the threads start and never resized, so each thread can write its own element
  // without a lock.
  std::vector<int> status(static_cast<size_t>(o.clients), 0);
  for (int32_t i = 0; i < o.clients; ++i) {
    // Each client gets its own copy: with --seed 5 --clients 3 the seeds are 5, 6 and 7, and the
    // trace and token files end in .1, .2 and .3, so no two threads write the same file.
    Options one = o;
    one.seed = o.seed + static_cast<uint32_t>(i);
    if (!o.trace.empty()) one.trace = o.trace + "." + std::to_string(i + 1);
    if (!o.tokenFile.empty()) one.tokenFile = o.tokenFile + "." + std::to_string(i + 1);
    // `one` is captured by value because it goes out of scope while the thread still runs.
    threads.emplace_back([one, &status, i] { status[static_cast<size_t>(i)] = run(one); });
  }
  int worst = 0;
  for (size_t i = 0; i < threads.size(); ++i) {
    threads[i].join();
    // The highest status wins: clients ending with 0, 3 and 1 give 3.
    worst = std::max(worst, status[i]);
  }
  return worst;
}
