// A TCP proxy on 127.0.0.1 that holds every chunk it reads for a delay plus
// a seeded random jitter before passing it on, in each direction, keeping
// each direction's order (a chunk never goes before the one read ahead of
// it): the network a client far away sees. It runs on a thread of its own.
#pragma once

#include <cstdint>
#include <memory>

namespace harness {

struct ProxyFigures {
  int64_t chunks[2] = {0, 0};  // delivered; [0] client to server, [1] back
  int64_t bytes[2] = {0, 0};
  double minHeldMs[2] = {0, 0};  // the shortest time a chunk was held
  double maxHeldMs[2] = {0, 0};
  int64_t connections = 0;
};

class DelayProxy {
 public:
  // Forwards connections to 127.0.0.1:`target`; each chunk is held
  // delayMs + a jitter drawn from 0..jitterMs.
  DelayProxy(int target, uint32_t seed, int delayMs, int jitterMs);
  ~DelayProxy();
  DelayProxy(const DelayProxy&) = delete;
  DelayProxy& operator=(const DelayProxy&) = delete;
  int port() const;
  ProxyFigures figures() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace harness
