// The Linux program's connection to a shared cabinet's server: a WebSocket
// client on a thread of its own. The main loop hands it the messages to send
// and takes the binary messages that came, both through a queue under a
// mutex; the link calls `wake` (on its own thread) whenever it has something
// new, so a loop that sleeps on its events can be woken.
//
// Connecting (the name looked up, the TCP connection and the WebSocket
// handshake together) must finish within the time given, or the link closes
// with a message saying so.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CabinetLink {
 public:
  enum class Status : uint8_t { Connecting, Open, Closed };

  CabinetLink(std::string host, std::string port, std::string code, int32_t connectMs,
              std::function<void()> wake);
  ~CabinetLink();  // close(kCloseMs) if still running
  CabinetLink(const CabinetLink&) = delete;
  CabinetLink& operator=(const CabinetLink&) = delete;

  // Starts connecting; `first` goes out as soon as the socket is open.
  void start(std::vector<uint8_t> first);
  // Queues messages, sent in this order after everything queued before.
  void send(std::vector<std::vector<uint8_t>> messages);
  // The messages that came since the last call, oldest first.
  std::vector<std::vector<uint8_t>> take();

  Status status() const;
  // Why the link closed ("cannot reach HOST:PORT: Connection refused"); empty
  // while it runs, or when this side closed it.
  std::string error() const;

  // Sends what is queued, closes the socket and waits for the link's thread,
  // at most `ms` milliseconds in all.
  void close(int32_t ms);

  static constexpr int32_t kCloseMs = 1000;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
