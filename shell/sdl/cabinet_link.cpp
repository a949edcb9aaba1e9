#include "shell/sdl/cabinet_link.h"

#include <utility>  // before Boost 1.74's asio, which uses std::exchange without it
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Bytes = std::vector<uint8_t>;

struct CabinetLink::Impl {
  std::string host;
  std::string port;
  std::string code;
  int32_t connectMs;
  std::function<void()> wake;

  asio::io_context io;
  tcp::resolver resolver{io};
  websocket::stream<beast::tcp_stream> ws{io};
  beast::flat_buffer buffer;
  asio::steady_timer lookupDeadline{io};
  std::thread thread;

  // The link's thread alone.
  std::deque<Bytes> outbox;
  bool writing = false;
  bool closing = false;
  bool open = false;

  // Shared with the main loop.
  mutable std::mutex mutex;
  std::condition_variable ended;
  bool threadDone = false;
  std::vector<Bytes> inbox;
  Status status = Status::Connecting;
  std::string error;

  std::string where() const { return host + ":" + port; }

  void setStatus(Status s, std::string why = {}) {
    {
      std::lock_guard lock(mutex);
      if (status == Status::Closed) return;
      status = s;
      if (error.empty()) error = std::move(why);
    }
    if (wake) wake();
  }

  // A failure of the connection: the first one says why.
  void fail(const std::string& what, beast::error_code ec) {
    open = false;
    lookupDeadline.cancel();
    const bool ours = closing;
    std::string why;
    if (!ours) {
      if (ec == beast::error::timeout)
        why = "no answer from " + where() + " within " + std::to_string(connectMs / 1000) + " s";
      else if (ec == websocket::error::closed || ec == asio::error::eof ||
               ec == asio::error::connection_reset)
        why = "the server closed the connection";
      else
        why = what + " " + where() + ": " + ec.message();
    }
    setStatus(Status::Closed, why);
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
  }

  void run(Bytes first) {
    outbox.push_back(std::move(first));
    beast::get_lowest_layer(ws).expires_after(std::chrono::milliseconds(connectMs));
    resolver.async_resolve(host, port, [this](beast::error_code ec, tcp::resolver::results_type found) {
      if (ec) return fail("cannot find", ec);
      beast::get_lowest_layer(ws).async_connect(
          found, [this](beast::error_code ec2, const tcp::endpoint&) {
            if (ec2) return fail("cannot reach", ec2);
            ws.async_handshake(where(), "/" + code, [this](beast::error_code ec3) {
              if (ec3) return fail("no cabinet connection at", ec3);
              // Open: the connect's deadline is over; the WebSocket's own
              // pings notice a server that went away.
              beast::get_lowest_layer(ws).expires_never();
              lookupDeadline.cancel();
              websocket::stream_base::timeout t{};
              t.handshake_timeout = std::chrono::seconds(5);
              t.idle_timeout = std::chrono::seconds(30);
              t.keep_alive_pings = true;
              ws.set_option(t);
              ws.binary(true);
              open = true;
              setStatus(Status::Open);
              read();
              writeNext();
            });
          });
    });
    // The lookup is not bounded by the stream's timer: a timer of its own.
    lookupDeadline.expires_after(std::chrono::milliseconds(connectMs));
    lookupDeadline.async_wait([this](beast::error_code ec) {
      if (!ec && !open) {
        resolver.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
        setStatus(Status::Closed,
                  "no answer from " + where() + " within " + std::to_string(connectMs / 1000) + " s");
      }
    });
    io.run();
    {
      std::lock_guard lock(mutex);
      threadDone = true;
      if (status != Status::Closed) status = Status::Closed;
    }
    ended.notify_all();
    if (wake) wake();
  }

  Status status_() const {
    std::lock_guard lock(mutex);
    return status;
  }

  void read() {
    ws.async_read(buffer, [this](beast::error_code ec, size_t) {
      if (ec) return fail("lost the connection to", ec);
      const auto data = buffer.cdata();
      const auto* bytes = static_cast<const uint8_t*>(data.data());
      {
        std::lock_guard lock(mutex);
        inbox.emplace_back(bytes, bytes + data.size());
      }
      buffer.consume(buffer.size());
      if (wake) wake();
      read();
    });
  }

  void writeNext() {
    if (!open || writing) return;
    if (outbox.empty()) {
      if (closing) closeNow();
      return;
    }
    writing = true;
    ws.async_write(asio::buffer(outbox.front()), [this](beast::error_code ec, size_t) {
      writing = false;
      if (ec) return fail("lost the connection to", ec);
      outbox.pop_front();
      writeNext();
    });
  }

  void closeNow() {
    open = false;
    ws.async_close(websocket::close_code::normal, [this](beast::error_code) {
      beast::error_code ignored;
      beast::get_lowest_layer(ws).socket().close(ignored);
      setStatus(Status::Closed);
    });
  }
};

CabinetLink::CabinetLink(std::string host, std::string port, std::string code, int32_t connectMs,
                         std::function<void()> wake)
    : impl_(std::make_unique<Impl>()) {
  impl_->host = std::move(host);
  impl_->port = std::move(port);
  impl_->code = std::move(code);
  impl_->connectMs = connectMs;
  impl_->wake = std::move(wake);
}

CabinetLink::~CabinetLink() { close(kCloseMs); }

void CabinetLink::start(std::vector<uint8_t> first) {
  Impl* impl = impl_.get();
  impl->thread = std::thread([impl, first = std::move(first)]() mutable { impl->run(std::move(first)); });
}

void CabinetLink::send(std::vector<std::vector<uint8_t>> messages) {
  if (messages.empty() || !impl_->thread.joinable()) return;
  Impl* impl = impl_.get();
  asio::post(impl->io, [impl, messages = std::move(messages)]() mutable {
    for (Bytes& m : messages) impl->outbox.push_back(std::move(m));
    impl->writeNext();
  });
}

std::vector<std::vector<uint8_t>> CabinetLink::take() {
  std::lock_guard lock(impl_->mutex);
  return std::exchange(impl_->inbox, {});
}

CabinetLink::Status CabinetLink::status() const { return impl_->status_(); }

std::string CabinetLink::error() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->error;
}

void CabinetLink::close(int32_t ms) {
  Impl* impl = impl_.get();
  if (!impl->thread.joinable()) return;
  asio::post(impl->io, [impl] {
    impl->closing = true;
    if (impl->open) {
      impl->writeNext();  // what is queued first, then the close
    } else {
      impl->resolver.cancel();
      impl->lookupDeadline.cancel();
      beast::error_code ignored;
      beast::get_lowest_layer(impl->ws).socket().close(ignored);
      impl->io.stop();
    }
  });
  {
    std::unique_lock lock(impl->mutex);
    impl->ended.wait_for(lock, std::chrono::milliseconds(ms), [impl] { return impl->threadDone; });
  }
  impl->io.stop();  // a server that never answers the close is not waited for
  impl->thread.join();
}
