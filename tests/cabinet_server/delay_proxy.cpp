/*
 * Relays TCP connections from a loopback port to a target port on the same machine, holding each
 * chunk for a fixed delay plus random jitter and recording how long it was held. An accepted
 * socket becomes a Link, which connects to the target and then reads and delivers independently in
 * each direction. One background thread runs all the handlers, so queues and sockets need no lock;
 * the figures have a mutex because the caller reads them. Pending handlers share ownership of
 * their Link, which lives until the last of them is gone.
 */
#include "delay_proxy.h"

#include <utility>  // before Boost 1.74's asio, which uses std::exchange without it

#include <algorithm>
#include <array>
#include <boost/asio.hpp>
#include <chrono>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace harness {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Members are destroyed in reverse order, so the acceptor goes before the io_context it is built
// on.
struct DelayProxy::State {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  int target = 0;
  int delayMs = 0;
  int jitterMs = 0;
  // Shared by all links and both directions, so the jitter a chunk gets depends on the order of
  // reads as well as the seed.
  std::mt19937 random;
  mutable std::mutex mutex;  // the figures, read by the test's thread
  ProxyFigures figures;
  std::thread thread;
};

namespace {

struct Chunk {
  std::vector<uint8_t> bytes;
  Clock::time_point read;
  Clock::time_point due;
};

// One connection: the client's socket and the server's, and a pipe each way.
class Link : public std::enable_shared_from_this<Link> {
 public:
  Link(DelayProxy::State& state, tcp::socket client)
      : state_(state), sockets_{std::move(client), tcp::socket(state.io)} {}

  void start() {
    const tcp::endpoint server(asio::ip::make_address("127.0.0.1"),
                               static_cast<uint16_t>(state_.target));
    sockets_[1].async_connect(server, [self = shared_from_this()](boost::system::error_code ec) {
      if (ec) return self->closeAll();
      self->read(0);
      self->read(1);
    });
  }

 private:
  // Pipe d reads from sockets_[d] and writes to sockets_[1 - d].
  struct Pipe {
    std::array<uint8_t, 16384> buffer{};
    std::deque<Chunk> queue;
    Clock::time_point lastDue{};
    // Covers the wait for the due time as well as the write itself.
    bool writing = false;
    bool ended = false;
    std::unique_ptr<asio::steady_timer> timer;
  };

  void read(int d) {
    Pipe& p = pipes_[d];
    if (!p.timer) p.timer = std::make_unique<asio::steady_timer>(state_.io);
    sockets_[d].async_read_some(
        asio::buffer(p.buffer),
        [self = shared_from_this(), d](boost::system::error_code ec, size_t n) {
          Pipe& pipe = self->pipes_[d];
          if (ec) {
            // Chunks may still be queued; then the last delivery calls endPipe, so the close does
            // not overtake the data.
            pipe.ended = true;
            if (!pipe.writing) self->endPipe(d);
            return;
          }
          Chunk c;
          // Copied out because the next read reuses the buffer.
          c.bytes.assign(pipe.buffer.begin(), pipe.buffer.begin() + static_cast<std::ptrdiff_t>(n));
          c.read = Clock::now();
          const int jitter =
              std::uniform_int_distribution<int>(0, self->state_.jitterMs)(self->state_.random);
          // Never due before the chunk ahead, which keeps the bytes in order. With a delay of 50
          // and jitters of 20 and 0, chunks read at 0 and 5 ms are both due at 70, not 70 and 55.
          c.due = std::max(c.read + std::chrono::milliseconds(self->state_.delayMs + jitter),
                           pipe.lastDue);
          pipe.lastDue = c.due;
          pipe.queue.push_back(std::move(c));
          if (!pipe.writing) self->deliver(d);
          // Reading goes on while chunks wait, so their delays overlap instead of adding up.
          self->read(d);
        });
  }

