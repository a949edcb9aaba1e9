// The cache of decoded, scaled sprite pictures behind Canvas::drawSprite and
// the drawing of the game's sprites by id (graphics/game_sprites.h).
//
// Every bitmap file is decoded and scaled once per size and kept; what is
// kept is checked against the file's stamp (files/file_stamp.h: size,
// last-write time to the system's finest step, volume and file number, and
// on POSIX the change time) before it is used, so a file rewritten in place,
// replaced, deleted or created on disk shows from the next check on, while
// an unchanged one is not read again.
//
// Two tables hold the pictures:
// - The game's sprites (catalog/sprites.h) in an array indexed by SpriteId,
//   each with its image's and mask's stamps and a few sizes (the bar is
//   drawn at one size per stroke). A pair of names that is one of the
//   game's sprites uses the same entry, whoever names it.
// - Any other pair of names in a table of at most 64 pictures, one per file
//   and size, which evicts the one used longest ago.
//
// When files are checked:
// - By default (no frame open) every lookup checks its files: one stamp
//   (a stat) per file.
// - Between beginSpriteFrame() and endSpriteFrame() each file of an entry is
//   checked at most once: whoever draws a frame holds a SpriteFrame around
//   its tick, so the thousands of coin sprites of one frame cost one check
//   per file, and a file changed during a frame shows from the next frame.
//   A new beginSpriteFrame() also ends the frame before it.
// - Such a check costs no system call while the file watch
//   (files/file_watch.h) holds the file's ticket: the frame's first check
//   reads the watch's notices once, and only a file whose ticket went stale
//   (something may have happened to it, its folder or the working
//   directory) is watched again and stamped. A file the watch can't be
//   trusted with (a symbolic link, or any file where there is no inotify:
//   Windows, the browser) is stamped at each frame's check.
//
// A file that is missing is looked for again at its next check (inside
// frames, once the watch has seen a file come by its name); a file that
// exists but is not a bitmap the reader accepts is read again only once its
// stamp changes. After a file's first load at a size, a lookup allocates
// nothing. Everything here runs on the one GUI thread.
//
// What one file may cost is bounded: a picture of more than
// kMaxSpriteFilePixels pixels (or, looked up at a size with more pixels than
// that, more than that size has), or a file that would need more than four
// bytes a pixel and 1 MiB read, is refused from its headers before anything
// else of it is read, and draws nothing, as a missing file does. Such a file
// is named in one warning on stderr per version of it (its stamp), however
// many sizes and frames look it up.
#pragma once

#include <cstdint>

#include "catalog/sprites.h"

// The most pixels a sprite's file may hold: sixteen times the game's largest
// sprite (four times its width and height), so a replaced picture may be
// drawn finer than the game's own, while one file costs at most a few MB.
inline constexpr int64_t kMaxSpriteFilePixels = [] {
  int64_t largest = 0;
  for (const SpriteFiles& files : kSpriteFiles) {
    const int64_t pixels = int64_t{files.width} * files.height;
    if (pixels > largest) largest = pixels;
  }
  return 16 * largest;
}();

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

// The same for the game's sprite `id`, found by its index.
bool lookupSprite(SpriteId id, int32_t width, int32_t height, SpritePair& pair);

// Forgets every entry (tests and benchmarks).
void clearSpriteCache();

// How often the cache went to the file system since start or the last clear.
struct SpriteCacheStats {
  uint64_t fileChecks = 0;      // stamps taken
  uint64_t fileWatchPolls = 0;  // reads of the file watch's notices: one per frame
  uint64_t fileReads = 0;       // files read and decoded
};
SpriteCacheStats spriteCacheStats();
