// A client's side of a shared cabinet, with no network code: what the Linux
// program and the page run between their WebSocket and their screen. The
// shell hands it every message the server sends and sends every message it
// queues; the session keeps the client's copy of the cabinet in step with the
// server's.
//
// - The Welcome (or a Snapshot after a mismatch) gives the cabinet as the
//   server had it after its last tick. Each Tick message then says which
//   inputs come before the next tick; the session buffers them and runs them
//   when the shell asks (runTick), so a tick never runs before the server ran
//   it.
// - ticksDue() paces the buffer: one tick every tick length while one or two
//   are waiting, so a little jitter on the network does not show as stutter;
//   with more waiting (the client fell behind, or the tab slept) it runs all
//   but one at once and draws only the last.
// - After every tick that is a multiple of proto::kHashEvery it queues the
//   cabinet's hash; the server compares, and a client out of step gets a
//   Snapshot and goes on from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cabinet/cabinet.h"
#include "output/tick_output.h"
#include "server/protocol/cabinet_protocol.h"

class CabinetSession {
 public:
  enum class State : uint8_t {
    Joining,  // the Join is out, no Welcome yet
    Playing,  // a cabinet to run (seated or watching)
    Ended,    // refused, or a message that breaks the protocol: close the socket
  };

  // `token` is the player's (empty for a new player or a watcher); `code`
  // the cabinet's, from the address.
  CabinetSession(proto::Role role, std::string token, std::string code);

  // The first message to send, as soon as the socket is open.
  std::vector<uint8_t> joinMessage() const;

  // Takes one binary message from the server. A message the session cannot
  // use (malformed, out of order, a cabinet that does not decode) ends the
  // session with endText() saying why.
  void receive(const uint8_t* data, size_t size);

  // How many buffered ticks to run now, `nowMs` being any steady clock in
  // milliseconds. Run them with runTick, drawing only the last.
  int32_t ticksDue(double nowMs);
  // Runs the next buffered tick: its inputs, then the machine. `out` holds
  // the tick's record (drawn when out.frame.drawing). False with nothing
  // buffered.
  bool runTick(TickOutput& out);

  // A key press at this client's station; nothing while it holds no seat.
  void pressKey(Chute chute);
  // Gives the seat up (the medals go back to the player's store).
  void leave();

  // The messages queued for the server, oldest first; the shell sends them
  // in this order.
  std::vector<std::vector<uint8_t>> takeOutgoing();

  State state() const { return state_; }
  const std::string& endText() const { return endText_; }
  // Why the server refused the join, when it did (an unknown token: the
  // shell drops the token it kept and joins again as a new player).
  std::optional<proto::RefuseReason> refusal() const { return refusal_; }
  // The cabinet as of the last tick run (valid once Playing).
  const Cabinet& cabinet() const { return *cabinet_; }
  // The station this client sits at, or -1 (a watcher, or the seat is not
  // in yet, or it was given up).
  int32_t station() const;
  // The station the welcome gave (its seat comes in at the next tick), -1
  // for a watcher.
  int32_t seatGiven() const { return welcomeStation_; }
  // This client's own seat coming in and its leave, among the inputs of the
  // last tick run (for a trace): the medals brought in or taken out, and the
  // tick they were applied after.
  struct SeatChange {
    bool seated = false;  // false: the leave
    int32_t medals = 0;
    int64_t tick = 0;
  };
  const std::vector<SeatChange>& seatChanges() const { return seatChanges_; }
  // This client's medals: its station's, 0 without one.
  int32_t medals() const;
  // A new player's token from the Welcome: the shell keeps it to come back
  // to the same medals. Empty for a returning player.
  const std::string& newToken() const { return newToken_; }
  uint64_t player() const { return player_; }
  int32_t tickMs() const { return tickMs_; }
  size_t buffered() const { return ticks_.size(); }
  // Snapshots taken after a mismatch, for the shell's log line.
  int64_t resyncs() const { return resyncs_; }

 private:
  void end(std::string text);
  bool takeCabinet(const std::vector<uint8_t>& bytes);

  proto::Role role_;
  std::string token_;
  std::string code_;
  State state_ = State::Joining;
  std::string endText_;
  std::optional<proto::RefuseReason> refusal_;
  std::unique_ptr<Cabinet> cabinet_;  // megabytes: on the heap
  std::deque<proto::Tick> ticks_;     // received, not yet run
  int32_t welcomeStation_ = -1;
  uint64_t player_ = 0;
  std::string newToken_;
  int32_t tickMs_ = 200;
  double lastRunMs_ = -1e300;
  int64_t resyncs_ = 0;
  std::vector<std::vector<uint8_t>> outgoing_;
  std::vector<SeatChange> seatChanges_;
};
