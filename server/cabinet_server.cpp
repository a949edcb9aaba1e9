/*
 * Runs a set of cabinets, each on its own timer, and serves them to WebSocket clients; plain HTTP
 * requests may fetch files from a web folder. Client messages pass from Session to Server, which
 * queues inputs on a Host; its tick applies them, steps the cabinet and sends the same inputs to
 * the clients, which began from the state in Welcome. Work for the medal store goes to the
 * StoreWorker, and results are posted back to the one io_context, whose single thread changes
 * sessions and hosts. serveCabinets loads the cabinets, adds them, listens, and commits them when
 * a signal comes.
 */
#include "server/cabinet_server.h"

#include <algorithm>
#include <array>
#include <utility>  // before Boost 1.74's asio, which uses std::exchange without it
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cabinet/cabinet.h"
#include "cabinet/cabinet_snapshot.h"
#include "files/read_file.h"
#include "files/whole_file.h"
#include "server/protocol/cabinet_protocol.h"
#include "server/record_writer.h"
#include "server/store_worker.h"
#include "server/web_files.h"
#include "store/open_store.h"
#include "store/os_random.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

namespace {

// Goes to stderr, because stdout carries the lines that listen and printFigures print.
void logLine(const std::string& line) { std::fprintf(stderr, "zelvora-cabinet: %s\n", line.c_str()); }

// One encoded message can sit in the send queues of many clients at once. The bytes are const and
// counted, so a tick is encoded once and freed when the last queue lets go of it.
Bytes share(std::vector<uint8_t> bytes) {
  return std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

// Changes ASCII letters only, whatever the locale, which is enough to compare origins and host
// names.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

class Session;
class Server;

// Figures of one cabinet's ticks, printed when the server stops.
struct TickFigures {
  int64_t ticks = 0;
  double workMaxMs = 0;   // the longest tick's work
  double workSumMs = 0;
  double lateMaxMs = 0;   // how far after its time a tick started, at most
  int64_t lateOver20 = 0; // ticks that ended more than 20 ms after their time
  int64_t bytesToClients = 0;
  int64_t clientTicks = 0;  // ticks times the clients sent them
  int64_t mismatches = 0;
  int64_t keysDropped = 0;
};

// The connection side of a station; its player and medals live in the Cabinet. A station may be
// seated without a holder, and that is the state in which the grace of tick runs.
struct StationSlot {
  // Not owned. dropSession clears it when the connection goes, so it does not outlive the Session.
  Session* holder = nullptr;  // the connection that acts for the station
  int64_t orphanSince = 0;    // tick the holder went away
  // Set before the store is asked for the seat, so that a second join cannot pick the same station
  // meanwhile. It is cleared when the store refuses, or when tick has handled the Seat input.
  bool reserved = false;      // a seat being taken in the store
  bool leaveQueued = false;   // a Leave waits for the next tick
  int32_t keysQueued = 0;     // keys waiting for the next tick
};

// One running cabinet with what the server needs around it. Timer and store callbacks keep a
// reference to the Host, so it must stay at one address; the Server holds it through a unique_ptr
// for that.
struct Host {
  std::string code;
  std::unique_ptr<Cabinet> cabinet = std::make_unique<Cabinet>();
  std::unique_ptr<TickOutput> out = std::make_unique<TickOutput>();
  std::unique_ptr<asio::steady_timer> timer;
  Clock::time_point next;
  // Inputs for the next tick, in the order they are to be applied. Clients receive them in this
  // same order.
  std::vector<CabinetInput> pending;
  std::array<StationSlot, kCabinetStations> slots{};
  std::vector<std::shared_ptr<Session>> clients;
  std::vector<StationMedals> left;  // stations that left since the last commit
  bool seatChanged = false;
  int64_t lastCommitTick = 0;
  bool committing = false;    // a commit is with the store
  bool commitWanted = false;  // a commit point came while one was with the store
  std::deque<std::pair<int64_t, uint64_t>> hashes;  // recent checks, oldest first
  RecordWriter record;
  TickFigures figures;
  int64_t ran = 0;  // ticks run by this process
};

// The handlers of pending reads, writes and timers keep a Session alive through shared_from_this,
// and Host::clients does so once it has joined. After close those operations end, their handlers
// are released and the Session is destroyed with them.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Server& server, tcp::socket socket);
  void start();
  void send(const Bytes& bytes);
  void close(const std::string& why);
  // Sends a Refused message, then closes.
  void refuse(proto::RefuseReason reason, const std::string& text);
  bool closed() const { return closed_; }

  // Null until a join succeeds and again after dropSession, so a non-null host means the session
  // is in that host's client list.
  Host* host = nullptr;
  int32_t station = -1;  // the station it holds, -1 for none
  int32_t messagesThisTick = 0;
  int64_t lastSnapshotTick = -1;  // one snapshot per hash check at most
  uint64_t id = 0;

 private:
  void readRequest();
  void accept();
  void serveFile();
  template <class Response>
  void respond(std::shared_ptr<Response> response);
  void read();
  void write();
  void onMessage();

  Server& server_;
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  asio::steady_timer joinTimer_;
  // The front is the message being written and stays here until its write ends, so an empty queue
  // also means that no write is under way.
  std::deque<Bytes> queue_;
  size_t queuedBytes_ = 0;
  bool writing_ = false;
  // Also set by refuse while the refusal is still being sent, so a closed session may have an open
  // socket for a moment.
  bool closed_ = false;
  bool joining_ = false;  // a join waits for the store
};

class Server {
 public:
  Server(const ServerSettings& given, asio::io_context& context, StoreWorker& worker)
      : settings(given), io(context), store(worker), acceptor_(context) {}

  bool listen(std::string& error);
  void addHost(std::unique_ptr<Host> host);
  void join(const std::shared_ptr<Session>& session, const proto::Join& join);
  void onClientMessage(Session& session, const proto::Message& m);
  void dropSession(Session& session);
  bool originAllowed(const http::request<http::empty_body>& request) const;
  void stop();
  void printFigures() const;

