/*
 * Follows a cabinet run by the server, with ticks_ as the queue between the network and the
 * machine. receive() starts the copy in cabinet_ and fills the queue, ticksDue() says how many
 * entries to run, and runTick() takes them off the front. Key presses, leaves and hashes gather in
 * outgoing_ until takeOutgoing(). cabinet_ is null until a Welcome decodes, so the methods here
 * check for Playing before they read it; Ended is final.
 */
#include "server/protocol/cabinet_session.h"

#include <algorithm>
#include <utility>

#include "cabinet/cabinet_snapshot.h"

namespace {

// Ticks a client may hold unrun before it gives up: an hour at 200 ms a
// tick. A tab asleep that long starts again from a fresh join.
constexpr size_t kMaxBuffered = 18000;

}  // namespace

CabinetSession::CabinetSession(proto::Role role, std::string token, std::string code)
    : role_(role), token_(std::move(token)), code_(std::move(code)) {}

std::vector<uint8_t> CabinetSession::joinMessage() const {
  return proto::encode(proto::Join{role_, token_, code_});
}

// The first reason stands: a later call changes nothing. Clearing the queue leaves runTick nothing
// to run.
void CabinetSession::end(std::string text) {
  if (state_ == State::Ended) return;
  state_ = State::Ended;
  endText_ = std::move(text);
  ticks_.clear();
}

// Decodes into a fresh cabinet, so bytes that fail leave the current one as it was. Success drops
// the buffered ticks, because the next one must follow the new cabinet's own tick.
bool CabinetSession::takeCabinet(const std::vector<uint8_t>& bytes) {
  auto fresh = std::make_unique<Cabinet>();
  std::string error;
  if (!decodeCabinet(bytes.data(), bytes.size(), *fresh, error)) {
    end("the server sent a cabinet that does not read: " + error);
    return false;
  }
  cabinet_ = std::move(fresh);
  ticks_.clear();
  return true;
}

void CabinetSession::receive(const uint8_t* data, size_t size) {
  if (state_ == State::Ended) return;
  proto::Message m;
  std::string error;
  if (!proto::decode(data, size, m, error)) return end("a bad message from the server: " + error);
  switch (m.kind) {
    case proto::Kind::Welcome:
      if (state_ != State::Joining) return end("a second welcome from the server");
      if (!takeCabinet(m.welcome.cabinet)) return;
      welcomeStation_ = m.welcome.station == proto::kWatcher ? -1 : m.welcome.station;
      player_ = m.welcome.player;
      newToken_ = m.welcome.token;
      tickMs_ = m.welcome.tickMs;
      state_ = State::Playing;
      return;
    case proto::Kind::Snapshot:
      if (state_ != State::Playing) return end("a snapshot before the welcome");
      if (takeCabinet(m.snapshot.cabinet)) ++resyncs_;
      return;
    case proto::Kind::Tick: {
      if (state_ != State::Playing) return end("a tick before the welcome");
      // A message numbered N runs on a cabinet at tick N. At tick 100 with nothing buffered, 100
      // must come; with 100 and 101 buffered, 102. A gap or a repeat ends the session.
      const int64_t expected = ticks_.empty() ? cabinet_->tick : ticks_.back().tick + 1;
      if (m.tick.tick != expected)
        return end("the server sent tick " + std::to_string(m.tick.tick) + " where tick " +
                   std::to_string(expected) + " was next");
      if (ticks_.size() >= kMaxBuffered) return end("too far behind the cabinet");
      ticks_.push_back(std::move(m.tick));
      return;
    }
    case proto::Kind::Refused:
      refusal_ = m.refused.reason;
      return end(m.refused.text);
    default:
      return end("a client's message from the server");
  }
}

int32_t CabinetSession::ticksDue(double nowMs) {
  if (ticks_.empty()) return 0;
  if (ticks_.size() > 2) {
    // Behind: catch up to one tick of slack at once.
    lastRunMs_ = nowMs;
    return static_cast<int32_t>(ticks_.size() - 1);
  }
  // The first tick is due at once, as lastRunMs_ starts at -1e300. With 200 ms ticks and a last
  // run at 1000, a call at 1230 counts as 1200, so the next is due at 1400; a call at 1450 counts
  // as 1450.
  if (nowMs - lastRunMs_ < tickMs_) return 0;
  // Keep the server's cadence while ticks come steadily; after a gap (none
  // buffered for a while) start the count again from now.
  lastRunMs_ = nowMs - lastRunMs_ < 2.0 * tickMs_ ? lastRunMs_ + tickMs_ : nowMs;
  return 1;
}

bool CabinetSession::runTick(TickOutput& out) {
  if (state_ != State::Playing || ticks_.empty()) return false;
  const proto::Tick next = std::move(ticks_.front());
  ticks_.pop_front();
  seatChanges_.clear();
  for (const CabinetInput& input : next.inputs) {
    // A Seat is matched by player, since station() is still -1 until it is applied. Other inputs
    // need the seat to be held, which is tested before applyInput because a Leave changes it.
    const bool mine = input.station == welcomeStation_ && welcomeStation_ >= 0 &&
                      (input.kind == CabinetInputKind::Seat ? input.player == player_
                                                            : station() == welcomeStation_);
    const InputResult result = applyInput(*cabinet_, input, out);
    if (!mine || result.outcome != InputOutcome::Applied) continue;
    if (input.kind == CabinetInputKind::Seat)
      seatChanges_.push_back({true, input.medals, cabinet_->tick});
    else if (input.kind == CabinetInputKind::Leave)
      seatChanges_.push_back({false, result.medals, cabinet_->tick});
  }
  stepCabinet(*cabinet_, out);
  if (cabinet_->tick % proto::kHashEvery == 0)
    outgoing_.push_back(proto::encode(proto::Hash{cabinet_->tick, cabinetHash(*cabinet_)}));
  return true;
}

int32_t CabinetSession::station() const {
  if (state_ != State::Playing || welcomeStation_ < 0) return -1;
  // The station may be empty or another player's by now, so its number alone does not prove the
  // seat.
  const Station& s = cabinet_->stations[static_cast<size_t>(welcomeStation_)];
  return s.seated && s.player == player_ ? welcomeStation_ : -1;
}

int32_t CabinetSession::medals() const {
  const int32_t at = station();
  return at < 0 ? 0 : cabinet_->stations[static_cast<size_t>(at)].medals;
}

// Only queues the press; the local cabinet changes when the key comes back among a Tick's inputs.
void CabinetSession::pressKey(Chute chute) {
  const int32_t at = station();
  if (at < 0) return;
  outgoing_.push_back(proto::encode(proto::Key{static_cast<uint8_t>(at), chute}));
}

void CabinetSession::leave() {
  const int32_t at = station();
  if (at < 0) return;
  outgoing_.push_back(proto::encode(proto::Leave{static_cast<uint8_t>(at)}));
}

std::vector<std::vector<uint8_t>> CabinetSession::takeOutgoing() {
  return std::exchange(outgoing_, {});
}
