// Hooks of zelvora-test.exe, the build the end-to-end tests drive. It can
// apply the key-downs of a replay file at their ticks (ZELVORA_REPLAY), stop
// ticking after N ticks (ZELVORA_FREEZE_AFTER, movable later by a message),
// clear the whole back buffer before every tick (ZELVORA_FULL_CLEAR=1), and
// publishes what it sees as properties of the main window: the machine's
// state, the key-downs, the paints of the main window and what they showed,
// and the timer messages and paints of the About box.
// The shipped zelvora.exe is built without ZELVORA_TEST_BUILD: these are empty
// there, and it reads no environment.
#pragma once

#include <windows.h>

#include "machine/machine_state.h"
#include "output/tick_output.h"

#ifdef ZELVORA_TEST_BUILD
// `coming`: the output the next tick fills, where replay keys put their coins.
void testHooksAfterSetup(MachineState& m, TickOutput& coming, HWND window);
bool testHooksTickAllowed();
void testHooksAfterTick(MachineState& m, HWND window);
void testHooksAfterKey(MachineState& m, HWND window);
#else
inline void testHooksAfterSetup(MachineState&, TickOutput&, HWND) {}
inline bool testHooksTickAllowed() {
  return true;
}
inline void testHooksAfterTick(MachineState&, HWND) {}
inline void testHooksAfterKey(MachineState&, HWND) {}
#endif