  const ServerSettings& settings;
  asio::io_context& io;
  StoreWorker& store;
  int32_t sessions = 0;
  uint64_t nextSessionId = 1;
  bool stopping = false;
  std::string webRoot;  // the web build's folder, canonical; empty: none served
  // The last commit failed: new seats wait until one goes through.
  bool storeFailing = false;

 private:
  void acceptNext();
  void schedule(Host& host);
  void tick(Host& host);
  void refusedSeat(Host& host, const CabinetInput& seat);
  void commit(Host& host, bool force = false);
  bool refuseSeatWhileStoreFails(Session& session, const Host& host);
  void seat(const std::shared_ptr<Session>& session, Host& host, PlayerId player,
            const std::string& token);
  void welcome(Session& session, Host& host, uint64_t player, const std::string& token);

  tcp::acceptor acceptor_;
  std::map<std::string, std::unique_ptr<Host>> hosts_;
};

// ---- Session ----------------------------------------------------------

Session::Session(Server& server, tcp::socket socket)
    : server_(server), ws_(std::move(socket)), joinTimer_(server.io) {}

// The timer bounds the time from the connection to a completed join, the handshake included. It is
// not cancelled by a join: its handler finds host set and does nothing.
void Session::start() {
  joinTimer_.expires_after(std::chrono::milliseconds(server_.settings.joinTimeoutMs));
  joinTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (!ec && !self->host) self->close("did not join in time");
  });
  readRequest();
}

// Reads the HTTP request itself instead of leaving it to the WebSocket stream, so that accept can
// look at the headers and choose between upgrade, file and refusal. The parser is made anew
// because its limits must be set before it reads: 8192 bytes of header and no body.
void Session::readRequest() {
  parser_.emplace();
  parser_->header_limit(8192);
  parser_->body_limit(0);
  http::async_read(ws_.next_layer(), buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code ec, size_t) {
                     if (ec) return self->close("no handshake");
                     self->accept();
                   });
}

// Without a web folder, a plain request gets the same 403 as an upgrade from a foreign origin.
// With one, plain requests go to serveFile and are not checked for origin.
void Session::accept() {
  const auto& request = parser_->get();
  if (!websocket::is_upgrade(request) && !server_.webRoot.empty()) return serveFile();
  if (!websocket::is_upgrade(request) || !server_.originAllowed(request)) {
    auto response = std::make_shared<http::response<http::string_body>>(
        http::status::forbidden, request.version());
    response->set(http::field::content_type, "text/plain");
    response->body() = "refused\n";
    response->prepare_payload();
    // async_write only refers to the response, so the handler holds the pointer until the write is
    // done.
    http::async_write(ws_.next_layer(), *response,
                      [self = shared_from_this(), response](beast::error_code, size_t) {
                        self->close("refused the handshake (not a WebSocket, or its origin)");
                      });
    return;
  }
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  ws_.read_message_max(server_.settings.maxMessageBytes);
  ws_.binary(true);
  // The request has been read from the socket already, so it is handed over here; the stream would
  // otherwise wait for a second one. The buffer still belongs to the HTTP read and is emptied
  // before messages use it.
  ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
    if (ec) return self->close("handshake failed");
    self->buffer_.clear();
    self->read();
  });
}

// A plain HTTP request for one of the web build's files: the answer, then
// the connection closes. The whole answer has its own time bound.
void Session::serveFile() {
  const auto& request = parser_->get();
  // The join timer would close the connection in the middle of a long download, as no host is ever
  // set on this path. The stream's own deadline takes its place and covers the whole write.
  joinTimer_.cancel();
  ws_.next_layer().expires_after(std::chrono::milliseconds(server_.settings.webTimeoutMs));
  const unsigned version = request.version();
  auto text = [&](http::status status, const char* body) {
    auto response = std::make_shared<http::response<http::string_body>>(status, version);
    response->set(http::field::content_type, "text/plain; charset=utf-8");
    if (status == http::status::method_not_allowed) response->set(http::field::allow, "GET, HEAD");
    response->body() = body;
    response->keep_alive(false);
    response->prepare_payload();
    respond(response);
  };
  const bool head = request.method() == http::verb::head;
  if (!head && request.method() != http::verb::get)
    return text(http::status::method_not_allowed, "method not allowed\n");
  WebFile found;
  beast::file file;
  beast::error_code ec;
  // A name that findWebFile rejects, a file that does not open and a size that cannot be read all
  // end in the same 404.
  if (findWebFile(server_.webRoot,
                  std::string_view(request.target().data(), request.target().size()), found))
    file.open(found.path.c_str(), beast::file_mode::scan, ec);
  const uint64_t size = file.is_open() ? file.size(ec) : 0;
  if (!file.is_open() || ec) return text(http::status::not_found, "not found\n");
  auto headers = [&](auto& response) {
    response.set(http::field::content_type, found.type);
    response.set(http::field::cache_control, "no-cache");
    response.set("X-Content-Type-Options", "nosniff");
    response.keep_alive(false);
  };
  // HEAD answers with the length a GET would have, but sends no bytes of the file.
  if (head) {
    auto response = std::make_shared<http::response<http::empty_body>>(http::status::ok, version);
    headers(*response);
    response->content_length(size);
    return respond(response);
  }
  auto response = std::make_shared<http::response<http::file_body>>(http::status::ok, version);
  headers(*response);
  response->body().reset(std::move(file), ec);
  if (ec) return text(http::status::not_found, "not found\n");
  response->prepare_payload();
  respond(response);
}

// A template because the text, header-only and file answers have different body types. The handler
// owns the response during the write and then closes with an empty reason, which logs nothing.
template <class Response>
void Session::respond(std::shared_ptr<Response> response) {
  http::async_write(ws_.next_layer(), *response,
                    [self = shared_from_this(), response](beast::error_code, size_t) {
                      self->close("");
                    });
}

