#include "shell/sdl/key_log.h"

#include <fstream>

#include "machine/insertion.h"

void giveKey(MachineState& m, KeyLog& log, int64_t ticksDone, int32_t vk) {
  dropCoin(m, vk);
  if (log.recording) log.keys.push_back({ticksDone, vk});
}

size_t playReplayKeys(MachineState& m, KeyLog& log, const std::vector<ReplayKey>& keys, size_t next,
                      int64_t tickNumber) {
  return playKeysOfTick(keys, next, tickNumber,
                        [&](int32_t vk) { giveKey(m, log, tickNumber, vk); });
}

bool writeKeyLog(const KeyLog& log, const std::string& path, std::string& error) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file << formatReplay(log.keys);
  file.close();
  if (!file) {
    error = "zelvora: cannot write the replay file " + path;
    return false;
  }
  return true;
}
