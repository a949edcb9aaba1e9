// The ways a file named by a bare name can change between two frames, each
// of which a cache that keeps what it made from the file must see from the
// next frame on. The file watch's tests and the sprite cache's tests run the
// same table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/bitmap/write_time.h"

namespace file_changes {

// A second long past: the first version and the rewrites get times of their
// own within it, whatever the clock says.
constexpr int64_t kSecond = 1700000000;
constexpr int32_t kFirstWrite = 100000000;  // 0.1 s into it

inline void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  ASSERT_TRUE(out.good()) << path;
}

// Writes the first version of `name`, at kFirstWrite into kSecond.
inline void writeFirstVersion(const std::filesystem::path& name,
                              const std::vector<uint8_t>& bytes) {
  writeBytes(name, bytes);
  setWriteTime(name, kSecond, kFirstWrite);
}

// What the name holds after the change.
enum class After {
  Second,      // the second version
  Missing,     // nothing
  FirstAgain,  // the first version's bytes, its attributes or times changed
};

using Step = std::function<void(const std::string& name, const std::vector<uint8_t>& second)>;

struct FileChange {
  const char* label = nullptr;
  bool startsMissing = false;  // no first version is written
  Step prepare = {};           // after the first version, before the first frame (may be empty)
  Step apply = {};             // between the frames
  After after = After::Second;
  // Whether the file's stamp differs after the change. A change of the
  // permissions alone moves only the change time, whose clock may step
  // coarser than the test runs.
  bool newStamp = true;
};

// `second` has the size of the first version.
inline std::vector<FileChange> fileChanges() {
  return {
      {.label = "RewrittenInPlaceAtTheSameSizeInTheSameSecond",
       .apply =
           [](const std::string& name, const std::vector<uint8_t>& second) {
             writeBytes(name, second);
             setWriteTime(name, kSecond, kFirstWrite + 500000000);
           }},
      {.label = "ReplacedByANewFileRenamedOverIt",
       .apply =
           [](const std::string& name, const std::vector<uint8_t>& second) {
             writeBytes("fresh.tmp", second);
             setWriteTime("fresh.tmp", kSecond, kFirstWrite);
             std::filesystem::rename("fresh.tmp", name);
           }},
      {.label = "Deleted",
       .apply = [](const std::string& name,
                   const std::vector<uint8_t>&) { ASSERT_TRUE(std::filesystem::remove(name)); },
       .after = After::Missing},
      {.label = "CreatedWhereThereWasNone",
       .startsMissing = true,
       .apply = [](const std::string& name,
                   const std::vector<uint8_t>& second) { writeBytes(name, second); }},
      // Nothing happens in the working directory: only the file itself is written.
      {.label = "WrittenThroughAHardLinkInAnotherFolder",
       .prepare =
           [](const std::string& name, const std::vector<uint8_t>&) {
             std::filesystem::create_directory("elsewhere");
             std::filesystem::create_hard_link(name, "elsewhere/link");
           },
       .apply =
           [](const std::string&, const std::vector<uint8_t>& second) {
             writeBytes("elsewhere/link", second);
             setWriteTime("elsewhere/link", kSecond, kFirstWrite + 300000000);
           }},
      {.label = "PermissionsChanged",
       .prepare =
           [](const std::string& name, const std::vector<uint8_t>&) {
             std::filesystem::permissions(name, std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::owner_write |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::others_read);
           },
       .apply =
           [](const std::string& name, const std::vector<uint8_t>&) {
             std::filesystem::permissions(
                 name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
           },
       .after = After::FirstAgain,
       .newStamp = false},
      // As touch -r does.
      {.label = "WriteTimeSet",
       .apply = [](const std::string& name,
                   const std::vector<uint8_t>&) { setWriteTime(name, kSecond + 1, kFirstWrite); },
       .after = After::FirstAgain},
      {.label = "WorkingDirectoryChangedToOneWithAnotherFileOfThatName",
       .prepare =
           [](const std::string& name, const std::vector<uint8_t>& second) {
             std::filesystem::create_directory("other");
             writeBytes(std::filesystem::path("other") / name, second);
             setWriteTime(std::filesystem::path("other") / name, kSecond, kFirstWrite);
           },
       .apply = [](const std::string&,
                   const std::vector<uint8_t>&) { std::filesystem::current_path("other"); }},
  };
}

}  // namespace file_changes