// Only one read is under way at a time: the next starts after onMessage has finished with the
// buffer. A session closed by its own message starts no further read, which lets it be destroyed.
void Session::read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
    if (ec) return self->close(ec == websocket::error::message_too_big ? "sent a message too large"
                                                                       : "went away");
    self->onMessage();
    if (!self->closed_) {
      self->buffer_.clear();
      self->read();
    }
  });
}

void Session::onMessage() {
  if (!ws_.got_binary()) return close("sent a text message");
  // tick sets the count back to zero for the clients of its host. With a limit of 5, the sixth
  // message between two ticks closes the connection. Before the join is complete there is no
  // reset, so the limit then holds for the whole wait.
  if (++messagesThisTick > server_.settings.messagesPerTick) return close("sent too many messages");
  const auto data = buffer_.cdata();
  proto::Message m;
  std::string error;
  if (!proto::decode(static_cast<const uint8_t*>(data.data()), data.size(), m, error) ||
      !proto::fromClient(m.kind))
    return refuse(proto::RefuseReason::BadMessage, error.empty() ? "not a client message" : error);
  if (m.kind == proto::Kind::Join) {
    // joining_ is not cleared again, so a connection gets one join. A client whose join was
    // refused must connect anew.
    if (host || joining_) return refuse(proto::RefuseReason::BadMessage, "joined already");
    joining_ = true;
    return server_.join(shared_from_this(), m.join);
  }
  if (!host) return refuse(proto::RefuseReason::BadMessage, "not joined");
  server_.onClientMessage(*this, m);
}

// Order matters here. The message is queued first, since send does nothing once closed_ is set.
// Then closed_ is set directly rather than through close, which would shut the socket before the
// refusal is out.
void Session::refuse(proto::RefuseReason reason, const std::string& text) {
  if (closed_) return;
  send(share(proto::encode(proto::Refused{reason, text})));
  if (closed_) return;  // the send found the queue full and closed
  // Stop reading and close once the refusal is out.
  closed_ = true;
  // Called here because the later close finds closed_ already set and skips it; the session must
  // be dropped exactly once.
  server_.dropSession(*this);
  joinTimer_.cancel();
  // While a write is under way, its handler closes the socket when the queue is empty.
  if (!writing_) close(text);
  logLine("client " + std::to_string(id) + " refused: " + text);
}

// Queues a message and starts a write if none is running. With a bound of 1000 bytes, a 5000-byte
// snapshot passes on an empty queue, while 500 bytes behind 600 queued ones close the client.
// Callers must expect the session to be closed, and dropped from its host, when this returns.
void Session::send(const Bytes& bytes) {
  if (closed_) return;
  // One message always fits an empty queue (a snapshot may be larger than
  // the bound); behind others, nothing may take the queue past it.
  if (!queue_.empty() && queuedBytes_ + bytes->size() > server_.settings.sendQueueBytes)
    return close("too slow to read (send queue full)");
  queue_.push_back(bytes);
  queuedBytes_ += bytes->size();
  if (!writing_) write();
}

// Writes the front message and goes on until the queue is empty, so that writes on the stream do
// not overlap. The buffer points into the front element, which is removed only by the handler.
void Session::write() {
  writing_ = true;
  ws_.async_write(asio::buffer(*queue_.front()),
                  [self = shared_from_this()](beast::error_code ec, size_t) {
                    self->writing_ = false;
                    if (ec) {
                      self->queue_.clear();
                      self->queuedBytes_ = 0;
                      return self->close("went away");
                    }
                    self->queuedBytes_ -= self->queue_.front()->size();
                    self->queue_.pop_front();
                    if (!self->queue_.empty()) return self->write();
                    // The last message of a refused client has gone out, so the socket can be
                    // closed now.
                    if (self->closed_) self->close("");
                  });
}

// May be called repeatedly: the log line and dropSession happen the first time only, the socket is
// closed each time. Closing the socket makes the pending operations finish with errors, which
// releases the pointers their handlers hold.
void Session::close(const std::string& why) {
  const bool first = !closed_;
  closed_ = true;
  if (first) {
    if (!why.empty()) logLine("client " + std::to_string(id) + " closed: " + why);
    server_.dropSession(*this);
  }
  joinTimer_.cancel();
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
  beast::get_lowest_layer(ws_).socket().close(ignored);
  // A write under way still reads the front of the queue; its handler
  // empties the queue.
  if (!writing_) {
    queue_.clear();
    queuedBytes_ = 0;
  }
}

// ---- Server -----------------------------------------------------------

bool Server::listen(std::string& error) {
  // Each step runs only if those before it left ec clear, so the error reported at the end is the
  // first one. Call this after addHost, since it prints the codes of the hosts.
  beast::error_code ec;
  const auto address = asio::ip::make_address(settings.listen, ec);
  if (ec) {
    error = "--listen " + settings.listen + ": not an IP address";
    return false;
  }
  const tcp::endpoint endpoint(address, settings.port);
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = settings.listen + ":" + std::to_string(settings.port) + ": " + ec.message();
    return false;
  }
  // The port is read back from the socket, so a setting of 0 prints the port the system chose.
  std::printf("listening %s %u\n", settings.listen.c_str(),
              static_cast<unsigned>(acceptor_.local_endpoint().port()));
  for (const auto& [code, host] : hosts_) std::printf("cabinet %s\n", code.c_str());
  std::fflush(stdout);
  acceptNext();
  return true;
}

// Keeps one accept pending. A failed accept is followed by another try, except while stopping,
// when closing the acceptor is what ended it.
void Server::acceptNext() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec) {
      if (!stopping) acceptNext();
      return;
    }
    // Sessions count from here until dropSession, joined or not. A connection over the limit is
    // closed without an answer and gets no Session, so it does not touch the count.
    if (sessions >= settings.maxClients) {
      beast::error_code ignored;
      socket.close(ignored);
    } else {
      ++sessions;
      if (settings.socketBuffer > 0) {
        beast::error_code ignored;
        socket.set_option(asio::socket_base::send_buffer_size(settings.socketBuffer), ignored);
      }
      auto session = std::make_shared<Session>(*this, std::move(socket));
      session->id = nextSessionId++;
      session->start();
    }
    acceptNext();
  });
}

