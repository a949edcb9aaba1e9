// playCues hands a tick's cues to the backend one by one, in order. This
// program is its own backend: its playCue keeps the names it is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/cue.h"

namespace {
std::vector<std::string> played;
}  // namespace

void playCue(const char* name) {
  played.emplace_back(name);
}

TEST(PlayCues, EachCueOfTheTickInOrder) {
  played.clear();
  const CueId cues[] = {CueId::ReelSpin, CueId::ReelStop, CueId::Goal,
                        CueId::Payout,   CueId::Payout,   CueId::BonusPayout};
  playCues(cues);
  EXPECT_EQ(played, (std::vector<std::string>{"s.wav", "stop.wav", "goal.wav", "coin.wav",
                                              "coin.wav", "coin2.wav"}));
  played.clear();
  playCues({});
  EXPECT_TRUE(played.empty());
}
