// The cabinet protocol: the messages a cabinet server and its clients send
// each other over a WebSocket, as binary messages, and their encoding. Pure
// C++ with no network code, so the server, the bot and the page's WebAssembly
// all encode and check messages with the same functions.
//
// Every integer is little-endian; a message is one WebSocket binary message
// whose first byte is its kind. Text messages are not part of the protocol.
//
// Client to server:
//   Join   1  u8 role (0 station, 1 watcher), u8 token length (0 or 64),
//             token, u8 code length (1..64), cabinet code
//             A station with no token is a new player; the server answers
//             Welcome (or Refused, then closes).
//   Key    2  u8 station, u8 chute (0 left, 1 right)
//   Leave  3  u8 station                  the station gives up its seat
//   Hash   4  i64 tick, u64 hash          the client's cabinetHash after tick
//                                         `tick` (a multiple of kHashEvery)
// Server to client:
//   Welcome  16  u8 station (kWatcher for none), u64 player, u8 token length
//                (0 or 64), token (a new player's, to keep), u16 tickMs (the
//                server's tick, 1 or more), u32 size, the cabinet's bytes
//                (cabinet_snapshot.h) after its last tick
//   Tick     17  i64 tick, u16 count, then each input of that tick in order:
//                u8 kind (CabinetInputKind), u8 station, then
//                  Seat: u64 player, i32 medals; Key: u8 chute;
//                  Refill: i32 medals; Leave: nothing
//   Snapshot 18  u32 size, the cabinet's bytes (a client out of step starts
//                again from them)
//   Refused  19  u8 reason (RefuseReason), u8 length, text; the server
//                closes after it
//
// A Tick message says: apply these inputs to the cabinet after `tick` ticks
// (cabinet.tick == tick), then run one tick (stepCabinet). Messages arrive in
// order, so a client applies each Tick to the cabinet of the Welcome or
// Snapshot before it and is then at tick + 1, as the server is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cabinet/cabinet.h"

namespace proto {

inline constexpr uint8_t kWatcher = 255;
// Clients send their hash at every tick that is a multiple of this.
inline constexpr int64_t kHashEvery = 10;
// The longest message a client sends (a Join with a token and a long code).
inline constexpr size_t kMaxClientMessage = 3 + 64 + 1 + 64;
// The most inputs one Tick message may carry.
inline constexpr size_t kMaxTickInputs = 65535;

enum class Kind : uint8_t {
  Join = 1,
  Key = 2,
  Leave = 3,
  Hash = 4,
  Welcome = 16,
  Tick = 17,
  Snapshot = 18,
  Refused = 19,
};

enum class Role : uint8_t { Station = 0, Watcher = 1 };

enum class RefuseReason : uint8_t {
  BadMessage = 1,      // not a message of the protocol, or not now
  UnknownCabinet = 2,  // no cabinet has that code
  UnknownToken = 3,    // no player has that token
  CabinetFull = 4,     // every station is taken
  Busy = 5,            // the player is seated elsewhere, or the store failed
  Closing = 6,         // the server is stopping
};

struct Join {
  Role role = Role::Station;
  std::string token;  // empty: a new player
  std::string code;
};
struct Key {
  uint8_t station = 0;
  Chute chute = Chute::Left;
};
struct Leave {
  uint8_t station = 0;
};
struct Hash {
  int64_t tick = 0;
  uint64_t hash = 0;
};
struct Welcome {
  uint8_t station = kWatcher;
  uint64_t player = 0;
  std::string token;
  uint16_t tickMs = 200;  // the server's tick length, milliseconds
  std::vector<uint8_t> cabinet;
};
struct Tick {
  int64_t tick = 0;
  std::vector<CabinetInput> inputs;
};
struct Snapshot {
  std::vector<uint8_t> cabinet;
};
struct Refused {
  RefuseReason reason = RefuseReason::BadMessage;
  std::string text;
};

// One decoded message: `kind` says which member holds it.
struct Message {
  Kind kind{};
  Join join;
  Key key;
  Leave leave;
  Hash hash;
  Welcome welcome;
  Tick tick;
  Snapshot snapshot;
  Refused refused;
};

std::vector<uint8_t> encode(const Join& m);
std::vector<uint8_t> encode(const Key& m);
std::vector<uint8_t> encode(const Leave& m);
std::vector<uint8_t> encode(const Hash& m);
std::vector<uint8_t> encode(const Welcome& m);
std::vector<uint8_t> encode(const Tick& m);
std::vector<uint8_t> encode(const Snapshot& m);
std::vector<uint8_t> encode(const Refused& m);

// Decodes one message, treating the bytes as hostile: false with `error`
// for an unknown kind, a size that does not match the kind, or a field out
// of range (a role, chute, station, input kind or token form; a code that is
// not letters, digits, '-' or '_'). Every size is checked before it is used.
bool decode(const uint8_t* data, size_t size, Message& out, std::string& error);

// Whether a message of this kind comes from a client (else from the server).
inline bool fromClient(Kind kind) { return static_cast<uint8_t>(kind) < 16; }

}  // namespace proto
