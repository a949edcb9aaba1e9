// A cabinet with one station that sits with 10 medals at tick 0 is the
// single-player game: played from a golden replay's keys, its machine prints
// the golden trace line for line.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/cabinet.h"
#include "cabinet/play_record.h"
#include "catalog/keys.h"
#include "machine/setup.h"
#include "machine/trace.h"
#include "replay/replay_file.h"

namespace {

std::vector<std::string> lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The replay's chute keys as station 0's keys, after its seat at tick 0.
std::vector<RecordInput> cabinetInputs(const std::vector<ReplayKey>& keys) {
  std::vector<RecordInput> inputs;
  CabinetInput seat{CabinetInputKind::Seat, 0, 7, kStartCredits, Chute{}};
  inputs.push_back({0, seat});
  for (const ReplayKey& k : keys) {
    if (k.key != kVkLeft && k.key != kVkRight) continue;  // no other key drops a coin
    inputs.push_back(
        {k.tick, {CabinetInputKind::Key, 0, 0, 0, k.key == kVkLeft ? Chute::Left : Chute::Right}});
  }
  return inputs;
}

class OneStation : public testing::TestWithParam<const char*> {};

TEST_P(OneStation, PrintsTheGoldenTrace) {
  const std::string dir = ZELVORA_REPLAY_DIR;
  const std::string name = GetParam();
  const ReplayParse replay = readReplayFile(dir + "/" + name + ".replay");
  ASSERT_EQ(replay.error, "");
  const std::vector<std::string> golden = lines(dir + "/" + name + ".trace");
  ASSERT_GT(golden.size(), 100u);
  const int64_t ticks = static_cast<int64_t>(golden.size()) - 1;

  const std::vector<RecordInput> inputs = cabinetInputs(replay.keys);
  auto cabinet = std::make_unique<Cabinet>();
  auto out = std::make_unique<TickOutput>();
  out->frame.drawing = false;
  startCabinet(*cabinet);
  // Before its station sits the cabinet holds no medal; once seated, and
  // before the tick's keys, it is the single-player game's start.
  EXPECT_EQ(cabinet->machine.credits, 0);
  size_t next = applyRecordInputs(*cabinet, inputs, 0, 0, *out);
  for (int64_t n = 1; n <= ticks; ++n) {
    stepCabinet(*cabinet, *out);
    ASSERT_EQ(traceLine(cabinet->machine, n, cueFileNames(out->cues())), golden[n])
        << name << " tick " << n;
    ASSERT_EQ(cabinet->stations[0].medals, cabinet->machine.credits);
    next = applyRecordInputs(*cabinet, inputs, next, n, *out);
  }
}

TEST(OneStation, SeatedAtTickZeroIsTheGoldenStart) {
  const std::vector<std::string> golden = lines(std::string(ZELVORA_REPLAY_DIR) + "/busy.trace");
  ASSERT_FALSE(golden.empty());
  auto cabinet = std::make_unique<Cabinet>();
  auto out = std::make_unique<TickOutput>();
  startCabinet(*cabinet);
  applyInput(*cabinet, {CabinetInputKind::Seat, 0, 7, kStartCredits, Chute{}}, *out);
  EXPECT_EQ(traceLine(cabinet->machine, 0, {}), golden[0]);
}

// A record whose start cabinet has the station seated already is the
// single-player game from its first line: written, read back and played.
TEST(OneStation, RecordSeatedAtTheStartPrintsTheWholeGoldenTrace) {
  const std::string dir = ZELVORA_REPLAY_DIR;
  const ReplayParse replay = readReplayFile(dir + "/spend.replay");
  ASSERT_EQ(replay.error, "");
  const std::vector<std::string> golden = lines(dir + "/spend.trace");
  ASSERT_GT(golden.size(), 100u);
  std::vector<RecordInput> inputs = cabinetInputs(replay.keys);
  auto cabinet = std::make_unique<Cabinet>();
  auto out = std::make_unique<TickOutput>();
  out->frame.drawing = false;
  startCabinet(*cabinet);
  applyInput(*cabinet, inputs.front().input, *out);
  inputs.erase(inputs.begin());
  const std::string text = formatPlayRecord(*cabinet, inputs);
  const PlayRecord record = parsePlayRecord(text, "spend.record", *cabinet);
  ASSERT_EQ(record.error, "");
  ASSERT_EQ(traceLine(cabinet->machine, 0, {}), golden[0]);
  size_t next = applyRecordInputs(*cabinet, record.inputs, 0, 0, *out);
  for (int64_t n = 1; n < static_cast<int64_t>(golden.size()); ++n) {
    stepCabinet(*cabinet, *out);
    ASSERT_EQ(traceLine(cabinet->machine, n, cueFileNames(out->cues())), golden[n]) << n;
    next = applyRecordInputs(*cabinet, record.inputs, next, n, *out);
  }
}

INSTANTIATE_TEST_SUITE_P(Goldens, OneStation, testing::Values("idle", "spend", "busy"));

}  // namespace
