/*
 * Formats a cabinet's state as one line with no newline at its end, computing the hash only on
 * ticks that show it.
 */
#include "server/protocol/cabinet_trace.h"

#include <cstdio>

#include "cabinet/cabinet_snapshot.h"
#include "server/protocol/cabinet_protocol.h"

std::string cabinetTickLine(const Cabinet& c) {
  std::string medals;
  for (const Station& s : c.stations) {
    if (!medals.empty()) medals += ',';
    medals += s.seated ? std::to_string(s.medals) : "-";
  }
  std::string line = std::to_string(c.tick) + " credits=" + std::to_string(c.machine.credits) +
                     " medals=" + medals;
  if (c.tick % proto::kHashEvery == 0) {
    // Sixteen hex digits and the terminating NUL take 17 of these bytes.
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(cabinetHash(c)));
    line += std::string(" hash=") + hash;
  }
  return line;
}
