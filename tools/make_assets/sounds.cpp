/*
 * Synthesises the game's sound cues from sines and filtered noise, and encodes 16-bit samples as a
 * WAV file. Each cue function allocates a silent buffer of fixed length, and the add helpers mix
 * sounds into it, dropping whatever runs past its end. Levels inside a cue are only relative,
 * because normalise later fades the edges and scales the peak to kPeakSample. Noise generators are
 * local with fixed seeds, so cues share no state and come out the same whatever order they are
 * built in.
 */
#include "tools/make_assets/sounds.h"

#include <algorithm>
#include <cmath>

#include "catalog/cues.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kSampleRate;

using Signal = std::vector<double>;

Signal silence(double seconds) {
  return Signal(static_cast<size_t>(seconds * kRate + 0.5), 0.0);
}

// Our own noise source: a fixed-seed integer generator, values -1..1.
struct NoiseSource {
  // The state must never be zero: the shifts and exclusive-ors would then return zero for ever.
  uint32_t state = 0x2545F491u;
  double next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483648.0 - 1.0;
  }
};

// Adds a decaying sine partial starting at `start` seconds.
void addPartial(Signal& s, double start, double freq, double amp, double decay,
                double attack = 0.002) {
  // start must not be negative, since it is converted to an unsigned index.
  const size_t first = static_cast<size_t>(start * kRate);
  for (size_t i = first; i < s.size(); ++i) {
    const double t = static_cast<double>(i - first) / kRate;
    // decay is a time constant: after that many seconds the exponential is down to about 37
    // percent.
    const double env = std::min(1.0, t / attack) * std::exp(-t / decay);
    // The envelope is also zero at the very first sample, so without the t > attack test the loop
    // would end before any sound. A decay of 0.05 runs for about 0.58 seconds before this stops
    // it.
    if (env < 1e-5 && t > attack) break;
    s[i] += amp * env * std::sin(2 * kPi * freq * t);
  }
}

// A bell-like strike: inharmonic partials that die away at different rates.
void addBell(Signal& s, double start, double freq, double amp, double decay) {
  static const double kRatios[] = {1.0, 2.0, 2.76, 5.40, 8.93};
  static const double kAmps[] = {1.0, 0.45, 0.55, 0.25, 0.12};
  for (int i = 0; i < 5; ++i) {
    // Higher partials die sooner: with decay 0.35 the fifth gets 0.35 / 3.4, about 0.10 seconds.
    addPartial(s, start, freq * kRatios[i], amp * kAmps[i], decay / (1.0 + i * 0.6));
  }
}

// A brassy note: harmonics under a swelling and fading envelope, with vibrato.
void addBrass(Signal& s, double start, double length, double freq, double amp) {
  const size_t first = static_cast<size_t>(start * kRate);
  const size_t count = static_cast<size_t>(length * kRate);
  for (size_t k = 0; k < count && first + k < s.size(); ++k) {
    const double t = static_cast<double>(k) / kRate;
    // Rises over 30 ms and falls over the last 80 ms. A note of 0.13 seconds is therefore at full
    // level only from 0.03 to 0.05. t stays below length, so the fall never turns negative.
    const double env = std::min(1.0, t / 0.03) * std::min(1.0, (length - t) / 0.08);
    const double f = freq * (1.0 + 0.004 * std::sin(2 * kPi * 5.5 * t) * std::min(1.0, t / 0.2));
    double v = 0;
    for (int h = 1; h <= 6; ++h) v += std::sin(2 * kPi * f * h * t) / (h * 1.3);
    s[first + k] += amp * env * v;
  }
}

