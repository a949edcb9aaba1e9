// The player's machine kept between runs of the game: where it lives, how it
// is resumed at start and saved on quit and every minute.
#pragma once

#include <cstdint>
#include <string>

#include "game/refill_clock.h"
#include "machine/machine_state.h"

// machine.state in the state folder (shell/sdl/user_folders.h); empty when
// there is none.
std::string savedGamePath();

enum class ResumeOutcome {
  Resumed,   // `machine` and `tick` are the saved ones
  NoSave,    // no file there: start from the set-up
  SetAside,  // a bad file, renamed to <path>.bad: start from the set-up
};

// Resumes the saved machine from `path`. For SetAside, `message` is the one
// line the game prints (naming the file, why it was refused and where it was
// kept); `machine` and `tick` are then untouched.
ResumeOutcome resumeSavedGame(const std::string& path, MachineState& machine, int64_t& tick,
                              std::string& message);

// Removes what saves killed mid-write left beside `path`: its temporary
// files ("<path>.tmp<process id>") whose process is no longer running. A
// save in progress in another running game is left alone, and so is every
// other file of the folder.
void removeStaleSaveFiles(const std::string& path);

// Saves the machine after `tick` ticks to `path` (making its folder), whole
// or not at all. False with a one-line `error` when it can't.
bool saveGame(const std::string& path, const MachineState& machine, int64_t tick,
              std::string& error);

// The player's refill clock, kept beside the saved machine (in
// "<path>.refill") rather than in its snapshot: the snapshot is the machine,
// what every program and zelvora-replay restores and the tick reads; the
// clock is the program's, like its settings, and a record carries the
// refills it gave as inputs. The clock's line is stamped with the machine's
// tick, so a pair not saved together is seen.
std::string refillClockPath(const std::string& statePath);
// Saves the clock of the machine saved after `tick` ticks. False with a
// one-line `error` when it can't.
bool saveRefillClock(const std::string& statePath, const RefillClock& clock, int64_t tick,
                     std::string& error);
// The clock saved beside the machine resumed after `tick` ticks; a missing,
// bad or differently stamped file gives a clock that is not running (it
// starts afresh at the next tick below the start amount).
RefillClock resumeRefillClock(const std::string& statePath, int64_t tick);