bool Server::originAllowed(const http::request<http::empty_body>& request) const {
  const auto found = request.find(http::field::origin);
  if (found == request.end()) return true;  // not a browser: nothing to check
  const std::string origin = lower(std::string(found->value()));
  if (settings.origins.empty()) {
    // The page the server's own host serves: the origin names the Host the
    // request was sent to.
    const std::string hostHeader = lower(std::string(request[http::field::host]));
    return !hostHeader.empty() &&
           (origin == "http://" + hostHeader || origin == "https://" + hostHeader);
  }
  for (const std::string& allowed : settings.origins) {
    if (allowed == "*" || lower(allowed) == origin) return true;
  }
  return false;
}

// Takes ownership of a cabinet that is loaded or started and sets its first tick. The reference h
// stays valid after the move into the map, since only the pointer moves.
void Server::addHost(std::unique_ptr<Host> host) {
  Host& h = *host;
  h.timer = std::make_unique<asio::steady_timer>(io);
  h.lastCommitTick = h.cabinet->tick;
  h.out->frame.drawing = false;
  // No client is connected yet, so stations seated in a loaded cabinet get the full grace, counted
  // from now, for their players to return.
  for (int32_t s = 0; s < kCabinetStations; ++s) h.slots[s].orphanSince = h.cabinet->tick;
  // The cabinets' ticks are spread over the tick's length, so that many
  // cabinets do not all fall due at the same moment and wait for each other.
  const int64_t phase = static_cast<int64_t>(hosts_.size() % 16) * settings.tickMs / 16;
  hosts_[h.code] = std::move(host);
  // The phase comes from the number of hosts before this one was added. With ticks of 32 ms, the
  // fourth cabinet gets 3 * 32 / 16 = 6 ms, and the seventeenth gets 0 again.
  h.next = Clock::now() + std::chrono::milliseconds(settings.tickMs + phase);
  schedule(h);
}

// A cancelled timer reports an error. The stopping check is for a handler that was already waiting
// to run when stop cancelled the timer.
void Server::schedule(Host& host) {
  host.timer->expires_at(host.next);
  host.timer->async_wait([this, &host](beast::error_code ec) {
    if (!ec && !stopping) tick(host);
  });
}

// Runs one tick: apply the queued inputs, step the cabinet, queue what the next tick needs, send
// the inputs to the clients, commit if due, then set the next timer. The message carries the tick
// number from before the step, while hashes carry the one after it.
void Server::tick(Host& host) {
  const auto began = Clock::now();
  Cabinet& cabinet = *host.cabinet;
  const int64_t at = cabinet.tick;
  proto::Tick message{at, std::move(host.pending)};
  host.pending.clear();
  for (const CabinetInput& in : message.inputs) {
    // A Leave names no player: the station says who leaves.
    const uint64_t player = cabinet.stations[in.station].player;
    // The player is read before this call, because a Leave that is applied may empty the station.
    // Inputs that are not applied stay in the message and the record, so both hold the same list
    // the cabinet was given.
    const InputResult result = applyInput(cabinet, in, *host.out);
    if (in.kind == CabinetInputKind::Leave) host.slots[in.station].leaveQueued = false;
    if (in.kind == CabinetInputKind::Seat) host.slots[in.station].reserved = false;
    if (result.outcome != InputOutcome::Applied) {
      if (in.kind == CabinetInputKind::Seat) refusedSeat(host, in);
      continue;
    }
    if (in.kind == CabinetInputKind::Leave) {
      host.left.push_back({in.station, static_cast<PlayerId>(player), result.medals});
      host.seatChanged = true;
    } else if (in.kind == CabinetInputKind::Seat) {
      host.seatChanged = true;
    }
  }
  host.record.inputs(at, message.inputs);
  stepCabinet(cabinet, *host.out);
  // The service medals the stations' clocks gave come first at the next tick.
  const std::vector<CabinetInput> refills = dueRefills(cabinet);
  // pending was emptied above, and clients' inputs can arrive only after this tick returns, so
  // they line up behind the refills.
  host.pending.insert(host.pending.begin(), refills.begin(), refills.end());
  for (StationSlot& slot : host.slots) slot.keysQueued = 0;
  if (cabinet.tick % proto::kHashEvery == 0) {
    const uint64_t hash = cabinetHash(cabinet);
    // Kept so that onClientMessage can check a client that runs behind. A hash for a tick that has
    // left this window is not compared.
    host.hashes.emplace_back(cabinet.tick, hash);
    while (host.hashes.size() > static_cast<size_t>(settings.hashWindow)) host.hashes.pop_front();
    host.record.hash(cabinet.tick, hash);
  }
  // A station whose client went away leaves after the grace.
  for (int32_t s = 0; s < kCabinetStations; ++s) {
    // With a grace of 100 ticks and a holder lost at tick 500, the Leave is queued once the
    // cabinet stands at 600 and is applied by the tick after. leaveQueued keeps it from being
    // queued again.
    StationSlot& slot = host.slots[s];
    if (cabinet.stations[s].seated && !slot.holder && !slot.leaveQueued && !slot.reserved &&
        cabinet.tick - slot.orphanSince >= settings.seatGraceTicks) {
      host.pending.push_back({CabinetInputKind::Leave, s, 0, 0, Chute{}});
      slot.leaveQueued = true;
    }
  }
  // Encoded once for all clients. The inputs are still as they were applied, as nothing above
  // changes the list.
  const Bytes bytes = share(proto::encode(message));
  const auto clients = host.clients;  // a send may close a client
  for (const auto& client : clients) {
    client->messagesThisTick = 0;
    client->send(bytes);
  }
  host.figures.bytesToClients += static_cast<int64_t>(bytes->size() * clients.size());
  host.figures.clientTicks += static_cast<int64_t>(clients.size());
  // A change of seats is committed in the same tick, so the store learns soon who holds which
  // medals; otherwise a commit comes every commitTicks.
  if (host.seatChanged || cabinet.tick - host.lastCommitTick >= settings.commitTicks) commit(host);
  if (host.record.bytes() > settings.recordBytes) {
    // A record is read whole: past the bound, the game goes on in a new one.
    host.record.end(cabinet.tick);
    std::string error;
    if (!host.record.open(settings.state + "/records", host.code, cabinet, error))
      logLine("cabinet " + host.code + ": " + error);
  }

  const auto ended = Clock::now();
  // If a tick was due at 100 ms, began at 103 and ended at 121.5, then work is 18.5, late is 3 and
  // endLate is 21.5, which counts in lateOver20.
  const double work = std::chrono::duration<double, std::milli>(ended - began).count();
  const double late = std::chrono::duration<double, std::milli>(began - host.next).count();
  const double endLate = std::chrono::duration<double, std::milli>(ended - host.next).count();
  TickFigures& f = host.figures;
  if (++host.ran <= settings.figuresSkipTicks) {
    // Not counted: the first ticks, while the clients of a benchmark join.
  } else {
    ++f.ticks;
    f.workSumMs += work;
    f.workMaxMs = std::max(f.workMaxMs, work);
    f.lateMaxMs = std::max(f.lateMaxMs, late);
    if (endLate > 20.0) ++f.lateOver20;
  }
  // The next tick is due a tick after this one was: no drift. A server that
  // fell far behind (a stopped process) starts again from now instead of
  // running the missed ticks at once.
  host.next += std::chrono::milliseconds(settings.tickMs);
  // With ticks of 20 ms, a tick due at 1000 that ends at 1200 leaves next at 1020, and the missed
  // ticks are caught up back to back. One that ends at 1230 is 210 ms past next, over the limit of
  // 200, so next becomes 1230.
  if (ended - host.next > std::chrono::milliseconds(10 * settings.tickMs)) host.next = ended;
  schedule(host);
}

