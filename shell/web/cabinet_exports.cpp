// The page as a client of a shared cabinet: one CabinetSession, driven by the
// page's cabinet script (shell/web/cabinet.js), which owns the WebSocket and
// hands every message in and out through the functions below. The session
// decides what runs; this side draws the last tick it ran and keeps, when
// asked, a trace in the bot's form for the page's checks.
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/protocol/cabinet_session.h"
#include "server/protocol/cabinet_trace.h"
#include "shell/web/web_cabinet.h"

namespace {

std::unique_ptr<CabinetSession> session;
std::unique_ptr<TickOutput> cabinetOut;  // megabytes of fixed arrays: on the heap
std::vector<uint8_t> bytes;              // the last bytes handed to the page
std::string text;                        // the last text handed to the page
bool tracing = false;
std::string trace;  // the lines since the page last took them
int64_t resyncsTraced = 0;
int64_t keysSent[2] = {0, 0};  // the station's presses sent, left and right

// One line of the trace, as zelvora-cabinet-bot writes it.
void traceLine(const std::string& line) {
  if (!tracing) return;
  trace += line;
  trace += '\n';
}

void traceTick(const Cabinet& c) {
  if (tracing) traceLine(cabinetTickLine(c));
}

}  // namespace

CabinetSession* joinedCabinet() {
  return session.get();
}

void pressCabinetChute(Chute chute) {
  if (!session || session->station() < 0) return;
  session->pressKey(chute);
  ++keysSent[chute == Chute::Left ? 0 : 1];
}

extern "C" {

// Joins a cabinet: `watch` 1 for a watcher; `token` the player's (or ""),
// `code` the cabinet's. The join message is read at zelvoraCabinetBytes,
// the size returned. `keepTrace` 1 keeps the trace for zelvoraCabinetTakeTrace.
EMSCRIPTEN_KEEPALIVE int32_t zelvoraCabinetJoin(int32_t watch, const char* token, const char* code,
                                                int32_t keepTrace) {
  session = std::make_unique<CabinetSession>(watch ? proto::Role::Watcher : proto::Role::Station,
                                             token, code);
  if (!cabinetOut) cabinetOut = std::make_unique<TickOutput>();
  tracing = keepTrace != 0;
  trace.clear();
  resyncsTraced = 0;
  bytes = session->joinMessage();
  return static_cast<int32_t>(bytes.size());
}

EMSCRIPTEN_KEEPALIVE const uint8_t* zelvoraCabinetBytes() {
  return bytes.data();
}

// One binary message from the server.
EMSCRIPTEN_KEEPALIVE void zelvoraCabinetReceive(const uint8_t* data, int32_t size) {
  if (!session || size < 0) return;
  const bool joining = session->state() == CabinetSession::State::Joining;
  session->receive(data, static_cast<size_t>(size));
  if (session->state() != CabinetSession::State::Playing) return;
  const Cabinet& c = session->cabinet();
  if (joining) {
    traceLine("welcome player=" + std::to_string(session->player()) +
              " tick=" + std::to_string(c.tick));
  }
  if (session->resyncs() != resyncsTraced) {
    resyncsTraced = session->resyncs();
    traceLine("resync tick=" + std::to_string(c.tick));
  }
}

// Runs the ticks due at `nowMs`: only the last is drawn, and only its cues
// play. Returns how many ran.
EMSCRIPTEN_KEEPALIVE int32_t zelvoraCabinetRun(double nowMs) {
  if (!session) return 0;
  const int32_t due = session->ticksDue(nowMs);
  int32_t ran = 0;
  for (int32_t i = 0; i < due; ++i) {
    const bool shown = i == due - 1;
    cabinetOut->frame.drawing = shown;
    if (!session->runTick(*cabinetOut)) break;
    ++ran;
    const Cabinet& c = session->cabinet();
    // This page's own seat and leave, as the bot and the Linux program write them.
    for (const CabinetSession::SeatChange& change : session->seatChanges()) {
      const std::string medals = std::to_string(change.medals);
      const std::string tick = std::to_string(change.tick);
      traceLine(change.seated ? "seated station=" + std::to_string(session->seatGiven()) +
                                    " medals=" + medals + " tick=" + tick
                              : "left medals=" + medals + " tick=" + tick);
    }
    traceTick(c);
    showCabinetTick(*cabinetOut, c.tick, shown);
  }
  return ran;
}

// The presses this page sent from its station: `right` 0 for the left chute's.
EMSCRIPTEN_KEEPALIVE double zelvoraCabinetKeysSent(int32_t right) {
  return static_cast<double>(keysSent[right != 0 ? 1 : 0]);
}

// Gives the seat up; the page stays on as a watcher.
EMSCRIPTEN_KEEPALIVE void zelvoraCabinetLeave() {
  if (session) session->leave();
}

// The messages queued for the server, at zelvoraCabinetBytes: each a u32
// little-endian size and its bytes. Returns the bytes in all.
EMSCRIPTEN_KEEPALIVE int32_t zelvoraCabinetTakeOutgoing() {
  bytes.clear();
  if (!session) return 0;
  for (const std::vector<uint8_t>& m : session->takeOutgoing()) {
    const uint32_t size = static_cast<uint32_t>(m.size());
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<uint8_t>(size >> shift));
    bytes.insert(bytes.end(), m.begin(), m.end());
  }
  return static_cast<int32_t>(bytes.size());
}

// 0 joining, 1 playing, 2 ended (close the socket; zelvoraCabinetEndText says why).
EMSCRIPTEN_KEEPALIVE int32_t zelvoraCabinetState() {
  return session ? static_cast<int32_t>(session->state()) : 2;
}
// The refusal's reason (proto::RefuseReason), 0 when not refused.
EMSCRIPTEN_KEEPALIVE int32_t zelvoraCabinetRefusal() {
  return session && session->refusal() ? static_cast<int32_t>(*session->refusal()) : 0;
}
EMSCRIPTEN_KEEPALIVE const char* zelvoraCabinetEndText() {
  text = session ? session->endText() : std::string();
  return text.c_str();
}
// The station this page sits at (0-based), or -1.
EMSCRIPTEN_KEEPALIVE int32_t zelvoraCabinetStation() {
  return session ? session->station() : -1;
}
EMSCRIPTEN_KEEPALIVE int32_t zelvoraCabinetMedals() {
  return session ? session->medals() : 0;
}
EMSCRIPTEN_KEEPALIVE double zelvoraCabinetTick() {
  return session && session->state() == CabinetSession::State::Playing
             ? static_cast<double>(session->cabinet().tick)
             : -1;
}
EMSCRIPTEN_KEEPALIVE double zelvoraCabinetResyncs() {
  return session ? static_cast<double>(session->resyncs()) : 0;
}
// A new player's token from the welcome, to keep for the next join ("" for
// a returning player or a watcher).
EMSCRIPTEN_KEEPALIVE const char* zelvoraCabinetNewToken() {
  text = session ? session->newToken() : std::string();
  return text.c_str();
}

// The trace lines since the last call (kept only when the join asked).
EMSCRIPTEN_KEEPALIVE const char* zelvoraCabinetTakeTrace() {
  text.swap(trace);
  trace.clear();
  return text.c_str();
}

}  // extern "C"
