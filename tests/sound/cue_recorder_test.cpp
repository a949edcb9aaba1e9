#include "sound/cue_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/cue.h"

namespace {

TEST(CueRecorder, KeepsEveryCueInOrder) {
  clearRecordedCues();
  playCue("s.wav");
  playCue("stop.wav");
  playCue("goal.wav");
  playCue("s.wav");
  EXPECT_EQ(recordedCues(), (std::vector<std::string>{"s.wav", "stop.wav", "goal.wav", "s.wav"}));
  clearRecordedCues();
  EXPECT_TRUE(recordedCues().empty());
  playCue("cl.wav");
  EXPECT_EQ(recordedCues(), (std::vector<std::string>{"cl.wav"}));
}

}  // namespace
