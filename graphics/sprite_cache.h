// The cache of decoded, scaled sprite pictures behind Canvas::drawSprite.
//
// Every bitmap file is decoded and scaled once per (file name, width, height)
// and kept; an entry is checked against the file on disk (size, modification
// time, change time and inode where the platform has them) before it is used,
// so a file replaced on disk shows from the next check on, while an unchanged
// one costs one stat and nothing more. Where the C library gives whole
// seconds and no inode (Windows), a file rewritten in place at the same size
// within the same second as the version read is not seen as new.
//
// When files are checked:
// - By default (no frame open) every drawSprite call checks its files.
// - Between beginSpriteFrame() and endSpriteFrame() each cached file is
//   checked at most once: the tick opens a frame before it draws and closes
//   it after, so the thousands of coin sprites of one frame cost one stat per
//   file, and a file replaced during a frame shows from the next frame.
//   A new beginSpriteFrame() also ends the frame before it.
//
// A file that is missing is looked for again at its next check; a file that
// exists but is not a bitmap the reader accepts is read again only once its
// size or time changes. The cache holds at most 64 entries and evicts the one
// used longest ago. After a file's first load, a call allocates nothing.
// Everything here runs on the one GUI thread.
#pragma once

#include <cstdint>

void beginSpriteFrame();
void endSpriteFrame();

// Opens a sprite frame for its lifetime: the caller that draws a frame (a
// shell, the replay runner, a test) holds one around the tick.
class SpriteFrame {
 public:
  SpriteFrame() { beginSpriteFrame(); }
  ~SpriteFrame() { endSpriteFrame(); }
  SpriteFrame(const SpriteFrame&) = delete;
  SpriteFrame& operator=(const SpriteFrame&) = delete;
};

// The image and mask pictures of one sprite, each width x height pixels,
// 0x00RRGGBB, rows top-down; valid until the next lookup.
//
// Each decode of a file gets a number no other decode gets, even after
// clearSpriteCache: a caller that keeps something made from the pictures
// knows it still holds when the numbers are the same.
struct SpritePair {
  const uint32_t* image = nullptr;
  const uint32_t* mask = nullptr;
  uint64_t imageVersion = 0;
  uint64_t maskVersion = 0;
};

// Looks up (loading or reloading as needed) both pictures of a sprite.
// False when either file can't be read or decoded, or the size is <= 0 or
// larger than the bitmap reader accepts.
bool lookupSpritePair(const char* imageFile, const char* maskFile, int32_t width, int32_t height,
                      SpritePair& pair);

// Forgets every entry (tests and benchmarks).
void clearSpriteCache();

// How often the cache went to the file system since start or the last clear.
struct SpriteCacheStats {
  uint64_t fileChecks = 0;  // stat calls
  uint64_t fileReads = 0;   // files read and decoded
};
SpriteCacheStats spriteCacheStats();
