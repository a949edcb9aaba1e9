/*
 * Turns the command line into ServerSettings and builds the help text. The parser walks the
 * arguments as pairs of a flag and its value, passes numeric values through number() with the
 * range for that flag, and stores each in the caller's struct as it goes. The help takes most of
 * its defaults from a default-constructed ServerSettings, so those follow the header.
 */
#include "server/settings.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "cabinet/cabinet.h"

namespace {

// Accepts a whole decimal number that fills the entire string: "8720" passes, while "5ms", " 5"
// and "+5" fail. At most 18 characters are taken, and any 18-digit number fits an int64_t. `out`
// may already be changed when the range check fails, so use it only after true.
bool number(std::string_view s, int64_t min, int64_t max, int64_t& out) {
  if (s.empty() || s.size() > 18) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && out >= min && out <= max;
}

}  // namespace

std::string serverHelp() {
  // A fresh struct, not the parsed one: the help shows the defaults whatever flags came before
  // --help.
  const ServerSettings d;
  // Generic, so that one helper prints the uint16_t port as well as the int32_t, int64_t and
  // size_t fields.
  auto n = [](auto v) { return std::to_string(v); };
  // The defaults of --socket-buffer and --figures-skip-ticks are written out in the text as 0, so
  // a change to them in ServerSettings must be made here as well.
  return "usage: zelvora-cabinet [options]\n"
         "Hosts shared cabinets: up to 8 stations and any number of watchers at one\n"
         "machine each, over WebSocket (ws://HOST:PORT/CODE). Binds to 127.0.0.1 unless\n"
         "--listen says otherwise; put a TLS reverse proxy in front for the internet.\n"
         "\n"
         "  --listen ADDR          the address to bind (default " + d.listen + ")\n"
         "  --port N               the port, 0 for any free one (default " + n(d.port) + ")\n"
         "  --cabinets N           make new cabinets until there are N (default " + n(d.cabinets) + ")\n"
         "  --state DIR            the cabinet list and play records (default " + d.state + ")\n"
         "  --store FILE           the SQLite medal store (default STATE/medals.sqlite)\n"
         "  --store-busy-ms N      a SQLite commit waits N ms for a lock another process\n"
         "                         holds, then fails and is retried (default " + n(d.storeBusyMs) + ")\n"
         "  --store-postgres CONN  a PostgreSQL medal store (libpq connection string; also\n"
         "                         from ZELVORA_STORE_POSTGRES); for many servers\n"
         "  --allow-origin ORIGIN  a page origin that may join (repeatable, * for any);\n"
         "                         default: only pages from the server's own host, and\n"
         "                         clients that send no Origin\n"
         "  --web DIR              serve the web build in DIR over HTTP on the same port\n"
         "                         (http://HOST:PORT/), so its page joins with no\n"
         "                         --allow-origin; only the page's files, never a listing\n"
         "  --web-timeout-ms N     a file served must be sent within N ms (default " +
         n(d.webTimeoutMs) + ")\n"
         "  --tick-ms N            the tick in milliseconds (default " + n(d.tickMs) + ")\n"
         "  --keys-per-tick N      key presses per station per tick; extras are dropped\n"
         "                         and counted (default " + n(d.keysPerTick) + ", new cabinets)\n"
         "  --commit-ticks N       commit each cabinet at least every N ticks, and at\n"
         "                         every seat change (default " + n(d.commitTicks) + ")\n"
         "  --seat-grace-ticks N   a station whose client went away leaves after N ticks\n"
         "                         unless the player comes back (default " + n(d.seatGraceTicks) + ")\n"
         "  --max-message N        the largest message a client may send, bytes\n"
         "                         (default " + n(d.maxMessageBytes) + ")\n"
         "  --send-queue N         close a client whose unsent bytes pass N (default " +
         n(d.sendQueueBytes) + ")\n"
         "  --messages-per-tick N  close a client sending more in one tick (default " +
         n(d.messagesPerTick) + ")\n"
         "  --max-clients N        connections at once (default " + n(d.maxClients) + ")\n"
         "  --join-timeout-ms N    a connection must join within N ms (default " +
         n(d.joinTimeoutMs) + ")\n"
         "  --record-bytes N       end a play record past N bytes and start the next from\n"
         "                         that tick (default " + n(d.recordBytes) + "; a record may hold 64 MB)\n"
         "  --socket-buffer N      each client socket's send buffer in bytes, 0 for the\n"
         "                         system's (default 0)\n"
         "  --figures-skip-ticks N the figures printed at the end leave out each\n"
         "                         cabinet's first N ticks (default 0; benchmarks)\n"
         "  --help                 this text\n"
         "\n"
         "For friends on one network (./play --cabinet does all of this):\n"
         "  zelvora-cabinet --listen 0.0.0.0 --web build/web/site --state DIR\n"
         "and share http://ADDRESS:PORT/?cabinet=ws://ADDRESS:PORT/CODE with the code it\n"
         "prints (in a browser), or ws://ADDRESS:PORT/CODE (zelvora --join).\n"
         "\n"
         "When one machine is not enough: run several servers, each with its own --state\n"
         "(its own cabinets) and one shared --store-postgres, behind one TLS reverse\n"
         "proxy that routes each cabinet's code (the path of ws://PROXY/CODE) to the\n"
         "server that printed it. A player's token works on every server of the store.\n";
}

