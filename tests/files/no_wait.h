// Runs a read that must not wait on anything (a pipe with no writer, a
// device) on a thread of its own, so that a read that does wait fails its
// test instead of hanging it. The limit only guards against a hang: a read
// that keeps its promise returns at once, on any machine under any load.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace no_wait {

inline constexpr std::chrono::seconds kHangLimit{30};

// Opens each of `pipes` for writing without waiting and closes it again: a
// reader waiting in its open for a writer is let go (and then reads the end
// of the stream).
inline void releasePipes(const std::vector<std::string>& pipes) {
#ifndef _WIN32
  for (const std::string& pipe : pipes) {
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
#else
  (void)pipes;
#endif
}

// Whether `read` returned within kHangLimit. When it did not, `giveUp` (if
// given: a read that loops stops when it is set) is set and the pipes it may
// be waiting on are released until it returns; a read still waiting after
// that ends the test program, as it cannot be let go.
inline bool returnsWithoutWaiting(const std::function<void()>& read,
                                  const std::vector<std::string>& pipes,
                                  std::atomic<bool>* giveUp = nullptr) {
  std::packaged_task<void()> task(read);
  std::future<void> done = task.get_future();
  std::thread reader(std::move(task));
  if (done.wait_for(kHangLimit) == std::future_status::ready) {
    reader.join();
    done.get();
    return true;
  }
  if (giveUp != nullptr) *giveUp = true;
  for (int tries = 0; tries < 100; ++tries) {
    releasePipes(pipes);
    if (done.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready) break;
  }
  if (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    std::fprintf(stderr, "a read still waits after its pipes were released\n");
    std::fflush(stderr);
    std::_Exit(1);
  }
  reader.join();
  return false;
}

#ifdef __linux__
// Swaps two names (a file and a named pipe) over and over on a thread of its
// own, for as long as it lives, so a reader of one name meets either.
// `exchanges()` is false where the file system cannot exchange two names.
class NameSwapper {
 public:
  NameSwapper(std::string a, std::string b) : a_(std::move(a)), b_(std::move(b)) {
    exchanges_ = swap();
    if (exchanges_) {
      thread_ = std::thread([this] {
        while (!stop_.load()) swap();
      });
    }
  }
  ~NameSwapper() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  NameSwapper(const NameSwapper&) = delete;
  NameSwapper& operator=(const NameSwapper&) = delete;
  bool exchanges() const { return exchanges_; }

 private:
  bool swap() {
    return renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) == 0;
  }

  std::string a_, b_;
  bool exchanges_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
#endif

}  // namespace no_wait
