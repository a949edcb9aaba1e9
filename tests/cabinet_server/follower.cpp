/*
 * Plays the client side of the cabinet protocol over a blocking WebSocket while running a cabinet
 * of its own beside the server's. The calls go in order: connect, then join, which fills the local
 * cabinet from the Welcome, then nextTick once for each Tick. Both join and nextTick take their
 * messages through read, and those three leave a text in `error` when they return false; connect
 * and send return false alone.
 */
#include "follower.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <utility>  // before Boost 1.74's asio, which uses std::exchange without it
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "cabinet/cabinet_snapshot.h"

namespace harness {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// `io` stands before `ws` because the stream is built on it and, members being destroyed in
// reverse, must go first.
struct Follower::Link {
  asio::io_context io;
  websocket::stream<tcp::socket> ws{io};
};

Follower::Follower() : link_(std::make_unique<Link>()) {
  out_->frame.drawing = false;
  // 0 is a possible result of a leave, so -1 marks a station nobody has left.
  leftMedals.fill(-1);
}

// Defined here, where Link is complete: unique_ptr cannot delete the type the header only
// declares.
Follower::~Follower() = default;

bool Follower::connect(int port, const std::string& origin) {
  beast::error_code ec;
  link_->ws.next_layer().connect(
      tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)), ec);
  if (ec) return false;
  timeval timeout{10, 0};
  setsockopt(link_->ws.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (!origin.empty()) {
    // Set before the handshake, because the decorator edits the upgrade request that the handshake
    // sends.
    link_->ws.set_option(websocket::stream_base::decorator(
        [origin](websocket::request_type& r) { r.set(beast::http::field::origin, origin); }));
  }
  link_->ws.handshake("127.0.0.1:" + std::to_string(port), "/", ec);
  link_->ws.binary(true);
  return !ec;
}

bool Follower::send(const std::vector<uint8_t>& bytes) {
  beast::error_code ec;
  link_->ws.write(asio::buffer(bytes), ec);
  return !ec;
}

bool Follower::read(proto::Message& m) {
  // A new buffer each time, so that decode sees the bytes of one whole message and nothing of the
  // last.
  beast::flat_buffer buffer;
  beast::error_code ec;
  link_->ws.read(buffer, ec);
  if (ec) {
    error = "read: " + ec.message();
    return false;
  }
  const auto data = buffer.cdata();
  return proto::decode(static_cast<const uint8_t*>(data.data()), data.size(), m, error);
}

bool Follower::join(const std::string& code, proto::Role role, const std::string& token) {
  if (!send(proto::encode(proto::Join{role, token, code}))) return false;
  proto::Message m;
  if (!read(m)) return false;
  if (m.kind == proto::Kind::Refused) {
    refused = m.refused.reason;
    error = "refused: " + m.refused.text;
    return false;
  }
  if (m.kind != proto::Kind::Welcome) {
    error = "no welcome";
    return false;
  }
  welcome = m.welcome;
  return decodeCabinet(welcome.cabinet.data(), welcome.cabinet.size(), *cabinet, error);
}

bool Follower::nextTick() {
  proto::Message m;
  if (!read(m)) return false;
  // The local cabinet's tick is the expected number; a skipped or repeated Tick would put inputs
  // on the wrong state.
  if (m.kind != proto::Kind::Tick || m.tick.tick != cabinet->tick) {
    error = "not the next tick";
    return false;
  }
  // Worked out before any input is applied, since applying them changes the cabinet it is read
  // from. The size test below must come first, as std::equal reads due.size() elements of `in`.
  const std::vector<CabinetInput> due = dueRefills(*cabinet);
  const std::vector<CabinetInput>& in = m.tick.inputs;
  if (in.size() < due.size() || !std::equal(due.begin(), due.end(), in.begin())) {
    error = "tick " + std::to_string(m.tick.tick) + " does not begin with its refills";
    return false;
  }
  for (size_t i = due.size(); i < in.size(); ++i) {
    if (in[i].kind == CabinetInputKind::Refill) {
      error = "tick " + std::to_string(m.tick.tick) + " has a refill nobody was due";
      return false;
    }
  }
  for (const CabinetInput& input : in) {
    inputs.push_back({m.tick.tick, input});
    const InputResult r = applyInput(*cabinet, input, *out_);
    if (input.kind == CabinetInputKind::Leave && r.outcome == InputOutcome::Applied)
      leftMedals[input.station] = r.medals;
  }
  stepCabinet(*cabinet, *out_);
  // Checked after the step, so a failure here leaves the cabinet one tick further on.
  if (cabinet->machine.credits != seatedMedals(*cabinet)) {
    error = "the medals do not add up at tick " + std::to_string(cabinet->tick);
    return false;
  }
  return true;
}

}  // namespace harness
