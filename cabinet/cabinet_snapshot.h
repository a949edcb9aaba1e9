// A cabinet's state as bytes and back, and its state hash: what a client
// joining late starts from and what the clients compare with the server.
//
// The bytes, every integer little-endian:
//   "ZELVCABS"  u32 version (2)  u32 payload size  payload  u64 FNV-1a 64 of
//   everything before it
// payload:
//   u32 keysPerTick; i64 unclaimed;
//   per station 0..7: u8 seated (0 or 1), u64 player, i32 medals,
//     u32 keysThisTick, i64 keysOverLimit, u32 refill clock's ticks left
//     (0..kRefillEveryTicks), u8 refill due (0 or 1)
//     (all 0 for a station nobody sits at);
//   u32 machine snapshot size, then the machine's snapshot
//     (replay/snapshot.h) after the cabinet's ticks, without cues.
// The reader treats the bytes as hostile: it refuses anything truncated,
// corrupt, of another version or breaking the cabinet's rules (the machine's
// credits not the seated medals' sum, a player seated twice, a count out of
// range), with a reason, and leaves the cabinet untouched. Version 1 (before
// the stations' refill clocks) is refused by name: its cabinets would run
// without the clocks the others have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cabinet/cabinet.h"

inline constexpr uint32_t kCabinetSnapshotVersion = 2;

std::vector<uint8_t> encodeCabinet(const Cabinet& cabinet);

bool decodeCabinet(const uint8_t* data, size_t size, Cabinet& cabinet, std::string& error);

// FNV-1a 64 of the cabinet's bytes: equal for equal cabinets, the hash the
// clients and the server compare.
uint64_t cabinetHash(const Cabinet& cabinet);