// The cabinet took no seat: the medals the store moved into it go back to
// the player's balance with this tick's commit, and the connection that was
// to sit there watches from now on.
void Server::refusedSeat(Host& host, const CabinetInput& seat) {
  StationSlot& slot = host.slots[seat.station];
  if (host.cabinet->stations[seat.station].seated) {
    // Not the store's seat (it keeps one player a station): nothing to give back.
    logLine("cabinet " + host.code + ": a seat refused at station " +
            std::to_string(seat.station) + ", which another player holds");
    return;
  }
  logLine("cabinet " + host.code + ": a seat refused at station " + std::to_string(seat.station) +
          " (the machine's credits would pass their cap); its " + std::to_string(seat.medals) +
          " medals go back to player " + std::to_string(seat.player));
  host.left.push_back({seat.station, static_cast<PlayerId>(seat.player), seat.medals});
  host.seatChanged = true;
  // The connection stays in host.clients and keeps receiving ticks. Only its claim on the station
  // goes, on both sides, so that the holds check in onClientMessage fails from now on.
  if (slot.holder) {
    slot.holder->station = -1;
    slot.holder = nullptr;
  }
}

// Hands the store one picture of the cabinet: the snapshot, the seated stations and the departures
// are gathered here without a tick in between, so they agree. force skips the wait for a running
// commit; stop uses it because no later commit would come.
void Server::commit(Host& host, bool force) {
  if (host.committing && !force) {
    // One commit of a cabinet at a time: the next one names what this one
    // could not (the stations that left, should this one fail).
    host.commitWanted = true;
    return;
  }
  const Cabinet& cabinet = *host.cabinet;
  CabinetCommit c;
  c.snapshot = encodeCabinet(cabinet);
  for (int32_t s = 0; s < kCabinetStations; ++s) {
    const Station& station = cabinet.stations[s];
    if (station.seated)
      c.seated.push_back({s, static_cast<PlayerId>(station.player), station.medals});
  }
  c.left = std::move(host.left);
  host.left.clear();
  host.seatChanged = false;
  host.commitWanted = false;
  host.committing = true;
  host.lastCommitTick = cabinet.tick;
  // The record is flushed before the commit is handed to the store.
  host.record.flush();
  store.run([this, &host, c = std::move(c), code = host.code, at = cabinet.tick](MedalStore& medals) {
    const StoreStatus status = medals.commit(code, c);
    // The result goes back to the io_context, since host and storeFailing belong to its thread.
    // The departures are copied only on failure, when they must be put back.
    asio::post(io, [this, &host, status, at, left = status.ok() ? std::vector<StationMedals>{}
                                                                 : c.left]() {
      host.committing = false;
      if (status.ok()) {
        if (storeFailing) {
          storeFailing = false;
          logLine("cabinet " + host.code + ": committed tick " + std::to_string(at) +
                  ": the medal store works again; new seats are open");
        }
      } else {
        // Nothing was written: the cabinet plays on, the stations that left
        // come with the next try, at the next commit point.
        if (!storeFailing)
          logLine("the medal store failed: new seats are refused until a commit goes through");
        storeFailing = true;
        logLine("cabinet " + host.code + ": commit of tick " + std::to_string(at) +
                " failed: " + status.message + "; retried at the next commit point");
        // They go in front, because stations that left while this commit was running are already
        // in the list and came later.
        host.left.insert(host.left.begin(), left.begin(), left.end());
      }
      // A commit point that came during this commit is made up for at once, with the cabinet as it
      // is now.
      if (host.commitWanted && !stopping) commit(host);
    });
  });
}

