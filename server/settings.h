// The cabinet server's settings: every limit is a named setting with a sound
// default, read from the command line (zelvora-cabinet --help lists them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ServerSettings {
  std::string listen = "127.0.0.1";  // the address to bind (a reverse proxy brings TLS)
  uint16_t port = 8720;              // 0: any free port (printed)
  int32_t tickMs = 200;              // the cabinets' tick; tests run faster
  int32_t cabinets = 1;              // make new cabinets until there are this many
  std::string state = "zelvora-cabinet-state";  // the cabinet list and the play records
  std::string store;                 // the SQLite file; empty: STATE/medals.sqlite
  std::string storePostgres;         // a libpq connection string (or the environment's)
  int32_t storeBusyMs = 10000;       // a SQLite commit waits this long for another's lock
  std::vector<std::string> origins;  // allowed page origins; empty: the same host only
  int32_t keysPerTick = 8;           // key presses a station may make in one tick
  int32_t commitTicks = 25;          // commit each cabinet at least this often (and at seat changes)
  int32_t seatGraceTicks = 150;      // a station whose client is gone leaves after this
  size_t maxMessageBytes = 1024;     // the largest message a client may send
  size_t sendQueueBytes = 1 << 20;   // a client whose unsent messages would pass this is closed
  int32_t messagesPerTick = 64;      // a client sending more in one tick is closed
  int32_t maxClients = 1000;         // connections at once, joined or not
  int32_t joinTimeoutMs = 10000;     // a connection must join within this
  int32_t hashWindow = 64;           // hash checks the server keeps to compare with
  int64_t recordBytes = 32 << 20;    // a play record past this ends; the next starts from there
  int64_t figuresSkipTicks = 0;      // the figures printed at the end leave out the first ticks
  int32_t socketBuffer = 0;          // each client socket's send buffer, bytes; 0: the system's
  std::string web;                   // the web build's folder, served over HTTP; empty: none
  int32_t webTimeoutMs = 30000;      // a file served must be sent within this
};

// Parses the command line into `settings`. Returns 0 to run, -1 after
// printing --help, or 2 after printing a message naming the bad flag.
int parseServerSettings(int argc, char** argv, ServerSettings& settings);

std::string serverHelp();
