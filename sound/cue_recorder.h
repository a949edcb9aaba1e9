// The recorder backend of playCue: it plays nothing and keeps the names it was
// given, in order, so tests and the replay runner can read them.
#pragma once

#include <string>
#include <vector>

const std::vector<std::string>& recordedCues();
void clearRecordedCues();
