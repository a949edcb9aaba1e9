// Sets a file's last-write time to the system's finest step, so a test can
// give two versions of a file times within one second of each other without
// waiting for a clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

// `seconds` since 1970 and `nanoseconds` within that second (Windows keeps
// them in 100-ns steps).
inline void setWriteTime(const std::filesystem::path& path, int64_t seconds, int32_t nanoseconds) {
#ifdef _WIN32
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
  const uint64_t ticks =
      static_cast<uint64_t>(seconds + kSecondsFrom1601To1970) * 10000000 + nanoseconds / 100;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  const HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
  CloseHandle(file);
#else
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
#endif
}
