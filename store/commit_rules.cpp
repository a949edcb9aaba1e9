#include "store/commit_rules.h"

#include <set>

StoreStatus checkCabinetCode(std::string_view cabinet) {
  if (cabinet.empty() || cabinet.size() > kMaxCabinetCode) {
    return storeStatus(StoreOutcome::Refused, "a cabinet code is 1 to 64 bytes");
  }
  return {};
}

StoreStatus checkCommitForm(std::string_view cabinet, const CabinetCommit& commit) {
  StoreStatus status = checkCabinetCode(cabinet);
  if (!status.ok()) return status;
  std::set<int32_t> stations;
  std::set<PlayerId> players;
  for (const auto* list : {&commit.seated, &commit.left}) {
    for (const StationMedals& station : *list) {
      if (station.medals < 0) {
        return storeStatus(StoreOutcome::Refused,
                           "station " + std::to_string(station.station) + " has negative medals");
      }
      if (!stations.insert(station.station).second || !players.insert(station.player).second) {
        return storeStatus(StoreOutcome::Refused,
                           "station " + std::to_string(station.station) + " or player " +
                               std::to_string(station.player) + " is named twice");
      }
    }
  }
  return {};
}
