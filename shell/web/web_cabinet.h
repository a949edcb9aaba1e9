// Where the page's own program (web_main.cpp: the screen, the input, the
// sound) meets the shared cabinet it may have joined (cabinet_exports.cpp).
#pragma once

#include <cstdint>

#include "output/tick_output.h"

class CabinetSession;
class TickOutput;

// The session of the cabinet the page joined, or null while the page plays
// its own machine.
CabinetSession* joinedCabinet();

// A press of one of the page's chutes at the joined cabinet: this station's
// key goes to the server (nothing while the page holds no station).
void pressCabinetChute(Chute chute);

// A tick of the joined cabinet ran: its payout marks go over the machine;
// when `shown` (the last of the ticks run at once) its frame is drawn and its
// cues play.
void showCabinetTick(const TickOutput& out, int64_t tick, bool shown);