// Band-limited noise: white noise through two one-pole filters, under an envelope.
void addNoiseBurst(Signal& s, double start, double length, double lowCut, double highCut,
                   double amp, NoiseSource& noise) {
  const size_t first = static_cast<size_t>(start * kRate);
  const size_t count = static_cast<size_t>(length * kRate);
  // Filter memory per sample: a lower cutoff gives a factor nearer 1 and a slower response. lowCut
  // must be below highCut for the difference lp - lp2 to keep the band between them.
  const double aHigh = std::exp(-2 * kPi * highCut / kRate);
  const double aLow = std::exp(-2 * kPi * lowCut / kRate);
  double lp = 0;
  double lp2 = 0;
  for (size_t k = 0; k < count && first + k < s.size(); ++k) {
    const double x = noise.next();
    lp = (1 - aHigh) * x + aHigh * lp;   // cut above highCut
    lp2 = (1 - aLow) * lp + aLow * lp2;  // the part below lowCut, removed
    // Here t is the fraction of the burst, not seconds, so the squared sine starts at zero, peaks
    // halfway and returns towards zero.
    const double t = static_cast<double>(k) / length / kRate;
    const double env = std::sin(kPi * std::min(1.0, t)) * std::sin(kPi * std::min(1.0, t));
    s[first + k] += amp * env * (lp - lp2);
  }
}

// A short fade in and a longer fade out, so no cue starts or ends with a click.
void fadeEdges(Signal& s) {
  // Limiting each fade to a quarter of the signal keeps the two from overlapping. The 0.05 second
  // reel tick gets a fade out of 0.0125 seconds instead of 0.06.
  const size_t in = std::min(s.size() / 4, static_cast<size_t>(0.003 * kRate));
  const size_t out = std::min(s.size() / 4, static_cast<size_t>(0.06 * kRate));
  for (size_t i = 0; i < in; ++i) s[i] *= static_cast<double>(i) / static_cast<double>(in);
  for (size_t i = 0; i < out; ++i) {
    s[s.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(out);
  }
}

std::vector<int16_t> normalise(Signal s) {
  // The fade must precede the peak search; otherwise a peak near an edge would set the gain and
  // then be faded, leaving the cue too quiet.
  fadeEdges(s);
  double peak = 0;
  for (double v : s) peak = std::max(peak, std::fabs(v));
  // An all-zero signal gets gain 0 and stays silent instead of dividing by zero.
  const double gain = peak > 0 ? kPeakSample / peak : 0;
  std::vector<int16_t> out(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const double v = std::clamp(std::round(s[i] * gain), -double{kPeakSample}, double{kPeakSample});
    out[i] = static_cast<int16_t>(v);
  }
  return out;
}

Signal reelTick() {  // "s.wav": a short mechanical tick of the reel
  Signal s = silence(0.05);
  NoiseSource noise;
  addNoiseBurst(s, 0, 0.012, 1500, 7000, 0.8, noise);
  addPartial(s, 0, 2300, 0.6, 0.008, 0.0005);
  addPartial(s, 0, 1150, 0.3, 0.012, 0.0005);
  return s;
}

Signal reelStop() {  // "stop.wav": a bell
  Signal s = silence(0.9);
  addBell(s, 0, 1046.5, 1.0, 0.35);
  return s;
}

Signal goalFanfare() {  // "goal.wav": a rising fanfare ending on a held chord
  Signal s = silence(1.6);
  const double notes[] = {523.25, 659.25, 783.99};
  // Notes of 0.13 seconds start every 0.14, leaving a 10 ms gap. The repeated top note ends at
  // 0.54, and the chord runs from 0.56 to 1.56, inside the 1.6 second buffer.
  for (int i = 0; i < 3; ++i) addBrass(s, 0.14 * i, 0.13, notes[i], 0.5);
  addBrass(s, 0.42, 0.12, 783.99, 0.5);
  const double chord[] = {523.25, 659.25, 783.99, 1046.5};
  for (double f : chord) addBrass(s, 0.56, 1.0, f, 0.32);
  addBell(s, 0.56, 2093.0, 0.35, 0.4);
  return s;
}

Signal gateChime() {  // "in.wav": a bright rising chime
  Signal s = silence(0.55);
  const double notes[] = {1318.5, 1661.2, 1975.5, 2637.0};
  // Each later strike rings longer, with decay rising from 0.12 to 0.21.
  for (int i = 0; i < 4; ++i) addBell(s, 0.055 * i, notes[i], 0.6, 0.12 + 0.03 * i);
  return s;
}

Signal coinClink() {  // "coin.wav": a short metallic clink
  Signal s = silence(0.16);
  NoiseSource noise;
  noise.state = 0x1234567u;
  addPartial(s, 0, 3150, 0.8, 0.035, 0.0005);
  addPartial(s, 0, 4720, 0.5, 0.025, 0.0005);
  addPartial(s, 0, 6890, 0.3, 0.015, 0.0005);
  addNoiseBurst(s, 0, 0.006, 3000, 9000, 0.5, noise);
  addPartial(s, 0.045, 3320, 0.4, 0.03, 0.0005);
  return s;
}

Signal payoutChime() {  // "coin2.wav": a richer chime for a bonus payout
  Signal s = silence(0.8);
  const double notes[] = {1568.0, 1975.5, 2349.3, 3136.0};
  for (int i = 0; i < 4; ++i) {
    addBell(s, 0.07 * i, notes[i], 0.5, 0.25);
    // Slightly off the bell's own partial at twice the pitch, so the two beat: at 1568 Hz they
    // differ by about 16 Hz.
    addPartial(s, 0.07 * i, notes[i] * 2.01, 0.2, 0.05, 0.0005);
  }
  addBell(s, 0.3, 1568.0, 0.4, 0.4);
  return s;
}

Signal magicSparkle() {  // "magic.wav": a shimmer of random high pings over a rising sweep
  Signal s = silence(1.0);
  NoiseSource noise;
  noise.state = 0x9E3779B9u;
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = 600 + 1800 * t;
    // Phase is summed sample by sample because the pitch moves from 600 to 2400 Hz. Using sin(2 *
    // kPi * f * t) would make the heard pitch climb twice as fast.
    phase += 2 * kPi * f / kRate;
    const double env = std::min(1.0, t / 0.1) * std::max(0.0, 1.0 - t / 0.95);
    s[i] += 0.18 * env * std::sin(phase) * (0.6 + 0.4 * std::sin(2 * kPi * 9 * t));
  }
  for (int k = 0; k < 26; ++k) {
    // Pings start 30 ms apart plus up to 20 ms of jitter, the last before 0.77 seconds. Start and
    // pitch draw from one generator, so swapping these two lines changes the sound.
    const double start = 0.03 * k + 0.01 * (noise.next() + 1);
    const double f = 2500 + 2200 * (noise.next() + 1);
    addPartial(s, start, f, 0.35, 0.04, 0.001);
  }
  return s;
}

