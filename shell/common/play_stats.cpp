/*
 * Keeps running totals of play and turns them into a fixed-size, checksummed byte record and back.
 * countTick sorts a tick's events into counters, then feeds one medal count to two plots, this
 * sitting's and all play's. decodeStats refuses totals that the counting could not have reached,
 * so a change to how plotMedals merges or countTick counts needs the matching check changed too.
 * startSitting resets only the sitting's part, which encodeStats does not write.
 */
#include "shell/common/play_stats.h"

#include <algorithm>
#include <cstring>

#include "machine/machine_state.h"
#include "files/fnv1a.h"

// The last bucket takes ticks until it holds ticksPerBucket, and only then does the next one open.
// With 240 full buckets of 1 tick, tick 241 merges them into 120 of 2 ticks and starts bucket 120
// with ticksInLast 1.
void plotMedals(MedalPlot& plot, int32_t medals) {
  if (plot.used > 0 && plot.ticksInLast < plot.ticksPerBucket) {
    const size_t last = static_cast<size_t>(plot.used - 1);
    plot.low[last] = std::min(plot.low[last], medals);
    plot.high[last] = std::max(plot.high[last], medals);
    ++plot.ticksInLast;
    return;
  }
  if (plot.used == kPlotBuckets) {
    // Full: each pair of buckets becomes one of twice the span.
    for (size_t i = 0; i < kPlotBuckets / 2; ++i) {
      // Merging in place works because the pair read, 2 * i and 2 * i + 1, never lies behind the
      // slot written: going upwards, no bucket is overwritten before it is read.
      plot.low[i] = std::min(plot.low[2 * i], plot.low[2 * i + 1]);
      plot.high[i] = std::max(plot.high[2 * i], plot.high[2 * i + 1]);
    }
    // validPlot requires zeros in buckets not in use, so the old upper half is cleared.
    for (size_t i = kPlotBuckets / 2; i < kPlotBuckets; ++i) plot.low[i] = plot.high[i] = 0;
    plot.used = kPlotBuckets / 2;
    plot.ticksPerBucket *= 2;
  }
  const size_t next = static_cast<size_t>(plot.used++);
  plot.low[next] = plot.high[next] = medals;
  plot.ticksInLast = 1;
}

// Raising bestEver here keeps medalsNow <= bestEver, which decodeStats demands, even if the stats
// are saved before the first tick.
void startSitting(PlayStats& stats, int32_t medals) {
  stats.medalsNow = medals;
  stats.bestEver = std::max(stats.bestEver, medals);
  stats.sittingTicks = 0;
  stats.sitting = MedalPlot{};
}

void countTick(PlayStats& stats, const TickOutput& out, int32_t medals) {
  for (const TickEvent& e : out.events()) {
    switch (e.kind) {
      case TickEventKind::CoinPlaced:
        // Shower coins are placed on the field too, but are not the player's drops.
        if (e.chute != Chute::Shower) ++stats.dropped;
        break;
      case TickEventKind::CoinPaid:
        stats.wonByPayouts += e.value;
        ++stats.coinsPaid;
        break;
      case TickEventKind::PrizeStarted:
        // The cast turns a negative value into a huge one, so one comparison guards both ends of
        // the array.
        if (static_cast<size_t>(e.prize) < kPrizeKinds)
          ++stats.prizes[static_cast<size_t>(e.prize)];
        break;
      case TickEventKind::GoalReached:
        ++stats.jackpots;
        break;
      case TickEventKind::BonusCoinPlaced:
        ++stats.bonusCoins;
        break;
      case TickEventKind::MedalsRefilled:
        addRefill(stats, e.value);
        break;
      case TickEventKind::GateCatch:
        break;
    }
  }
  stats.medalsNow = medals;
  stats.bestEver = std::max(stats.bestEver, medals);
  // playTicks and allPlay must advance together: validPlot works out the tick total from the plot
  // and refuses a file where the two differ.
  ++stats.playTicks;
  ++stats.sittingTicks;
  plotMedals(stats.allPlay, medals);
  plotMedals(stats.sitting, medals);
}

