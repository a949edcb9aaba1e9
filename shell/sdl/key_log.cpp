#include "shell/sdl/key_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "game/refill.h"
#include "machine/insertion.h"
#include "shell/sdl/write_all.h"

void giveKey(MachineState& m, TickOutput& coming, KeyLog& log, int64_t ticksDone, int32_t vk) {
  dropCoin(m, vk, coming);
  if (log.recording) log.keys.push_back({ticksDone, vk});
}

void giveRefill(MachineState& m, TickOutput& coming, KeyLog& log, int64_t ticksDone,
                int32_t medals) {
  refillMedals(m, medals, coming);
  if (log.recording) log.keys.push_back({ticksDone, 0, medals});
}

size_t playReplayKeys(MachineState& m, TickOutput& coming, KeyLog& log,
                      const std::vector<ReplayKey>& keys, size_t next, int64_t tickNumber) {
  return playInputsOfTick(
      keys, next, tickNumber, [&](int32_t vk) { giveKey(m, coming, log, tickNumber, vk); },
      [&](int32_t medals) { giveRefill(m, coming, log, tickNumber, medals); });
}

bool writeKeyLog(const KeyLog& log, const std::string& path, std::string& error) {
  auto fail = [&](int reason) {
    error = "zelvora: cannot write " + path + ": " + std::strerror(reason);
    return false;
  };
  // Opened without blocking, so that a FIFO nobody reads is refused at once
  // (ENXIO) instead of holding the game before its window opens; a directory
  // is refused by the open itself (EISDIR).
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return fail(errno);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (const int reason = writeAll(fd, formatReplay(log.keys, log.startState)); reason != 0) {
    ::close(fd);
    return fail(reason);
  }
  if (::close(fd) != 0) return fail(errno);
  return true;
}