// True means that the session has been refused and the caller must return. Watchers, and players
// who come back to a station they hold, do not pass through this check and can still join.
bool Server::refuseSeatWhileStoreFails(Session& session, const Host& host) {
  if (!storeFailing) return false;
  logLine("cabinet " + host.code + ": a new seat refused: the medal store is failing");
  session.refuse(proto::RefuseReason::Busy, "the medal store is failing; try again later");
  return true;
}

// Undoes what a session holds in the server. close and refuse see to it that it runs once a
// session, which keeps the count right. The pointer in clients is erased here, so the caller needs
// another one to keep the session alive.
void Server::dropSession(Session& session) {
  --sessions;
  Host* host = session.host;
  if (!host) return;
  // The slot is touched only if it still names this session; after a Leave it may belong to
  // someone else.
  if (session.station >= 0 && host->slots[session.station].holder == &session) {
    host->slots[session.station].holder = nullptr;
    host->slots[session.station].orphanSince = host->cabinet->tick;
  }
  std::erase_if(host->clients, [&](const auto& c) { return c.get() == &session; });
  session.host = nullptr;
  session.station = -1;
}

void Server::join(const std::shared_ptr<Session>& session, const proto::Join& join) {
  const auto found = hosts_.find(join.code);
  if (found == hosts_.end() || stopping) {
    return session->refuse(proto::RefuseReason::UnknownCabinet, "no cabinet has that code");
  }
  Host& host = *found->second;
  if (join.role == proto::Role::Watcher) {
    session->host = &host;
    host.clients.push_back(session);
    return welcome(*session, host, 0, "");
  }
  // A join without a token would create a player in the store, so it is turned away before that. A
  // join with a token goes on, as the player may still hold a station; seat checks again before it
  // takes a new one.
  if (join.token.empty() && refuseSeatWhileStoreFails(*session, host)) return;
  // The store's job does not keep the connection alive. If the client is gone when the result
  // comes back, the join ends there.
  std::weak_ptr<Session> weak = session;
  store.run([this, weak, &host, token = join.token](MedalStore& medals) {
    PlayerRecord record;
    NewPlayer created;
    StoreStatus status = token.empty() ? medals.createPlayer(created)
                                       : medals.findPlayer(token, record);
    // A new player is not looked up again. Its token travels on as fresh, which stays empty for a
    // player who sent a token, so Welcome brings a token only to those who need to learn it.
    if (token.empty() && status.ok()) record = {created.id, kNewPlayerMedals, std::nullopt};
    asio::post(io, [this, weak, &host, status, record, fresh = created.token]() {
      const auto client = weak.lock();
      if (!client || client->closed()) return;
      auto refuse = [&](proto::RefuseReason reason, const std::string& text) {
        client->refuse(reason, text);
      };
      if (status.outcome == StoreOutcome::NotFound)
        return refuse(proto::RefuseReason::UnknownToken, "no player has that token");
      if (!status.ok()) return refuse(proto::RefuseReason::Busy, "the medal store failed");
      seat(client, host, record.id, fresh);
    });
  });
}

void Server::seat(const std::shared_ptr<Session>& session, Host& host, PlayerId player,
                  const std::string& token) {
  Cabinet& cabinet = *host.cabinet;
  const uint64_t id = static_cast<uint64_t>(player);
  // Back at a station the player still holds here: take it over.
  for (int32_t s = 0; s < kCabinetStations; ++s) {
    StationSlot& slot = host.slots[s];
    if (!cabinet.stations[s].seated || cabinet.stations[s].player != id) continue;
    if (slot.leaveQueued) {
      // The player came back before the tick that would have applied the Leave. Taking it out of
      // pending keeps the seat, and no client ever sees it.
      std::erase_if(host.pending, [&](const CabinetInput& in) {
        return in.kind == CabinetInputKind::Leave && in.station == s;
      });
      slot.leaveQueued = false;
    }
    // This has to come before the new holder is set: close runs dropSession, which clears holder
    // and starts the grace. A connection that left the slot already is not here to be closed.
    if (slot.holder) slot.holder->close("replaced by the player's new connection");
    slot.holder = session.get();
    session->host = &host;
    session->station = s;
    host.clients.push_back(session);
    return welcome(*session, host, id, token);
  }
  // Takes the lowest station that is neither seated nor reserved. Without the reserved check, two
  // joins waiting for the store could get the same one.
  int32_t free = -1;
  for (int32_t s = 0; s < kCabinetStations && free < 0; ++s) {
    if (!cabinet.stations[s].seated && !host.slots[s].reserved) free = s;
  }
  if (free < 0) {
    return session->refuse(proto::RefuseReason::CabinetFull, "every station is taken");
  }
  if (refuseSeatWhileStoreFails(*session, host)) return;
  host.slots[free].reserved = true;
  std::weak_ptr<Session> weak = session;
  store.run([this, weak, &host, player, free, token](MedalStore& medals) {
    int64_t moved = 0;
    const StoreStatus status = medals.takeSeat(player, host.code, free, moved);
    asio::post(io, [this, weak, &host, player, free, token, status, moved]() {
      const auto client = weak.lock();
      StationSlot& slot = host.slots[free];
      // Nothing was moved into the seat, so freeing the station is all there is to undo, even if
      // the client has gone.
      if (!status.ok()) {
        slot.reserved = false;
        if (client && !client->closed()) {
          client->refuse(proto::RefuseReason::Busy, status.outcome == StoreOutcome::Failed
                                                        ? "the medal store failed"
                                                        : "the player is seated elsewhere");
        }
        return;
      }
      if (moved > kMaxCredits) {
        // More than one station may hold: the seat goes back to the balance
        // whole with the next commit.
        slot.reserved = false;
        // The store has already moved these medals, while the cabinet never seats the player.
        // Listing the station as left is what returns them.
        host.left.push_back({free, player, moved});
        host.seatChanged = true;
        if (client && !client->closed())
          client->refuse(proto::RefuseReason::Busy, "more medals than one station holds");
        return;
      }
      // The medals are in the seat now: the Seat input brings them in, at
      // the next tick, whether the client is still here or not.
      const int32_t brought = static_cast<int32_t>(moved);
      // reserved stays set until this input is applied, since the cabinet shows the station as
      // empty up to then.
      host.pending.push_back(
          {CabinetInputKind::Seat, free, static_cast<uint64_t>(player), brought, Chute{}});
      // If the client went away meanwhile, the player is seated without a holder, and the grace
      // must count from here rather than from an earlier player's departure.
      slot.orphanSince = host.cabinet->tick;
      if (!client || client->closed()) return;
      slot.holder = client.get();
      client->host = &host;
      client->station = free;
      host.clients.push_back(client);
      welcome(*client, host, static_cast<uint64_t>(player), token);
    });
  });
}

