// The player's machine kept between runs of the game: where it lives, how it
// is resumed at start and saved on quit and every minute.
#pragma once

#include <cstdint>
#include <string>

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