Signal broomSwish() {  // "cl.wav": a soft brush swish
  Signal s = silence(0.12);
  NoiseSource noise;
  noise.state = 0xC0FFEE1u;
  addNoiseBurst(s, 0, 0.12, 900, 5000, 1.0, noise);
  return s;
}

void putLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  // Lowest byte first: 0x1234 in 2 bytes is written as 34 12.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<SoundCue> synthesiseCues() {
  // The ordinary payout uses coinClink; payoutChime belongs to BonusPayout.
  return {
      {cueFile(CueId::ReelSpin), normalise(reelTick())},
      {cueFile(CueId::ReelStop), normalise(reelStop())},
      {cueFile(CueId::Goal), normalise(goalFanfare())},
      {cueFile(CueId::GateCatch), normalise(gateChime())},
      {cueFile(CueId::Payout), normalise(coinClink())},
      {cueFile(CueId::BonusPayout), normalise(payoutChime())},
      {cueFile(CueId::Magic), normalise(magicSparkle())},
      {cueFile(CueId::Sweep), normalise(broomSwish())},
  };
}

std::vector<uint8_t> encodeWav(const std::vector<int16_t>& samples) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
  };
  tag("RIFF");
  // The RIFF size leaves out its own 8-byte tag and size field: 100 samples make 200 data bytes,
  // 236 here and a 244-byte file.
  putLittleEndian(out, 36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  putLittleEndian(out, 16, 4);
  putLittleEndian(out, 1, 2);  // PCM
  putLittleEndian(out, 1, 2);  // mono
  putLittleEndian(out, kSampleRate, 4);
  putLittleEndian(out, kSampleRate * 2, 4);  // bytes per second
  putLittleEndian(out, 2, 2);                // block align
  putLittleEndian(out, 16, 2);               // bits per sample
  tag("data");
  putLittleEndian(out, dataBytes, 4);
  // Going through uint16_t keeps the two's complement bits: -2 becomes 0xFFFE, written FE FF.
  for (int16_t v : samples) putLittleEndian(out, static_cast<uint16_t>(v), 2);
  return out;
}