// The snapshot is the state before the next tick, and inputs still pending are not in it. They
// come in the next Tick message, which the session gets because it is already in host.clients. A
// new player therefore sees the own seat filled only with that tick.
void Server::welcome(Session& session, Host& host, uint64_t player, const std::string& token) {
  proto::Welcome w;
  w.station = session.station < 0 ? proto::kWatcher : static_cast<uint8_t>(session.station);
  w.player = player;
  w.token = token;
  w.tickMs = static_cast<uint16_t>(settings.tickMs);
  w.cabinet = encodeCabinet(*host.cabinet);
  session.send(share(proto::encode(w)));
}

// Needs a joined session: onMessage refuses messages while host is null.
void Server::onClientMessage(Session& session, const proto::Message& m) {
  Host& host = *session.host;
  const Cabinet& cabinet = *host.cabinet;
  // The first comparison also guards the index: a station number from the client reaches slots
  // only if it equals the session's own. A watcher's -1 equals no uint8_t.
  auto holds = [&](uint8_t station) {
    return session.station == station && host.slots[station].holder == &session;
  };
  switch (m.kind) {
    case proto::Kind::Key: {
      if (!holds(m.key.station)) return session.close("acted for a station it does not hold");
      StationSlot& slot = host.slots[m.key.station];
      // Presses over the limit are dropped and counted, and the client stays connected. With
      // keysPerTick at 2, a third press before the next tick is lost.
      if (slot.keysQueued >= cabinet.keysPerTick) {
        ++host.figures.keysDropped;  // beyond the station's presses of a tick
        return;
      }
      ++slot.keysQueued;
      host.pending.push_back({CabinetInputKind::Key, m.key.station, 0, 0, m.key.chute});
      return;
    }
    case proto::Kind::Leave: {
      if (!holds(m.leave.station)) return session.close("acted for a station it does not hold");
      StationSlot& slot = host.slots[m.leave.station];
      if (!slot.leaveQueued) {
        host.pending.push_back({CabinetInputKind::Leave, m.leave.station, 0, 0, Chute{}});
        slot.leaveQueued = true;
      }
      // The slot is freed at once, though the station stays seated until the tick applies the
      // Leave. The session remains a client and keeps receiving ticks.
      slot.holder = nullptr;
      session.station = -1;  // a watcher from now on
      return;
    }
    case proto::Kind::Hash: {
      // A client can only follow ticks it was sent, so it cannot have a hash for one the cabinet
      // has not reached.
      if (m.hash.tick > cabinet.tick) return session.close("sent a hash of a tick to come");
      for (const auto& [tick, hash] : host.hashes) {
        if (tick != m.hash.tick) continue;
        // Hashes the client sent before it received the snapshot would fail as well. After a
        // snapshot taken at tick 130, mismatches for ticks up to 130 are passed over, and only a
        // later one brings another snapshot.
        if (hash != m.hash.hash && tick > session.lastSnapshotTick) {
          session.lastSnapshotTick = cabinet.tick;
          ++host.figures.mismatches;
          logLine("cabinet " + host.code + ": client " + std::to_string(session.id) +
                  " out of step at tick " + std::to_string(tick) + "; sending a snapshot");
          session.send(share(proto::encode(proto::Snapshot{encodeCabinet(cabinet)})));
        }
        return;
      }
      return;  // a tick the server no longer keeps: nothing to compare
    }
    default:
      return session.close("sent a server message");
  }
}

// stopping is set first, so that the handlers ended by the calls below start nothing new. Each
// cabinet is committed before its clients are closed, so players connected now are stored as
// seated and can come back after a restart.
void Server::stop() {
  stopping = true;
  beast::error_code ignored;
  acceptor_.close(ignored);
  for (auto& [code, host] : hosts_) {
    host->timer->cancel();
    commit(*host, true);
    host->record.end(host->cabinet->tick);
    // A copy, because each close erases the session from host->clients.
    const auto clients = host->clients;
    for (const auto& c : clients) c->close("");
  }
}

// Means are guarded against zero, since a short run may end within the skipped ticks or without
// clients. Bytes are divided by client ticks: 10 ticks of 100 bytes to 3 clients give 3000 / 30 =
// 100.
void Server::printFigures() const {
  for (const auto& [code, host] : hosts_) {
    const TickFigures& f = host->figures;
    std::printf(
        "figures cabinet=%s ticks=%lld work_mean_ms=%.3f work_max_ms=%.3f late_max_ms=%.3f "
        "late_over_20ms=%lld bytes_per_client_tick=%.1f mismatches=%lld keys_dropped=%lld\n",
        code.c_str(), static_cast<long long>(f.ticks), f.ticks ? f.workSumMs / static_cast<double>(f.ticks) : 0.0,
        f.workMaxMs, f.lateMaxMs, static_cast<long long>(f.lateOver20),
        f.clientTicks ? static_cast<double>(f.bytesToClients) / static_cast<double>(f.clientTicks) : 0.0,
        static_cast<long long>(f.mismatches), static_cast<long long>(f.keysDropped));
  }
  std::fflush(stdout);
}

// ---- Start-up ---------------------------------------------------------

