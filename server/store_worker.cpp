/*
 * Feeds one thread from a queue, with jobs_, busy_ and stop_ guarded by mutex_.
 */
#include "server/store_worker.h"

// thread_ is declared last, so everything loop() uses is built before it starts.
StoreWorker::StoreWorker(std::unique_ptr<MedalStore> store)
    : store_(std::move(store)), thread_([this] { loop(); }) {}

StoreWorker::~StoreWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void StoreWorker::run(std::function<void(MedalStore&)> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void StoreWorker::drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void StoreWorker::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and every job has run
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    // Unlocked so that run() can add jobs meanwhile; busy_ keeps drain() waiting for this one,
    // which has already left the queue.
    lock.unlock();
    job(*store_);
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}
