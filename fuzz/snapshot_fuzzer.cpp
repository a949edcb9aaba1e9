// libFuzzer target for the snapshot reader: any input is refused with a
// reason, leaving the tick and cues as they were, or restores a machine whose
// own snapshot reads back to the same snapshot; never a crash, an
// out-of-bounds access, a huge allocation or a hang.
//
// Each input is read twice: as it is (the header and checksum checks), and
// with its payload size and checksum made right, so the mutations reach the
// checks of the contents behind the checksum.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "replay/snapshot.h"

namespace {

void readOnce(const uint8_t* data, size_t size) {
  static const std::unique_ptr<MachineState> machine = std::make_unique<MachineState>();
  int64_t tick = -1;
  std::vector<std::string> cues = {"before"};
  std::string error;
  if (!decodeSnapshot(data, size, *machine, tick, cues, error)) {
    if (error.empty() || tick != -1 || cues != std::vector<std::string>{"before"}) std::abort();
    return;
  }
  if (tick < 0) std::abort();
  const std::vector<uint8_t> again = encodeSnapshot(*machine, tick, cues);
  int64_t tickAgain = -1;
  std::vector<std::string> cuesAgain;
  if (!decodeSnapshot(again.data(), again.size(), *machine, tickAgain, cuesAgain, error) ||
      tickAgain != tick || cuesAgain != cues ||
      encodeSnapshot(*machine, tickAgain, cuesAgain) != again) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  readOnce(data, size);
  if (size < 24) return 0;
  std::vector<uint8_t> sealed(data, data + size);
  const uint32_t payload = static_cast<uint32_t>(size - 24);
  for (int n = 0; n < 4; ++n) sealed[12 + n] = static_cast<uint8_t>(payload >> (8 * n));
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i + 8 < size; ++i) h = (h ^ sealed[i]) * 0x100000001b3ull;
  for (int n = 0; n < 8; ++n) sealed[size - 8 + n] = static_cast<uint8_t>(h >> (8 * n));
  readOnce(sealed.data(), sealed.size());
  return 0;
}