std::string newCode(std::string& error) {
  // Sixteen random bytes become 32 hex digits, the high half of a byte first, so 0xA7 gives "a7".
  // An empty result means failure, with the reason in error.
  uint8_t bytes[16];
  if (!osRandomBytes(bytes, sizeof bytes, error)) return "";
  constexpr char kHex[] = "0123456789abcdef";
  std::string code;
  for (uint8_t b : bytes) {
    code += kHex[b >> 4];
    code += kHex[b & 15];
  }
  return code;
}

// The cabinet list: one code a line.
bool readCodes(const std::string& path, std::vector<std::string>& codes, std::string& error) {
  // A list that does not exist yet is not an error: codes stays empty and serveCabinets makes new
  // cabinets.
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return true;
  const FileRead file = readWholeFile(path, 1 << 20);
  if (!file.ok()) {
    error = file.error;
    return false;
  }
  std::string line;
  int number = 0;
  // Handles one finished line; false stops the reading with error set. Blank lines are passed over
  // but counted, so the number in the message matches the file. A trailing carriage return is cut
  // off.
  auto take = [&]() {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return true;
    // The code is sent through the protocol's own encoder and decoder. One that does not survive
    // them could not be named by a client in a Join.
    proto::Join probe{proto::Role::Watcher, "", line};
    proto::Message m;
    std::string why;
    const auto bytes = proto::encode(probe);
    if (!proto::decode(bytes.data(), bytes.size(), m, why) || line.size() > kMaxCabinetCode) {
      error = path + ":" + std::to_string(number) + ": not a cabinet code";
      return false;
    }
    codes.push_back(line);
    return true;
  };
  for (uint8_t c : file.bytes) {
    if (c == '\n') {
      if (!take()) return false;
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  // Takes a last line without a newline. If the file ends in one, the line is empty here and adds
  // nothing.
  return take();
}

}  // namespace

// Returns 1 if any step of the start fails and 0 after a stop by signal. Cabinets, the code list
// and records are prepared before the server listens, so a client cannot reach a cabinet that is
// only half set up.
int serveCabinets(const ServerSettings& settings) {
  auto fail = [](const std::string& message) {
    logLine(message);
    return 1;
  };
  std::string webRoot;
  if (!settings.web.empty()) {
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::canonical(settings.web, ec);
    if (ec || !std::filesystem::is_directory(root, ec))
      return fail("--web " + settings.web + ": not a folder");
    webRoot = root.string();
  }
  std::error_code fsError;
  std::filesystem::create_directories(settings.state, fsError);
  if (fsError) return fail(settings.state + ": cannot make the folder: " + fsError.message());
  StoreSettings storeSettings;
  storeSettings.sqlitePath = settings.store.empty() ? settings.state + "/medals.sqlite"
                                                    : settings.store;
  storeSettings.postgres = settings.storePostgres;
  storeSettings.sqliteBusyMs = settings.storeBusyMs;
  StoreStatus status;
  std::unique_ptr<MedalStore> medals =
      openMedalStore(withStoreEnvironment(storeSettings), status);
  if (!medals) return fail(status.message);

  std::string error;
  const std::string listPath = settings.state + "/cabinets";
  std::vector<std::string> codes;
  if (!readCodes(listPath, codes, error)) return fail(error);
  std::vector<std::unique_ptr<Host>> hosts;
  for (const std::string& code : codes) {
    auto host = std::make_unique<Host>();
    host->code = code;
    CabinetState state;
    // The store is called directly here, as the worker that will own it does not exist yet.
    const StoreStatus loaded = medals->load(code, state);
    if (loaded.ok()) {
      if (!decodeCabinet(state.snapshot.data(), state.snapshot.size(), *host->cabinet, error))
        return fail("cabinet " + code + ": its last commit: " + error);
    } else if (loaded.outcome == StoreOutcome::NotFound) {
      // A listed code without a commit belongs to a cabinet that was made but never stored, so it
      // starts fresh. The keysPerTick setting is applied to cabinets started here and below, not
      // to one loaded from its last commit.
      startCabinet(*host->cabinet);
      host->cabinet->keysPerTick = settings.keysPerTick;
    } else {
      return fail("cabinet " + code + ": " + loaded.message);
    }
    hosts.push_back(std::move(host));
  }
  bool added = false;
  // Fills up to the wanted number and removes none. With 3 codes listed, a setting of 5 adds 2
  // cabinets, while a setting of 2 still runs all 3.
  while (static_cast<int32_t>(hosts.size()) < settings.cabinets) {
    auto host = std::make_unique<Host>();
    host->code = newCode(error);
    if (host->code.empty()) return fail(error);
    startCabinet(*host->cabinet);
    host->cabinet->keysPerTick = settings.keysPerTick;
    codes.push_back(host->code);
    hosts.push_back(std::move(host));
    added = true;
  }
  // The list is written back with old and new codes before any new cabinet runs, so the next start
  // finds them under the same codes.
  if (added) {
    std::string text;
    for (const std::string& code : codes) text += code + "\n";
    if (!writeWholeFile(listPath, text, error)) return fail(error);
  }
  for (auto& host : hosts) {
    if (!host->record.open(settings.state + "/records", host->code, *host->cabinet, error))
      return fail(error);
  }

  // One thread runs this context, so its handlers do not overlap, and sessions and hosts need no
  // locks.
  asio::io_context io(1);
  StoreWorker worker(std::move(medals));
  Server server(settings, io, worker);
  server.webRoot = webRoot;
  for (auto& host : hosts) server.addHost(std::move(host));
  if (!server.listen(error)) return fail(error);

  asio::signal_set signals(io, SIGINT, SIGTERM);
  // io.stop is posted rather than called, so handlers that are already queued run before it.
  signals.async_wait([&](beast::error_code, int) {
    server.stop();
    // Let the closes go out, then stop.
    asio::post(io, [&] { io.stop(); });
  });
  io.run();
  // Store jobs hold references to the hosts, so the worker is drained while server still exists.
  // Results they post now are not handled any more, because the context has stopped.
  worker.drain();
  server.printFigures();
  return 0;
}
