// The sprite picture cache: the game's sprites in an array indexed by id, any
// other names in a small fixed table with linear search; both checked
// against the files' stamps, which inside a frame are taken again only when
// the file watch may have seen something happen to the file.
#include "graphics/sprite_cache.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_stamp.h"
#include "files/file_watch.h"
#include "graphics/bitmap.h"

namespace {

// Which frame is open, and what the cache has cost. Shared by both tables.
struct CacheClock {
  uint64_t epoch = 1;
  bool frameOpen = false;
  bool watchPolled = false;  // the file watch's notices read in this frame
  uint64_t useClock = 0;
  SpriteCacheStats stats;
};

CacheClock& cacheClock() {
  static CacheClock instance;
  return instance;
}

// Whether a file last checked in frame `checkedEpoch` is due for a check.
bool checkDue(uint64_t checkedEpoch) {
  const CacheClock& c = cacheClock();
  return !c.frameOpen || checkedEpoch != c.epoch;
}

// The present stamp of a file whose last known stamp is `last`, given with
// `ticket`. Outside a frame it is taken from the file every time. Inside a
// frame the watch's notices are read once, at the frame's first check; a
// file whose ticket still holds keeps its stamp, any other is watched again
// and stamped, with a new ticket.
FileStamp checkFile(const char* name, const FileStamp& last, FileTicket& ticket) {
  CacheClock& c = cacheClock();
  if (!c.frameOpen) {
    ++c.stats.fileChecks;
    return fileStampOf(name);
  }
  if (!c.watchPolled) {
    c.watchPolled = true;
    ++c.stats.fileWatchPolls;
    pollFileWatch();
  }
  if (fileUnchanged(ticket)) return last;
  ++c.stats.fileChecks;
  return watchFile(name, ticket);
}

bool acceptableSize(int32_t width, int32_t height) {
  return width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
         static_cast<int64_t>(width) * height <= kMaxBitmapPixels;
}

// One file's picture at one size. `version` is 0 until the file is read
// for its present stamp; a read that fails leaves no pixels but a version,
// so the file is not read again until its stamp changes.
struct Picture {
  std::vector<uint32_t> pixels;
  uint64_t version = 0;

