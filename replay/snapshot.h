// State snapshots: a machine and its tick count as a file, so a run can stop
// and go on later exactly as if it had never stopped (the same keys at the
// same ticks give the same trace from there on).
//
// A snapshot holds every field a later tick can read and nothing the machine
// can recompute, compactly (the coins in play and the related pairs, not the
// whole pool and relation store). It is versioned and carries a checksum over
// its contents; the reader treats it as hostile input: every size is bounded
// before anything is allocated, and a snapshot that is truncated, corrupt, of
// another version or not a snapshot at all is refused with a reason, leaving
// the machine untouched.
//
// What "after `tick` ticks" means: the machine as the trace line of that tick
// shows it, after any keys that had already been applied to it. A run that
// goes on from a snapshot applies the keys it is given for tick `tick` and
// later; keys for earlier ticks are already in the snapshot.
//
// The file, every integer little-endian:
//   "ZELVSNAP"  u32 version (1)  u32 payload size  payload  u64 FNV-1a 64 of
//   everything before it
// payload:
//   i64 tick; i32 stroke, pusherReturning, credits, gateOffset, gateReturning,
//   reelSpinning, reelPos, lampCount, lampRow, showerCoins, magicPending,
//   magicTimer, cleanPending, cleanTimer; u32 random state;
//   u32 slot count, then per slot in ascending order: u16 slot, u16 state,
//     i32 x, i32 y, i32 vy  (every slot in play, and each free bonus slot
//     whose speed is not 0: the magic event puts a coin there without
//     setting its speed, and the trace shows it);
//   u32 pair count, then per related pair j < k in ascending (j, k): u16 j,
//     u16 k with bit 15 set for Ahead, clear for Behind;
//   u32 cue count, then per cue: u8 length, the name's bytes (the cues of the
//     tick the snapshot follows, so a run from it reprints that tick's line
//     as it was; empty when the writer has none).
// A free slot's position and a free normal slot's speed are not kept: every
// coin put into a slot gets a new position, and a falling one speed 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine_state.h"

inline constexpr uint32_t kSnapshotVersion = 1;

// The most cues a snapshot carries (far more than one tick can issue).
inline constexpr uint32_t kMaxSnapshotCues = 4 * kCoinSlots;
inline constexpr size_t kMaxSnapshotCueName = 64;

// The largest well-formed snapshot: every slot listed, every pair related,
// the most cues with the longest names. Files are read only up to this size.
inline constexpr size_t kMaxSnapshotBytes = 16 + 8 + 15 * 4 + 4 + size_t{kCoinSlots} * 16 + 4 +
                                            size_t{kCoinSlots} * (kCoinSlots - 1) / 2 * 4 + 4 +
                                            size_t{kMaxSnapshotCues} * (1 + kMaxSnapshotCueName) +
                                            8;

// The bytes of a snapshot of `machine` after `tick` ticks, with the cues of
// the last tick when the writer knows them.
std::vector<uint8_t> encodeSnapshot(const MachineState& machine, int64_t tick,
                                    const std::vector<std::string>& cues = {});

// Restores `machine` and `tick` from snapshot bytes. On failure returns false
// with a one-line `error` (e.g. "truncated", "checksum mismatch", "version 3
// is newer than this program's 1", "not a Zelvora snapshot") and leaves
// `machine` and `tick` as they were.
bool decodeSnapshot(const uint8_t* data, size_t size, MachineState& machine, int64_t& tick,
                    std::string& error);
// The same, also giving the cues the snapshot carries.
bool decodeSnapshot(const uint8_t* data, size_t size, MachineState& machine, int64_t& tick,
                    std::vector<std::string>& cues, std::string& error);

// Writes a snapshot file safely: to a temporary file beside `path`, flushed
// to the disk, then renamed over `path`, so a crash at any moment leaves the
// old file or the new one whole. False with `error` (naming the file and the
// system's reason) when it can't.
bool writeSnapshotFile(const std::string& path, const MachineState& machine, int64_t tick,
                       std::string& error, const std::vector<std::string>& cues = {});

// The temporary file writeSnapshotFile writes for `path` first is named
// "<file name of path>.tmp<process id>". The writer's process id when
// `fileName` (a name in the same folder) is one of those, else -1.
int64_t snapshotTempWriter(const std::string& path, const std::string& fileName);

// Reads a snapshot file (a regular file only, bounded in size). False with
// `error` ("FILE: <reason>") when it can't be read or decoded; `machine` and
// `tick` are then untouched. `cues`, when given, receives the snapshot's cues.
bool readSnapshotFile(const std::string& path, MachineState& machine, int64_t& tick,
                      std::string& error, std::vector<std::string>* cues = nullptr);

// Reads a snapshot file and checks it whole without restoring it: `bytes`
// then decode later (decodeSnapshot) to the machine after `tick` ticks, so a
// program can refuse a bad file at start and restore it when it needs it.
// False with `error` as readSnapshotFile's.
bool readSnapshotBytes(const std::string& path, std::vector<uint8_t>& bytes, int64_t& tick,
                       std::string& error);
