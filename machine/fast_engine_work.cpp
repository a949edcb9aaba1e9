#include "machine/fast_engine_work.h"

#include <utility>

#include "machine/fast_engine_scratch.h"

// `new FastEngineScratch` default-initialises: its arrays are left as the
// allocator gives them, so making the space touches only its few counters.
void FastEngineWork::make() {
  space_ = new FastEngineScratch;
}

FastEngineWork::FastEngineWork(const FastEngineWork& other)
    : space_(other.space_ != nullptr ? new FastEngineScratch(*other.space_) : nullptr) {}

FastEngineWork& FastEngineWork::operator=(const FastEngineWork& other) {
  if (this == &other) return *this;
  if (other.space_ == nullptr) {
    forget();
  } else if (space_ == nullptr) {
    space_ = new FastEngineScratch(*other.space_);
  } else {
    *space_ = *other.space_;
  }
  return *this;
}

FastEngineWork::FastEngineWork(FastEngineWork&& other) noexcept
    : space_(std::exchange(other.space_, nullptr)) {}

FastEngineWork& FastEngineWork::operator=(FastEngineWork&& other) noexcept {
  if (this != &other) {
    delete space_;
    space_ = std::exchange(other.space_, nullptr);
  }
  return *this;
}

FastEngineWork::~FastEngineWork() {
  delete space_;
}

void FastEngineWork::forget() {
  if (space_ == nullptr) return;
  for (SettledContacts& note : space_->settledNotes) note.epoch = 0;
  space_->coinPassOpen = false;
}
