// The sprite picture cache: a small fixed table with linear search, checked
// against the file's identity with one stat call (no allocation, and
// sub-second times and the inode where the C library reports them).
#include "graphics/sprite_cache.h"

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "graphics/bitmap.h"

namespace {

constexpr size_t kMaxEntries = 64;
// Pixels kept over all entries before older entries are dropped (64 MiB).
constexpr uint64_t kMaxCachedPixels = uint64_t{16} << 20;

// What identifies one version of a file on disk.
struct FileStamp {
  bool exists = false;
  uint64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  int64_t changedSeconds = 0;
  int64_t changedNanoseconds = 0;
  uint64_t inode = 0;
  uint64_t device = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stampOf(const char* name) {
  FileStamp stamp;
#ifdef _WIN32
  struct _stat64 info;
  if (_stat64(name, &info) != 0) return stamp;
  stamp.modifiedSeconds = info.st_mtime;
  stamp.changedSeconds = info.st_ctime;  // creation time on Windows
#else
  struct stat info;
  if (stat(name, &info) != 0) return stamp;
  stamp.modifiedSeconds = info.st_mtim.tv_sec;
  stamp.modifiedNanoseconds = info.st_mtim.tv_nsec;
  stamp.changedSeconds = info.st_ctim.tv_sec;
  stamp.changedNanoseconds = info.st_ctim.tv_nsec;
  stamp.inode = static_cast<uint64_t>(info.st_ino);
  stamp.device = static_cast<uint64_t>(info.st_dev);
#endif
  stamp.exists = true;
  stamp.size = static_cast<uint64_t>(info.st_size);
  return stamp;
}

struct Entry {
  bool inUse = false;
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  FileStamp stamp;
  bool decoded = false;
  uint64_t version = 0;  // the decode's number, see SpritePair
  uint64_t checkedEpoch = 0;
  uint64_t lastUse = 0;
  std::vector<uint32_t> pixels;  // width x height once decoded
};

// A name pointer a lookup was called with and the entry it found.
struct RecentFind {
  const char* name = nullptr;
  Entry* entry = nullptr;
};

// A sprite's name pointers and size, and the entries a lookup of it found in
// the frame of `epoch`.
struct PairFind {
  const char* imageName = nullptr;
  const char* maskName = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  uint64_t epoch = 0;
  Entry* image = nullptr;
  Entry* mask = nullptr;
};

struct Cache {
  std::vector<Entry> entries;
  // The last few finds, tried before the table (see find). Entries never
  // move (the table is reserved to its full size before the first one is
  // made), so the pointers stay valid until clearSpriteCache.
  std::array<RecentFind, 8> recent{};
  size_t nextRecent = 0;
  // The last few sprites looked up in the open frame (see lookupSpritePair).
  std::array<PairFind, 4> recentPairs{};
  size_t nextRecentPair = 0;
  uint64_t epoch = 1;
  bool frameOpen = false;
  uint64_t useClock = 0;
  uint64_t cachedPixels = 0;
  SpriteCacheStats stats;
};

Cache& cache() {
  static Cache instance;
  return instance;
}

void drop(Cache& c, Entry& entry) {
  c.cachedPixels -= entry.pixels.size();
  entry = Entry();
}

bool holds(const Entry& entry, const char* name, int32_t width, int32_t height) {
  return entry.inUse && entry.width == width && entry.height == height &&
         std::strcmp(entry.name.c_str(), name) == 0;
}

// The entry for (name, width, height); the table holds at most one.
//
// The game names its files with the same string literals on every call, so
// the entries found for the last few name pointers are tried first. A hint
// only says where to look: the entry is still compared in full (a caller may
// reuse one buffer for different names, and the entry may have been dropped
// or reused since), so the answer is the one the plain search gives.
Entry* find(Cache& c, const char* name, int32_t width, int32_t height) {
  for (const RecentFind& recent : c.recent) {
    if (recent.name == name && recent.entry != nullptr &&
        holds(*recent.entry, name, width, height)) {
      return recent.entry;
    }
  }
  for (Entry& entry : c.entries) {
    if (holds(entry, name, width, height)) {
      c.recent[c.nextRecent] = RecentFind{name, &entry};
      c.nextRecent = (c.nextRecent + 1) % c.recent.size();
      return &entry;
    }
  }
  return nullptr;
}

// The entry used longest ago, other than `keep` and `keepToo`.
Entry* leastRecent(Cache& c, const Entry* keep, const Entry* keepToo) {
  Entry* oldest = nullptr;
  for (Entry& entry : c.entries) {
    if (!entry.inUse || &entry == keep || &entry == keepToo) continue;
    if (oldest == nullptr || entry.lastUse < oldest->lastUse) oldest = &entry;
  }
  return oldest;
}

// A free slot for a new entry; `keep` (the other picture of the sprite being
// drawn) is never evicted. The table never grows past kMaxEntries, so
// pointers into it stay valid.
Entry* freeSlot(Cache& c, const Entry* keep) {
  if (c.entries.capacity() < kMaxEntries) c.entries.reserve(kMaxEntries);
  for (Entry& entry : c.entries) {
    if (!entry.inUse) return &entry;
  }
  if (c.entries.size() < kMaxEntries) return &c.entries.emplace_back();
  Entry* victim = leastRecent(c, keep, nullptr);
  drop(c, *victim);
  return victim;
}

// Reads, decodes and scales the file into the entry.
void load(Cache& c, Entry& entry, const Entry* keep) {
  ++c.stats.fileReads;
  c.cachedPixels -= entry.pixels.size();
  entry.pixels = std::vector<uint32_t>();
  entry.decoded = false;
  std::optional<Bitmap> bitmap = readBmpFile(entry.name);
  if (!bitmap) return;
  const uint64_t needed = static_cast<uint64_t>(entry.width) * entry.height;
  while (c.cachedPixels + needed > kMaxCachedPixels) {
    Entry* victim = leastRecent(c, keep, &entry);
    if (victim == nullptr) break;
    drop(c, *victim);
  }
  entry.pixels = std::move(scaleNearest(*bitmap, entry.width, entry.height).pixels);
  entry.decoded = true;
  static uint64_t decodes = 0;
  entry.version = ++decodes;
  c.cachedPixels += entry.pixels.size();
}

// The entry of one file, checked against the file as the frame rules say;
// its picture is there when `decoded` is set.
Entry& lookup(const char* name, int32_t width, int32_t height, const Entry* keep) {
  Cache& c = cache();
  Entry* entry = find(c, name, width, height);
  if (entry != nullptr) {
    entry->lastUse = ++c.useClock;
    if (c.frameOpen && entry->checkedEpoch == c.epoch) return *entry;
  }
  ++c.stats.fileChecks;
  const FileStamp now = stampOf(name);
  if (entry == nullptr) {
    entry = freeSlot(c, keep);
    entry->inUse = true;
    entry->name = name;
    entry->width = width;
    entry->height = height;
    entry->lastUse = ++c.useClock;
    entry->stamp = FileStamp();
  }
  entry->checkedEpoch = c.epoch;
  if (!(now == entry->stamp)) {
    entry->stamp = now;
    if (now.exists) {
      load(c, *entry, keep);
    } else {
      c.cachedPixels -= entry->pixels.size();
      entry->pixels = std::vector<uint32_t>();
      entry->decoded = false;
    }
  }
  return *entry;
}

}  // namespace

void beginSpriteFrame() {
  Cache& c = cache();
  ++c.epoch;
  c.frameOpen = true;
}

void endSpriteFrame() {
  cache().frameOpen = false;
}

bool lookupSpritePair(const char* imageFile, const char* maskFile, int32_t width, int32_t height,
                      SpritePair& pair) {
  pair = SpritePair();
  if (imageFile == nullptr || maskFile == nullptr || width <= 0 || height <= 0) return false;
  if (width > kMaxBitmapSide || height > kMaxBitmapSide ||
      static_cast<int64_t>(width) * height > kMaxBitmapPixels) {
    return false;
  }
  Cache& c = cache();
  // In an open frame, a sprite whose two entries were both checked in this
  // frame is answered from them: lookup would find the same entries, stamp
  // them used (image, then mask) and check nothing more. The entries are
  // still compared in full, as find does.
  if (c.frameOpen) {
    for (const PairFind& recent : c.recentPairs) {
      if (recent.epoch != c.epoch || recent.imageName != imageFile || recent.maskName != maskFile ||
          recent.width != width || recent.height != height ||
          recent.image->checkedEpoch != c.epoch || recent.mask->checkedEpoch != c.epoch ||
          !holds(*recent.image, imageFile, width, height) ||
          !holds(*recent.mask, maskFile, width, height)) {
        continue;
      }
      recent.image->lastUse = ++c.useClock;
      if (recent.mask != recent.image) recent.mask->lastUse = ++c.useClock;
      if (!recent.image->decoded || !recent.mask->decoded) return false;
      pair.image = recent.image->pixels.data();
      pair.mask = recent.mask->pixels.data();
      pair.imageVersion = recent.image->version;
      pair.maskVersion = recent.mask->version;
      return true;
    }
  }
  // The image is looked up before the mask; its entry is kept while the
  // mask's is made.
  Entry& image = lookup(imageFile, width, height, nullptr);
  Entry& mask = imageFile == maskFile || std::strcmp(imageFile, maskFile) == 0
                    ? image
                    : lookup(maskFile, width, height, &image);
  if (c.frameOpen) {
    // Entries never move while they are in the table (see find).
    c.recentPairs[c.nextRecentPair] =
        PairFind{imageFile, maskFile, width, height, c.epoch, &image, &mask};
    c.nextRecentPair = (c.nextRecentPair + 1) % c.recentPairs.size();
  }
  if (!image.decoded || !mask.decoded) return false;
  pair.image = image.pixels.data();
  pair.mask = mask.pixels.data();
  pair.imageVersion = image.version;
  pair.maskVersion = mask.version;
  return true;
}

void clearSpriteCache() {
  Cache& c = cache();
  c.entries.clear();
  c.recent = {};
  c.nextRecent = 0;
  c.recentPairs = {};
  c.nextRecentPair = 0;
  c.cachedPixels = 0;
  c.stats = SpriteCacheStats();
}

SpriteCacheStats spriteCacheStats() {
  return cache().stats;
}