// Zero and negative amounts are ignored, so the total never falls.
void addRefill(PlayStats& stats, int32_t medals) {
  if (medals > 0) stats.refilled += medals;
}

// ---- the file ----
//
// "ZVSTATS" and a zero byte, the version (u32), then the fields in the order
// below, every number little-endian, and last the FNV-1a 64 of all the bytes
// before it. The size is fixed for a version.

namespace {

constexpr char kMagic[8] = {'Z', 'V', 'S', 'T', 'A', 'T', 'S', '\0'};
constexpr size_t kPlotBytes = 8 + 4 + 8 + kPlotBuckets * 8;
// 20 bytes up to bestEver, 40 for five counts, 40 for the prizes, 24 for three more numbers, 1940
// for the plot and 8 for the checksum: 2072. A field added to encodeStats must be added here,
// since decodeStats accepts no other size.
constexpr size_t kStatsBytes = 8 + 4 + 4 + 4 + 8 * 5 + 8 * kPrizeKinds + 8 * 3 + kPlotBytes + 8;

struct Writer {
  std::vector<uint8_t> bytes;
  void u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
};

// Does not know where the bytes end: the caller checks the size before reading.
struct Reader {
  const uint8_t* at;
  uint64_t u64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(at[i]) << (8 * i);
    at += 8;
    return v;
  }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
    at += 4;
    return v;
  }
  int64_t i64() { return static_cast<int64_t>(u64()); }
  int32_t i32() { return static_cast<int32_t>(u32()); }
};

bool validMedals(int32_t medals) {
  return medals >= 0 && medals <= kMaxCredits;
}