  // Needs a non-empty queue and no delivery under way in this direction, since two writes at once
  // could mix their bytes.
  void deliver(int d) {
    Pipe& p = pipes_[d];
    p.writing = true;
    p.timer->expires_at(p.queue.front().due);
    p.timer->async_wait([self = shared_from_this(), d](boost::system::error_code waited) {
      Pipe& pipe = self->pipes_[d];
      if (waited) return self->closeAll();
      const double held =
          std::chrono::duration<double, std::milli>(Clock::now() - pipe.queue.front().read).count();
      {
        std::lock_guard lock(self->state_.mutex);
        ProxyFigures& f = self->state_.figures;
        // The first chunk sets the minimum outright, whatever the field held.
        f.minHeldMs[d] = f.chunks[d] == 0 ? held : std::min(f.minHeldMs[d], held);
        f.maxHeldMs[d] = std::max(f.maxHeldMs[d], held);
        ++f.chunks[d];
        f.bytes[d] += static_cast<int64_t>(pipe.queue.front().bytes.size());
      }
      // The chunk stays at the front until the write ends, because asio::buffer only points at its
      // bytes; pushing onto the deque's back does not move it.
      asio::async_write(self->sockets_[1 - d], asio::buffer(pipe.queue.front().bytes),
                        [self, d](boost::system::error_code wrote, size_t) {
                          Pipe& out = self->pipes_[d];
                          if (wrote) return self->closeAll();
                          out.queue.pop_front();
                          if (!out.queue.empty()) return self->deliver(d);
                          out.writing = false;
                          if (out.ended) self->endPipe(d);
                        });
    });
  }

  // Everything read one way is out: the other end hears the close.
  void endPipe(int d) {
    boost::system::error_code ignored;
    // Closes one direction only, so the other can still finish.
    sockets_[1 - d].shutdown(tcp::socket::shutdown_send, ignored);
    if (pipes_[0].ended && pipes_[1].ended) closeAll();
  }

  // Can run more than once for a link. Cancelled operations finish with an error and let go of the
  // Link.
  void closeAll() {
    boost::system::error_code ignored;
    for (tcp::socket& s : sockets_) s.close(ignored);
    for (Pipe& p : pipes_)
      if (p.timer) p.timer->cancel();
  }

  DelayProxy::State& state_;
  std::array<tcp::socket, 2> sockets_;
  std::array<Pipe, 2> pipes_;
};

// Handlers hold the state by pointer: what is left in the loop when it stops
// goes with the io_context.
void acceptNext(DelayProxy::State* state) {
  state->acceptor.async_accept([state](boost::system::error_code ec, tcp::socket socket) {
    if (ec) return;
    {
      std::lock_guard lock(state->mutex);
      ++state->figures.connections;
    }
    std::make_shared<Link>(*state, std::move(socket))->start();
    acceptNext(state);
  });
}

}  // namespace

DelayProxy::DelayProxy(int target, uint32_t seed, int delayMs, int jitterMs)
    : state_(std::make_unique<State>()) {
  state_->target = target;
  state_->delayMs = delayMs;
  state_->jitterMs = jitterMs;
  state_->random.seed(seed);
  // Port 0 lets the system pick a free port, which port() reports.
  const tcp::endpoint any(asio::ip::make_address("127.0.0.1"), 0);
  state_->acceptor.open(any.protocol());
  state_->acceptor.bind(any);
  state_->acceptor.listen();
  // Queued before the thread starts, as run() returns at once when it has no work.
  acceptNext(state_.get());
  state_->thread = std::thread([state = state_.get()] { state->io.run(); });
}

DelayProxy::~DelayProxy() {
  // Makes run() return without waiting for queued chunks; the join then keeps the state alive
  // until the thread has finished.
  state_->io.stop();
  state_->thread.join();
}

int DelayProxy::port() const {
  return state_->acceptor.local_endpoint().port();
}

ProxyFigures DelayProxy::figures() const {
  std::lock_guard lock(state_->mutex);
  return state_->figures;
}

}  // namespace harness
