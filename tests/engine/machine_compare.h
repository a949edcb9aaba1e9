// Comparing two machines field by field, for the tests that hold the fast
// engine to the reference one.
#pragma once

#include <string>

#include "machine/machine_state.h"
#include "output/tick_output.h"

// The first difference between two machines, in words ("coinY[12]: 200 vs
// 203"), or an empty string when they are equal: every coin array, every
// scalar field, the random state, both bit rows of every slot of the contact
// table, and the state hash.
std::string machineDifference(const MachineState& expected, const MachineState& actual);

// The first difference between two ticks' outputs ("cue 2: coin.wav vs
// coin2.wav", "event 5: ...", "cues: 3 vs 4"), or an empty string when they
// hold the same cues and events in the same order.
std::string outputDifference(const TickOutput& expected, const TickOutput& actual);
// The first difference between two frame lists (operations, coins, backdrop
// sprites), or "" when they draw the same.
std::string frameDifference(const FrameList& expected, const FrameList& actual);