// Fields without a flag on the command line keep what the caller put in them, and a failure leaves
// the flags before it already stored. When a flag is repeated the last value wins, except for
// --allow-origin, which adds to the list. Only the arguments are read here, not the environment
// variable named in the help.
int parseServerSettings(int argc, char** argv, ServerSettings& s) {
  // Returns the exit code so that a caller can report and return in one statement.
  auto fail = [](const std::string& message) {
    std::fprintf(stderr, "zelvora-cabinet: %s (see --help)\n", message.c_str());
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // Tested before the check for a value, because help takes none. Arguments are read left to
    // right, so a bad flag ahead of --help still ends with 2.
    if (flag == "--help" || flag == "-h") {
      std::fputs(serverHelp().c_str(), stdout);
      return -1;
    }
    if (i + 1 >= argc) return fail(flag + " needs a value");
    // The next argument is the value whatever it looks like: "--state --help" sets the state
    // folder to "--help". The increment keeps the loop from reading the value as a flag.
    const std::string value = argv[++i];
    int64_t v = 0;
    // Leaves the number in v, or prints the message itself, so the branches below only return 2.
    // The casts that follow rely on the bounds given here: a wider range must still fit the field
    // it is stored in.
    auto num = [&](int64_t min, int64_t max) {
      if (number(value, min, max, v)) return true;
      fail(flag + " needs a whole number from " + std::to_string(min) + " to " +
           std::to_string(max) + ", not '" + value + "'");
      return false;
    };
    if (flag == "--listen") {
      s.listen = value;
    } else if (flag == "--port") {
      // 65535 is the largest uint16_t, so the cast below keeps the value.
      if (!num(0, 65535)) return 2;
      s.port = static_cast<uint16_t>(v);
    } else if (flag == "--cabinets") {
      if (!num(0, 10000)) return 2;
      s.cabinets = static_cast<int32_t>(v);
    } else if (flag == "--state") {
      s.state = value;
    } else if (flag == "--store") {
      s.store = value;
    } else if (flag == "--store-busy-ms") {
      if (!num(1, 600000)) return 2;
      s.storeBusyMs = static_cast<int32_t>(v);
    } else if (flag == "--store-postgres") {
      s.storePostgres = value;
    } else if (flag == "--allow-origin") {
      s.origins.push_back(value);
    } else if (flag == "--web") {
      s.web = value;
    } else if (flag == "--web-timeout-ms") {
      if (!num(100, 3600000)) return 2;
      s.webTimeoutMs = static_cast<int32_t>(v);
    } else if (flag == "--tick-ms") {
      if (!num(1, 60000)) return 2;
      s.tickMs = static_cast<int32_t>(v);
    } else if (flag == "--keys-per-tick") {
      // Bounded by a named constant, so the accepted range moves with it.
      if (!num(1, kMaxKeysPerTick)) return 2;
      s.keysPerTick = static_cast<int32_t>(v);
    } else if (flag == "--commit-ticks") {
      if (!num(1, 1000000)) return 2;
      s.commitTicks = static_cast<int32_t>(v);
    } else if (flag == "--seat-grace-ticks") {
      // 0 is allowed here, unlike for the commit interval, which must be at least 1.
      if (!num(0, 100000000)) return 2;
      s.seatGraceTicks = static_cast<int32_t>(v);
    } else if (flag == "--max-message") {
      // From 16 bytes to 1 MiB (1048576).
      if (!num(16, 1 << 20)) return 2;
      s.maxMessageBytes = static_cast<size_t>(v);
    } else if (flag == "--send-queue") {
      // The shift is done in int64_t because 1 << 32 does not fit a 32-bit int; the top is 4 GiB.
      if (!num(1024, int64_t{1} << 32)) return 2;
      s.sendQueueBytes = static_cast<size_t>(v);
    } else if (flag == "--messages-per-tick") {
      if (!num(1, 100000)) return 2;
      s.messagesPerTick = static_cast<int32_t>(v);
    } else if (flag == "--max-clients") {
      if (!num(1, 1000000)) return 2;
      s.maxClients = static_cast<int32_t>(v);
    } else if (flag == "--join-timeout-ms") {
      if (!num(100, 600000)) return 2;
      s.joinTimeoutMs = static_cast<int32_t>(v);
    } else if (flag == "--record-bytes") {
      // The top is 48 MiB (50331648). A record ends only once it is past the limit, so this leaves
      // room below the 64 MB that the help gives as the most a record may hold.
      if (!num(4096, int64_t{48} << 20)) return 2;
      s.recordBytes = v;
    } else if (flag == "--figures-skip-ticks") {
      if (!num(0, 1000000000)) return 2;
      s.figuresSkipTicks = v;
    } else if (flag == "--socket-buffer") {
      // The top is 64 MiB (67108864), which fits the int32_t field; 0 passes as the choice of the
      // system's own size.
      if (!num(0, 1 << 26)) return 2;
      s.socketBuffer = static_cast<int32_t>(v);
    } else {
      return fail("unknown flag '" + flag + "'");
    }
  }
  return 0;
}
