// The machine's handle on the fast engine's working space
// (machine/fast_engine_scratch.h): the space lies on the heap, made at the
// machine's first pass, so the machine record holds what a snapshot holds
// and a pointer, and a machine only the reference engine runs never makes it.
//
// A copy of a machine gets working space of its own, with a copy of the
// notes of settled coins and nothing else of the space: the notes hold for
// the copy's coins and relations as for the original's, and a copied table
// keeps its epoch, so notes left behind with another machine could pass their
// check against it. Copying into a machine that has its space already reuses
// that space (no allocation); copying from a machine that has none forgets
// the target's notes. Two machines never share a space.
#pragma once

struct FastEngineScratch;

class FastEngineWork {
 public:
  FastEngineWork() = default;
  FastEngineWork(const FastEngineWork& other);
  FastEngineWork& operator=(const FastEngineWork& other);
  FastEngineWork(FastEngineWork&& other) noexcept;
  FastEngineWork& operator=(FastEngineWork&& other) noexcept;
  ~FastEngineWork();

  // The working space, made (not zero-filled: every pass writes what it
  // reads) at the first call.
  FastEngineScratch& get() {
    if (space_ == nullptr) [[unlikely]] {
      make();
    }
    return *space_;
  }
  // The working space if it has been made, else null.
  FastEngineScratch* made() const { return space_; }

  // Drops the notes of settled coins and any coin pass in progress; the
  // space stays for the next pass.
  void forget();

 private:
  void make();
  FastEngineScratch* space_ = nullptr;
};