  bool upToDate() const { return version != 0; }
  bool decoded() const { return !pixels.empty(); }
};

// Room for headers, a palette and a gap before the pixels in a sprite file.
constexpr uint64_t kSpriteFileHeadroomBytes = uint64_t{1} << 20;

// What reading a file for a sprite drawn at width x height may cost.
BmpLimits spriteFileLimits(int32_t width, int32_t height) {
  const int64_t pixels = std::max(kMaxSpriteFilePixels, int64_t{width} * height);
  return {pixels, static_cast<uint64_t>(pixels) * 4 + kSpriteFileHeadroomBytes};
}

// The files found too large, each with the stamp it had then: the warning
// is given once per version of a file. A few names at most (the game's and a
// caller's own); past kMaxNotices the oldest is forgotten.
struct TooLargeNotice {
  std::string name;
  FileStamp stamp;
};
constexpr size_t kMaxNotices = 64;

std::vector<TooLargeNotice>& tooLargeNotices() {
  static std::vector<TooLargeNotice> notices;
  return notices;
}

void warnTooLarge(const char* name, const FileStamp& stamp, const BmpFileRead& read,
                  const BmpLimits& limits) {
  std::vector<TooLargeNotice>& notices = tooLargeNotices();
  auto known = std::find_if(notices.begin(), notices.end(),
                            [&](const TooLargeNotice& n) { return n.name == name; });
  if (known != notices.end()) {
    if (known->stamp == stamp) return;
    notices.erase(known);
  }
  if (notices.size() >= kMaxNotices) notices.erase(notices.begin());
  notices.push_back({name, stamp});
  std::fprintf(stderr,
               "zelvora: %s is not drawn: its picture of %lld x %lld pixels is larger than a "
               "sprite's file may be (%lld pixels, %llu bytes)\n",
               name, static_cast<long long>(read.width), static_cast<long long>(read.height),
               static_cast<long long>(limits.maxPixels),
               static_cast<unsigned long long>(limits.maxFileBytes));
}

// Reads, decodes and scales the file, whose stamp is `stamp`, into `picture`.
void readPicture(const char* name, const FileStamp& stamp, int32_t width, int32_t height,
                 Picture& picture) {
  static uint64_t decodes = 0;
  ++cacheClock().stats.fileReads;
  picture.pixels = std::vector<uint32_t>();
  picture.version = ++decodes;
  const BmpLimits limits = spriteFileLimits(width, height);
  const BmpFileRead read = readBmpFileWithin(name, limits);
  if (read.bitmap) {
    picture.pixels = std::move(scaleNearest(*read.bitmap, width, height).pixels);
  } else if (read.tooLarge) {
    warnTooLarge(name, stamp, read, limits);
  }
}

// ---------------------------------------------------------------------------
// The game's sprites.

// Sizes kept per sprite: the bar is drawn at six, one per stroke.
constexpr size_t kSizesPerSprite = 8;

// Whether a sprite of the table is its own mask (drawn opaque): one file.
constexpr std::array<bool, kSpriteCount> kOwnMask = [] {
  std::array<bool, kSpriteCount> own{};
  for (size_t i = 0; i < kSpriteCount; ++i) {
    own[i] = std::string_view(kSpriteFiles[i].image) == kSpriteFiles[i].mask;
  }
  return own;
}();

struct SpriteSize {
  int32_t width = 0;  // 0: the slot is free
  int32_t height = 0;
  Picture image;
  Picture mask;  // unused for a sprite that is its own mask
  uint64_t lastUse = 0;
};

struct GameSprite {
  FileStamp imageStamp;
  FileStamp maskStamp;
  FileTicket imageTicket = 0;
  FileTicket maskTicket = 0;
  uint64_t checkedEpoch = 0;
  std::array<SpriteSize, kSizesPerSprite> sizes;
};

std::array<GameSprite, kSpriteCount>& gameSprites() {
  static std::array<GameSprite, kSpriteCount> sprites;
  return sprites;
}

// Checks the sprite's files if due; a file whose stamp changed is read again
// at each size when that size is next looked up.
void checkGameSprite(GameSprite& sprite, const SpriteFiles& files, bool ownMask) {
  if (!checkDue(sprite.checkedEpoch)) return;
  sprite.checkedEpoch = cacheClock().epoch;
  const FileStamp image = checkFile(files.image, sprite.imageStamp, sprite.imageTicket);
  const FileStamp mask =
      ownMask ? image : checkFile(files.mask, sprite.maskStamp, sprite.maskTicket);
  if (!(image == sprite.imageStamp)) {
    sprite.imageStamp = image;
    for (SpriteSize& size : sprite.sizes) size.image.version = 0;
  }
  if (!(mask == sprite.maskStamp)) {
    sprite.maskStamp = mask;
    for (SpriteSize& size : sprite.sizes) size.mask.version = 0;
  }
}

// The slot of width x height: the one holding it, else a free one or the
// one used longest ago, emptied.
SpriteSize& sizeSlot(GameSprite& sprite, int32_t width, int32_t height) {
  SpriteSize* chosen = &sprite.sizes[0];
  for (SpriteSize& size : sprite.sizes) {
    if (size.width == width && size.height == height) return size;
    if (size.lastUse < chosen->lastUse) chosen = &size;
  }
  chosen->width = width;
  chosen->height = height;
  chosen->image.version = 0;
  chosen->mask.version = 0;
  return *chosen;
}

// ---------------------------------------------------------------------------
// Any other names.

constexpr size_t kMaxEntries = 64;
// Pixels kept over all entries before older entries are dropped (64 MiB).
constexpr uint64_t kMaxCachedPixels = uint64_t{16} << 20;

struct NamedEntry {
  bool inUse = false;
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  FileStamp stamp;
  FileTicket ticket = 0;
  Picture picture;
  uint64_t checkedEpoch = 0;
  uint64_t lastUse = 0;
};

struct NamedTable {
  std::vector<NamedEntry> entries;
  uint64_t cachedPixels = 0;
};

NamedTable& namedTable() {
  static NamedTable instance;
  return instance;
}

void drop(NamedTable& t, NamedEntry& entry) {
  t.cachedPixels -= entry.picture.pixels.size();
  entry = NamedEntry();
}

// The entry for (name, width, height); the table holds at most one.
NamedEntry* find(NamedTable& t, const char* name, int32_t width, int32_t height) {
  for (NamedEntry& entry : t.entries) {
    if (entry.inUse && entry.width == width && entry.height == height &&
        std::strcmp(entry.name.c_str(), name) == 0) {
      return &entry;
    }
  }
  return nullptr;
}

// The entry used longest ago, other than `keep` and `keepToo`.
NamedEntry* leastRecent(NamedTable& t, const NamedEntry* keep, const NamedEntry* keepToo) {
  NamedEntry* oldest = nullptr;
  for (NamedEntry& entry : t.entries) {
    if (!entry.inUse || &entry == keep || &entry == keepToo) continue;
    if (oldest == nullptr || entry.lastUse < oldest->lastUse) oldest = &entry;
  }
  return oldest;
}

// A free slot for a new entry; `keep` (the other picture of the sprite being
// drawn) is never evicted. The table never grows past kMaxEntries, so
// references into it stay valid.
NamedEntry& freeSlot(NamedTable& t, const NamedEntry* keep) {
  if (t.entries.capacity() < kMaxEntries) t.entries.reserve(kMaxEntries);
  for (NamedEntry& entry : t.entries) {
    if (!entry.inUse) return entry;
  }
  if (t.entries.size() < kMaxEntries) return t.entries.emplace_back();
  NamedEntry& victim = *leastRecent(t, keep, nullptr);
  drop(t, victim);
  return victim;
}

// Reads the entry's file, first making room for its pixels.
void load(NamedTable& t, NamedEntry& entry, const NamedEntry* keep) {
  t.cachedPixels -= entry.picture.pixels.size();
  entry.picture.pixels = std::vector<uint32_t>();
  const uint64_t needed = static_cast<uint64_t>(entry.width) * entry.height;
  while (t.cachedPixels + needed > kMaxCachedPixels) {
    NamedEntry* victim = leastRecent(t, keep, &entry);
    if (victim == nullptr) break;
    drop(t, *victim);
  }
  readPicture(entry.name.c_str(), entry.stamp, entry.width, entry.height, entry.picture);
  t.cachedPixels += entry.picture.pixels.size();
}

// The entry of one file, checked against the file as the frame rules say.
NamedEntry& lookupNamed(const char* name, int32_t width, int32_t height, const NamedEntry* keep) {
  NamedTable& t = namedTable();
  NamedEntry* entry = find(t, name, width, height);
  if (entry == nullptr) {
    entry = &freeSlot(t, keep);
    entry->inUse = true;
    entry->name = name;
    entry->width = width;
    entry->height = height;
  }
  entry->lastUse = ++cacheClock().useClock;
  if (!checkDue(entry->checkedEpoch)) return *entry;
  entry->checkedEpoch = cacheClock().epoch;
  const FileStamp now = checkFile(name, entry->stamp, entry->ticket);
  if (!(now == entry->stamp)) {
    entry->stamp = now;
    if (now.kind == FileKind::Regular) {
      load(t, *entry, keep);
    } else {
      t.cachedPixels -= entry->picture.pixels.size();
      entry->picture = Picture();
    }
  }
  return *entry;
}

// The game's sprite that `imageFile` and `maskFile` name, if any.
const SpriteFiles* gameSpriteNamed(const char* imageFile, const char* maskFile) {
  for (const SpriteFiles& files : kSpriteFiles) {
    if ((files.image == imageFile || std::strcmp(files.image, imageFile) == 0) &&
        (files.mask == maskFile || std::strcmp(files.mask, maskFile) == 0)) {
      return &files;
    }
  }
  return nullptr;
}

bool answer(const Picture& image, const Picture& mask, SpritePair& pair) {
  if (!image.decoded() || !mask.decoded()) return false;
  pair.image = image.pixels.data();
  pair.mask = mask.pixels.data();
  pair.imageVersion = image.version;
  pair.maskVersion = mask.version;
  return true;
}

}  // namespace