// A plot that plotMedals could have made from `ticks` ticks.
bool validPlot(const MedalPlot& plot, int64_t ticks, std::string& why) {
  const int64_t span = plot.ticksPerBucket;
  // The span starts at 1 and only doubles, so span & (span - 1) is 0; for 6 it would be 6 & 5 = 4.
  // The upper limit keeps the product with the bucket count below from overflowing.
  if (span < 1 || (span & (span - 1)) != 0 || span > (int64_t{1} << 40)) {
    why = "a plot's bucket span is not a power of two";
    return false;
  }
  // A merge leaves 120 buckets in use, so a span above 1 with fewer cannot come from plotMedals.
  if (plot.used < 0 || plot.used > kPlotBuckets || (plot.used == 0) != (plot.ticksInLast == 0) ||
      plot.ticksInLast < 0 || plot.ticksInLast > span ||
      (span > 1 && plot.used < kPlotBuckets / 2)) {
    why = "a plot's bucket count is out of range";
    return false;
  }
  // After 241 ticks the span is 2, with 121 buckets and 1 tick in the last: 120 * 2 + 1 = 241.
  if (plot.used > 0 && (plot.used - 1) * span + plot.ticksInLast != ticks) {
    why = "the plot does not span the play time";
    return false;
  }
  for (int32_t i = 0; i < kPlotBuckets; ++i) {
    const size_t k = static_cast<size_t>(i);
    const bool inUse = i < plot.used;
    if (inUse
            ? !validMedals(plot.low[k]) || !validMedals(plot.high[k]) || plot.low[k] > plot.high[k]
            : plot.low[k] != 0 || plot.high[k] != 0) {
      why = "a plot's bucket " + std::to_string(i) + " holds medals no play gives";
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<uint8_t> encodeStats(const PlayStats& stats) {
  Writer w;
  w.bytes.reserve(kStatsBytes);
  w.bytes.insert(w.bytes.end(), kMagic, kMagic + sizeof kMagic);
  w.u32(kStatsVersion);
  w.i32(stats.medalsNow);
  w.i32(stats.bestEver);
  w.i64(stats.dropped);
  w.i64(stats.wonByPayouts);
  w.i64(stats.coinsPaid);
  w.i64(stats.refilled);
  w.i64(stats.playTicks);
  for (const int64_t n : stats.prizes) w.i64(n);
  w.i64(stats.jackpots);
  w.i64(stats.bonusCoins);
  w.i64(0);  // reserved
  w.i64(stats.allPlay.ticksPerBucket);
  w.i32(stats.allPlay.used);
  w.i64(stats.allPlay.ticksInLast);
  for (size_t i = 0; i < kPlotBuckets; ++i) {
    w.i32(stats.allPlay.low[i]);
    w.i32(stats.allPlay.high[i]);
  }
  // The sum also covers the magic and the version, and must be taken after the last field is
  // written.
  w.u64(fnv1a64(w.bytes.data(), w.bytes.size()));
  return w.bytes;
}

bool decodeStats(const uint8_t* bytes, size_t size, PlayStats& stats, std::string& error) {
  if (size < sizeof kMagic || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
    error = "not a stats file";
    return false;
  }
  if (size < sizeof kMagic + 4) {
    error = "cut off after " + std::to_string(size) + " bytes";
    return false;
  }
  Reader r{bytes + sizeof kMagic};
  const uint32_t version = r.u32();
  // Compared before the full size, so that a file of another version is reported as that and not
  // as cut off.
  if (version != kStatsVersion) {
    error = "stats version " + std::to_string(version) + ", this game reads version " +
            std::to_string(kStatsVersion);
    return false;
  }
  if (size != kStatsBytes) {
    error = size < kStatsBytes
                ? "cut off after " + std::to_string(size) + " bytes"
                : std::to_string(size) + " bytes, a stats file has " + std::to_string(kStatsBytes);
    return false;
  }
  Reader sum{bytes + kStatsBytes - 8};
  if (sum.u64() != fnv1a64(bytes, kStatsBytes - 8)) {
    error = "its checksum does not match (a damaged file)";
    return false;
  }
  // Read into a copy: a refusal further down leaves the caller's stats unchanged, and the
  // sitting's fields carry over from `stats`.
  PlayStats s = stats;
  s.medalsNow = r.i32();
  s.bestEver = r.i32();
  s.dropped = r.i64();
  s.wonByPayouts = r.i64();
  s.coinsPaid = r.i64();
  s.refilled = r.i64();
  s.playTicks = r.i64();
  for (int64_t& n : s.prizes) n = r.i64();
  s.jackpots = r.i64();
  s.bonusCoins = r.i64();
  const int64_t reserved = r.i64();
  s.allPlay.ticksPerBucket = r.i64();
  s.allPlay.used = r.i32();
  s.allPlay.ticksInLast = r.i64();
  for (size_t i = 0; i < kPlotBuckets; ++i) {
    s.allPlay.low[i] = r.i32();
    s.allPlay.high[i] = r.i32();
  }
  const int64_t counts[] = {s.dropped,   s.wonByPayouts, s.coinsPaid, s.refilled,
                            s.playTicks, s.jackpots,     s.bonusCoins};
  // countTick adds a coin's value to wonByPayouts each time it counts the coin, so at one medal or
  // more a coin, coinsPaid cannot be the larger.
  bool countsOk = reserved == 0 && s.coinsPaid <= s.wonByPayouts;
  for (const int64_t n : counts) countsOk = countsOk && n >= 0;
  for (const int64_t n : s.prizes) countsOk = countsOk && n >= 0;
  if (!countsOk) {
    error = "a count is out of range";
    return false;
  }
  if (!validMedals(s.medalsNow) || !validMedals(s.bestEver) || s.medalsNow > s.bestEver) {
    error = "its medal counts are out of range";
    return false;
  }
  std::string why;
  if (!validPlot(s.allPlay, s.playTicks, why)) {
    error = why;
    return false;
  }
  stats = s;
  return true;
}
