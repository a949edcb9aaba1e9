// A WebSocket client for the server's tests that follows the cabinet: it
// keeps the Welcome's cabinet, applies every Tick's inputs and runs the
// tick, as a real client does, and checks on the way that each Tick begins
// with exactly the refills the cabinet's clocks asked for.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/cabinet.h"
#include "cabinet/play_record.h"
#include "server/protocol/cabinet_protocol.h"

namespace harness {

class Follower {
 public:
  Follower();
  ~Follower();
  // The handshake to 127.0.0.1:port (an Origin header when given); reads
  // give up after 10 s.
  bool connect(int port, const std::string& origin = "");
  bool send(const std::vector<uint8_t>& bytes);
  bool read(proto::Message& m);
  // Sends a Join and reads its answer: true with the Welcome kept (and its
  // cabinet decoded), false with the refusal's reason in `refused`.
  bool join(const std::string& code, proto::Role role, const std::string& token = "");
  // Reads the next Tick, applies it and runs the tick. False (with `error`)
  // at a close, a timeout, another message or a broken rule.
  bool nextTick();

  std::unique_ptr<Cabinet> cabinet = std::make_unique<Cabinet>();
  proto::Welcome welcome;
  proto::RefuseReason refused{};
  std::vector<RecordInput> inputs;  // every input of every Tick, as the record holds them
  std::array<int64_t, kCabinetStations> leftMedals{};  // the last Leave's medals, or -1
  std::string error;

 private:
  // The socket, kept out of this header so that the tests including it do
  // not compile Beast's templates again.
  struct Link;
  std::unique_ptr<Link> link_;
  std::unique_ptr<TickOutput> out_ = std::make_unique<TickOutput>();
};

}  // namespace harness
