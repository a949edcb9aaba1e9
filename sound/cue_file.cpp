#include "sound/cue_file.h"

#include <cstring>

#include "files/read_file.h"

namespace {

CueFileStatus classify(const FileStamp& stamp) {
  switch (stamp.kind) {
    case FileKind::Missing:
      return CueFileStatus::Missing;
    case FileKind::Other:
      return CueFileStatus::NotRegular;
    case FileKind::Regular:
      break;
  }
  if (stamp.size > static_cast<uint64_t>(kMaxCueFileBytes)) return CueFileStatus::TooLarge;
  return CueFileStatus::Ok;
}

uint32_t readLe(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

uint64_t filesOpened = 0;

void writeLe32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

CueFileStatus statCueFile(const char* path, FileStamp& stamp) {
  stamp = fileStampOf(path);
  return classify(stamp);
}

CueFileStatus readCueFile(const char* path, std::vector<uint8_t>& bytes, FileStamp& stamp) {
  FileRead file = readWholeFile(path, static_cast<uint64_t>(kMaxCueFileBytes));
  if (file.status != ReadStatus::Missing) ++filesOpened;
  stamp = file.stamp;
  bytes = std::move(file.bytes);
  switch (file.status) {
    case ReadStatus::Ok:
      return CueFileStatus::Ok;
    case ReadStatus::Missing:
      return CueFileStatus::Missing;
    case ReadStatus::NotRegular:
      return CueFileStatus::NotRegular;
    case ReadStatus::TooLarge:
      return CueFileStatus::TooLarge;
    case ReadStatus::ReadFailed:
      break;
  }
  return CueFileStatus::ReadFailed;
}

uint64_t cueFilesOpened() {
  return filesOpened;
}

bool checkCueWave(uint8_t* bytes, size_t size) {
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
    return false;
  }
  if (readLe(bytes + 4, 4) > size - 8) writeLe32(bytes + 4, static_cast<uint32_t>(size - 8));
  bool haveFormat = false;
  // Chunks: a 4-byte id, a 4-byte little-endian length, the body, padded to
  // an even length.
  uint64_t at = 12;
  while (at + 8 <= size) {
    uint8_t* chunk = bytes + at;
    const uint64_t length = readLe(chunk + 4, 4);
    const uint64_t available = size - (at + 8);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16 || available < 16) return false;
      const auto channels = static_cast<int32_t>(readLe(chunk + 10, 2));
      const auto rate = static_cast<int64_t>(readLe(chunk + 12, 4));
      if (channels < 1 || channels > kMaxCueChannels) return false;
      if (rate < kMinCueRate || rate > kMaxCueRate) return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return false;
      if (length > available) writeLe32(chunk + 4, static_cast<uint32_t>(available));
      return true;
    }
    at += 8 + length + (length & 1);
  }
  return false;
}
