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
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine_state.h"

// The bytes of a snapshot of `machine` after `tick` ticks.
std::vector<uint8_t> encodeSnapshot(const MachineState& machine, int64_t tick);

// Restores `machine` and `tick` from snapshot bytes. On failure returns false
// with a one-line `error` (e.g. "truncated", "checksum mismatch", "version 3
// is newer than this program's 1", "not a Zelvora snapshot") and leaves
// `machine` and `tick` as they were.
bool decodeSnapshot(const uint8_t* data, size_t size, MachineState& machine, int64_t& tick,
                    std::string& error);

// Writes a snapshot file safely: to a temporary file beside `path`, flushed
// to the disk, then renamed over `path`, so a crash at any moment leaves the
// old file or the new one whole. False with `error` (naming the file and the
// system's reason) when it can't.
bool writeSnapshotFile(const std::string& path, const MachineState& machine, int64_t tick,
                       std::string& error);

// Reads a snapshot file (a regular file only, bounded in size). False with
// `error` ("FILE: <reason>") when it can't be read or decoded; `machine` and
// `tick` are then untouched.
bool readSnapshotFile(const std::string& path, MachineState& machine, int64_t& tick,
                      std::string& error);
