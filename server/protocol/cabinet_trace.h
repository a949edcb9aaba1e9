// The trace line a cabinet's client writes after each tick, the same in the
// headless bot and the Linux program, so that tests compare them line by
// line:
//   <tick> credits=C medals=M0,M1,..  [hash=H]
// M is '-' for a station nobody sits at; H, the cabinet's hash in 16 hex
// digits, comes at every tick that is a multiple of proto::kHashEvery.
#pragma once

#include <string>

#include "cabinet/cabinet.h"

std::string cabinetTickLine(const Cabinet& cabinet);
