// The checks of a commit that need no database: the cabinet code's form, no
// station or player named twice, no negative medals. Both backends make them
// before they begin a transaction.
#pragma once

#include <string_view>

#include "store/medal_store.h"

StoreStatus checkCabinetCode(std::string_view cabinet);
StoreStatus checkCommitForm(std::string_view cabinet, const CabinetCommit& commit);

inline StoreStatus storeStatus(StoreOutcome outcome, std::string message) {
  return StoreStatus{outcome, std::move(message)};
}
