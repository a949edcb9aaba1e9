// Every sound cue the game plays: a PCM wave file in the one format, within
// its length limits, never at full scale, and as loud as the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

#include "catalog/cues.h"
#include "tests/assets/asset_files.h"

namespace {

struct CueLength {
  CueId cue;
  int32_t minMs;
  int32_t maxMs;
};

// The reel's spin cue repeats every tick while the reel spins, the sweep cue
// in most ticks of the sweep: both must be over well within a tick.
constexpr CueLength kCues[] = {
    {CueId::ReelSpin, 10, 119},    {CueId::ReelStop, 200, 1500}, {CueId::Goal, 1000, 2000},
    {CueId::GateCatch, 100, 1000}, {CueId::Payout, 30, 400},     {CueId::BonusPayout, 150, 1200},
    {CueId::Magic, 200, 1500},     {CueId::Sweep, 30, 149},
};
static_assert(std::size(kCues) == kCueCount, "every cue has its length limits");

struct Wave {
  uint32_t format = 0;
  uint32_t channels = 0;
  uint32_t rate = 0;
  uint32_t bits = 0;
  std::vector<int16_t> samples;
};

// Walks the RIFF chunks; nullopt when the file is not a complete wave file.
std::optional<Wave> readWave(const std::vector<uint8_t>& b) {
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 12) != "WAVE" || le32(b, 4) + 8 != b.size()) {
    return std::nullopt;
  }
  Wave w;
  bool haveFormat = false;
  bool haveData = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id(b.begin() + static_cast<ptrdiff_t>(at),
                         b.begin() + static_cast<ptrdiff_t>(at) + 4);
    const size_t size = le32(b, at + 4);
    if (at + 8 + size > b.size()) return std::nullopt;
    if (id == "fmt " && size >= 16) {
      w.format = le16(b, at + 8);
      w.channels = le16(b, at + 10);
      w.rate = le32(b, at + 12);
      w.bits = le16(b, at + 22);
      haveFormat = true;
    } else if (id == "data") {
      for (size_t i = 0; i + 1 < size; i += 2) {
        w.samples.push_back(static_cast<int16_t>(le16(b, at + 8 + i)));
      }
      haveData = true;
    }
    at += 8 + size + (size & 1);
  }
  if (!haveFormat || !haveData) return std::nullopt;
  return w;
}

int32_t peakOf(const Wave& w) {
  int32_t peak = 0;
  for (int16_t s : w.samples) peak = std::max(peak, std::abs(static_cast<int32_t>(s)));
  return peak;
}

TEST(SoundFiles, EveryCueIsMono16BitPcmAt22050HzWithinItsLength) {
  for (const CueLength& c : kCues) {
    SCOPED_TRACE(cueFile(c.cue));
    const std::optional<Wave> w = readWave(readBytes(kAssetDir + "/" + cueFile(c.cue)));
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->format, 1u);
    EXPECT_EQ(w->channels, 1u);
    EXPECT_EQ(w->rate, 22050u);
    EXPECT_EQ(w->bits, 16u);
    const int64_t ms = static_cast<int64_t>(w->samples.size()) * 1000 / 22050;
    EXPECT_GE(ms, c.minMs);
    EXPECT_LE(ms, c.maxMs);
  }
}

TEST(SoundFiles, NoCueClipsAndAllPeakAtTheSameLevel) {
  std::vector<int32_t> peaks;
  for (const CueLength& c : kCues) {
    SCOPED_TRACE(cueFile(c.cue));
    const std::optional<Wave> w = readWave(readBytes(kAssetDir + "/" + cueFile(c.cue)));
    ASSERT_TRUE(w.has_value());
    const int32_t peak = peakOf(*w);
    EXPECT_LT(peak, 32767) << "a sample at full scale";
    peaks.push_back(peak);
  }
  const auto [low, high] = std::minmax_element(peaks.begin(), peaks.end());
  EXPECT_GT(*low, 16000) << "a cue is far quieter than -6 dBFS";
  EXPECT_LE(*high - *low, *high / 50) << "peaks differ by more than 2 %";
}

TEST(SoundFiles, CuesStartAndEndInSilenceWithoutAClick) {
  for (const CueLength& c : kCues) {
    SCOPED_TRACE(cueFile(c.cue));
    const std::optional<Wave> w = readWave(readBytes(kAssetDir + "/" + cueFile(c.cue)));
    ASSERT_TRUE(w.has_value());
    ASSERT_FALSE(w->samples.empty());
    EXPECT_LT(std::abs(w->samples.front()), 64);
    EXPECT_LT(std::abs(w->samples.back()), 64);
  }
}

}  // namespace
