// What a cue's wave file may be, and a bounded way to read one. A cue is
// played from inside the game's tick, so a file that is not a short wave
// (a named pipe, a device, a huge file, a header claiming a rate of 1 Hz)
// must be refused quickly, before anything large is read or allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/file_stamp.h"

// A cue is a short sound: at most a few seconds at an ordinary rate. These
// bounds keep one cue's decoded and converted samples to a few MB.
inline constexpr int32_t kMinCueRate = 8000;          // Hz
inline constexpr int32_t kMaxCueRate = 96000;         // Hz
inline constexpr int32_t kMaxCueChannels = 2;         // mono or stereo
inline constexpr int64_t kMaxCueFileBytes = 4 << 20;  // 4 MiB on disk
inline constexpr int32_t kMaxCueSeconds = 10;         // of decoded sound

enum class CueFileStatus {
  Ok,
  Missing,     // nothing there, or it cannot be opened
  NotRegular,  // a directory, pipe, socket or device (also through a link)
  TooLarge,    // more than kMaxCueFileBytes
  ReadFailed,
};

// Looks at the file `path` names, following links, without opening it; its
// stamp tells which version of the file is there.
CueFileStatus statCueFile(const char* path, FileStamp& stamp);

// Reads the regular file `path` names whole into `bytes` (which is resized
// to the bytes read), refusing from its size alone a file over the limit.
// The file is opened non-blocking, so a named pipe put in its place cannot
// hold the caller; `stamp` is that of the file actually read.
CueFileStatus readCueFile(const char* path, std::vector<uint8_t>& bytes, FileStamp& stamp);
// Files readCueFile has opened in this process, so a test can tell when a
// cue went to the disk.
uint64_t cueFilesOpened();

// Checks that `bytes` hold a RIFF/WAVE file whose format chunk comes before
// its data chunk and names 1..kMaxCueChannels channels at kMinCueRate..
// kMaxCueRate Hz. A data chunk (and RIFF size) claiming more bytes than the
// file holds is cut, in place, to what is there, so a decoder reading it
// allocates only for bytes that exist.
bool checkCueWave(uint8_t* bytes, size_t size);
