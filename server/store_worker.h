// The medal store on a thread of its own, so that a commit (a few
// milliseconds on a disk) never holds up a tick. Jobs run one at a time in
// the order given: a cabinet's commits, and a seat taken after a commit,
// reach the store in the order the server made them.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "store/medal_store.h"

class StoreWorker {
 public:
  explicit StoreWorker(std::unique_ptr<MedalStore> store);
  ~StoreWorker();  // runs the jobs already given, then stops
  StoreWorker(const StoreWorker&) = delete;
  StoreWorker& operator=(const StoreWorker&) = delete;

  // Runs `job` on the store's thread. The job hands its result back to the
  // server's own thread itself (asio::post).
  void run(std::function<void(MedalStore&)> job);

  // Waits until every job given so far has run.
  void drain();

 private:
  void loop();
  std::unique_ptr<MedalStore> store_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void(MedalStore&)>> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};