void beginSpriteFrame() {
  CacheClock& c = cacheClock();
  ++c.epoch;
  c.frameOpen = true;
  c.watchPolled = false;
}

void endSpriteFrame() {
  cacheClock().frameOpen = false;
}

bool lookupSprite(SpriteId id, int32_t width, int32_t height, SpritePair& pair) {
  pair = SpritePair();
  const auto index = static_cast<size_t>(id);
  if (index >= kSpriteCount || !acceptableSize(width, height)) return false;
  const SpriteFiles& files = kSpriteFiles[index];
  const bool ownMask = kOwnMask[index];
  GameSprite& sprite = gameSprites()[index];
  checkGameSprite(sprite, files, ownMask);
  if (sprite.imageStamp.kind != FileKind::Regular || sprite.maskStamp.kind != FileKind::Regular) {
    return false;
  }
  SpriteSize& size = sizeSlot(sprite, width, height);
  size.lastUse = ++cacheClock().useClock;
  // The image is read before the mask.
  if (!size.image.upToDate()) {
    readPicture(files.image, sprite.imageStamp, width, height, size.image);
  }
  if (ownMask) return answer(size.image, size.image, pair);
  if (!size.mask.upToDate()) readPicture(files.mask, sprite.maskStamp, width, height, size.mask);
  return answer(size.image, size.mask, pair);
}

bool lookupSpritePair(const char* imageFile, const char* maskFile, int32_t width, int32_t height,
                      SpritePair& pair) {
  pair = SpritePair();
  if (imageFile == nullptr || maskFile == nullptr || !acceptableSize(width, height)) return false;
  if (const SpriteFiles* files = gameSpriteNamed(imageFile, maskFile)) {
    return lookupSprite(static_cast<SpriteId>(files - kSpriteFiles.data()), width, height, pair);
  }
  // The image is looked up before the mask; its entry is kept while the
  // mask's is made.
  const NamedEntry& image = lookupNamed(imageFile, width, height, nullptr);
  const NamedEntry& mask =
      std::strcmp(imageFile, maskFile) == 0 ? image : lookupNamed(maskFile, width, height, &image);
  return answer(image.picture, mask.picture, pair);
}

void clearSpriteCache() {
  gameSprites() = {};
  namedTable() = NamedTable();
  tooLargeNotices().clear();
  cacheClock().stats = SpriteCacheStats();
}

SpriteCacheStats spriteCacheStats() {
  return cacheClock().stats;
}
