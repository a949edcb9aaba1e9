// readBmpFile: regular files only, refused from their headers when those
// refuse them, and never read further than the picture they describe needs
// (counted by bmpFileBytesRead, so no test depends on timing).
//
// fileStampOf, which tells the sprite cache whether a file is still the
// version it read: the kind of thing a path names, and a stamp that changes
// with every rewrite and replacement, even within one second.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

#include "files/file_stamp.h"
#include "graphics/bitmap.h"
#include "tests/bitmap/bmp_builder.h"
#include "tests/bitmap/temp_dir.h"
#include "tests/bitmap/write_time.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

constexpr uint64_t kHugeFileBytes = uint64_t{300} << 20;
// The file header and the longest info header: all that is read of a file
// its headers refuse.
constexpr uint64_t kHeadBytes = 14 + 124;

std::vector<uint8_t> smallBitmap() {
  Bitmap picture(5, 3);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    picture.pixels[i] = static_cast<uint32_t>(i * 0x0A0B0C);
  }
  return encodeBmp24(picture);
}

// Writes `bytes` and then grows the file to `size` bytes (a sparse tail of
// zeros where the file system allows).
void writeSized(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                uint64_t size) {
  ASSERT_TRUE(writeFile(path.string(), bytes));
  std::filesystem::resize_file(path, size);
}

struct Read {
  std::optional<Bitmap> bitmap;
  uint64_t bytesRead;
};

Read readCounting(const std::filesystem::path& path) {
  const uint64_t before = bmpFileBytesRead();
  Read read;
  read.bitmap = readBmpFile(path.string());
  read.bytesRead = bmpFileBytesRead() - before;
  return read;
}

TEST(ReadBmpFile, ReadsAWholeBitmapOnce) {
  TempDir dir;
  const std::vector<uint8_t> file = smallBitmap();
  ASSERT_TRUE(writeFile((dir.path() / "a.bmp").string(), file));
  const Read read = readCounting(dir.path() / "a.bmp");
  ASSERT_TRUE(read.bitmap);
  EXPECT_EQ(read.bitmap->pixels, decodeBmp(file.data(), file.size())->pixels);
  EXPECT_EQ(read.bytesRead, file.size());
}

// A bitmap followed by hundreds of megabytes: only the bitmap is read.
TEST(ReadBmpFile, ReadsOnlyWhatTheHeadersDescribe) {
  TempDir dir;
  const std::vector<uint8_t> file = smallBitmap();
  writeSized(dir.path() / "tail.bmp", file, kHugeFileBytes);
  const Read read = readCounting(dir.path() / "tail.bmp");
  ASSERT_TRUE(read.bitmap);
  EXPECT_EQ(read.bitmap->pixels, decodeBmp(file.data(), file.size())->pixels);
  EXPECT_EQ(read.bytesRead, file.size());
}

// A file without its last row's padding reads as the whole picture.
TEST(ReadBmpFile, LastRowPaddingMayBeMissing) {
  TempDir dir;
  std::vector<uint8_t> file = smallBitmap();  // 5 x 24 bits: 15 bytes a row, padded to 16
  const std::optional<Bitmap> whole = decodeBmp(file.data(), file.size());
  file.pop_back();
  ASSERT_TRUE(writeFile((dir.path() / "short.bmp").string(), file));
  const Read read = readCounting(dir.path() / "short.bmp");
  ASSERT_TRUE(read.bitmap);
  EXPECT_EQ(read.bitmap->pixels, whole->pixels);
}

// A run-length file reads to its end, however it is laid out.
TEST(ReadBmpFile, RunLengthFileOfAnOddWidth) {
  TempDir dir;
  BmpParts parts;
  parts.width = 15;
  parts.height = 2;
  parts.bitsPerPixel = 8;
  parts.compression = 1;
  parts.palette = {0x000000, 0x112233, 0x445566};
  std::vector<uint32_t> indexes(30, 1);
  for (size_t i = 15; i < 30; ++i) indexes[i] = 2;
  parts.pixelData = encodeRle(indexes, 15, 2, 8);
  const std::vector<uint8_t> file = buildBmp(parts);
  ASSERT_TRUE(writeFile((dir.path() / "rle.bmp").string(), file));
  const Read read = readCounting(dir.path() / "rle.bmp");
  ASSERT_TRUE(read.bitmap);
  std::vector<uint32_t> expected(30, 0x112233);
  for (size_t i = 15; i < 30; ++i) expected[i] = 0x445566;
  EXPECT_EQ(read.bitmap->pixels, expected);
  EXPECT_EQ(read.bytesRead, file.size());
}

struct RefusedCase {
  const char* name;
  // Makes the file (or what stands in its place) at the given path; false
  // when the platform can't make it.
  std::function<bool(const std::filesystem::path&)> make;
  uint64_t maxBytesRead;
};

std::vector<RefusedCase> refusedCases() {
  std::vector<RefusedCase> cases = {
      {"missing", [](const std::filesystem::path&) { return true; }, 0},
      {"directory",
       [](const std::filesystem::path& p) { return std::filesystem::create_directory(p); }, 0},
      {"empty", [](const std::filesystem::path& p) { return writeFile(p.string(), {}); }, 0},
      {"huge_file_of_zeros",
       [](const std::filesystem::path& p) {
         writeSized(p, {}, kHugeFileBytes);
         return true;
       },
       kHeadBytes},
      {"huge_file_with_bad_header",
       [](const std::filesystem::path& p) {
         std::vector<uint8_t> file = smallBitmap();
         set32(file, 14, 64);  // no such info header
         writeSized(p, file, kHugeFileBytes);
         return true;
       },
       kHeadBytes},
      {"headers_describe_more_than_the_file_holds",
       [](const std::filesystem::path& p) {
         BmpParts parts;
         parts.width = 16384;
         parts.height = 4096;
         parts.bitsPerPixel = 32;
         parts.pixelData.assign(4096, 0);
         return writeFile(p.string(), buildBmp(parts));
       },
       kHeadBytes},
  };
#ifndef _WIN32
  cases.push_back(
      {"fifo", [](const std::filesystem::path& p) { return mkfifo(p.string().c_str(), 0600) == 0; },
       0});
  cases.push_back({"link_to_dev_zero",
                   [](const std::filesystem::path& p) {
                     std::error_code error;
                     std::filesystem::create_symlink("/dev/zero", p, error);
                     return !error;
                   },
                   0});
#endif
  return cases;
}

class RefusedFileTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedFileTest, GivesNoBitmapWithoutReadingItAll) {
  TempDir dir;
  const std::filesystem::path path = dir.path() / "sprite.bmp";
  ASSERT_TRUE(GetParam().make(path));
  const Read read = readCounting(path);
  EXPECT_FALSE(read.bitmap);
  EXPECT_LE(read.bytesRead, GetParam().maxBytesRead);
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedFileTest, testing::ValuesIn(refusedCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// readBmpFileWithin: a file whose sound headers describe more than the
// limits allow, in pixels or in bytes to read, is refused as too large from
// its headers; anything else is read as readBmpFile reads it.
struct LimitCase {
  const char* name;
  std::vector<uint8_t> file;
  BmpLimits limits;
  bool tooLarge;
  bool decodes;  // within the limits
  int64_t width;
  int64_t height;
};

// An 8-bit picture with all its pixel data (a real file, not a header).
std::vector<uint8_t> paletted(int32_t width, int32_t height, uint32_t pixelOffset = 0) {
  BmpParts parts;
  parts.width = width;
  parts.height = height;
  parts.bitsPerPixel = 8;
  parts.palette = {0x102030, 0x405060};
  parts.pixelData.assign(static_cast<size_t>((width + 3) / 4 * 4) * height, 1);
  if (pixelOffset != 0) {
    parts.pixelData.insert(parts.pixelData.begin(), pixelOffset - (14 + 40 + 8), 0);
    parts.pixelOffset = pixelOffset;
  }
  return buildBmp(parts);
}

std::vector<LimitCase> limitCases() {
  const BmpLimits small{1000, 64 << 10};
  BmpParts headerOnly;  // 16384 x 4096 at 32 bits, with no pixels after the headers
  headerOnly.width = 16384;
  headerOnly.height = -4096;
  headerOnly.bitsPerPixel = 32;
  BmpParts badBits = headerOnly;
  badBits.bitsPerPixel = 7;
  BmpParts rle;
  rle.width = 10;
  rle.height = 10;
  rle.bitsPerPixel = 8;
  rle.compression = 1;
  rle.palette = {0x102030};
  rle.pixelData.assign(70 << 10, 0);  // end-of-line commands, far more than 10 rows need
  return {
      {"header_of_a_huge_picture", buildBmp(headerOnly), small, true, false, 16384, 4096},
      {"header_of_a_huge_picture_within_the_readers_bounds", buildBmp(headerOnly), BmpLimits{},
       false, false, 16384, 4096},
      {"whole_picture_one_pixel_over", paletted(1001, 1), small, true, false, 1001, 1},
      {"whole_picture_at_the_limit", paletted(40, 25), small, false, true, 40, 25},
      {"wider_than_the_reader_takes", paletted(16385, 1), BmpLimits{}, true, false, 16385, 1},
      {"pixels_after_a_gap_past_the_byte_limit", paletted(10, 10, 80 << 10), small, true, false, 10,
       10},
      {"pixels_after_a_gap_within_the_byte_limit", paletted(10, 10, 8 << 10), small, false, true,
       10, 10},
      {"run_length_stream_past_the_byte_limit", buildBmp(rle), small, true, false, 10, 10},
      {"huge_header_that_is_malformed", buildBmp(badBits), small, false, false, 0, 0},
  };
}

class LimitedReadTest : public testing::TestWithParam<LimitCase> {};

TEST_P(LimitedReadTest, RefusesWhatIsTooLargeFromItsHeaders) {
  const LimitCase& c = GetParam();
  TempDir dir;
  const std::filesystem::path path = dir.path() / "sprite.bmp";
  ASSERT_TRUE(writeFile(path.string(), c.file));
  const uint64_t before = bmpFileBytesRead();
  const BmpFileRead read = readBmpFileWithin(path.string(), c.limits);
  const uint64_t bytesRead = bmpFileBytesRead() - before;
  EXPECT_EQ(read.tooLarge, c.tooLarge);
  EXPECT_EQ(read.bitmap.has_value(), c.decodes);
  if (c.tooLarge) {
    EXPECT_LE(bytesRead, kHeadBytes);
    EXPECT_EQ(read.width, c.width);
    EXPECT_EQ(read.height, c.height);
  }
  if (c.decodes) {
    EXPECT_EQ(read.bitmap->width, c.width);
    EXPECT_EQ(read.bitmap->height, c.height);
    EXPECT_EQ(read.bitmap->pixels, decodeBmp(c.file.data(), c.file.size())->pixels);
  }
  // Within the reader's own bounds each of these files reads as decodeBmp
  // decodes it.
  EXPECT_EQ(readBmpFile(path.string()).has_value(),
            decodeBmp(c.file.data(), c.file.size()).has_value());
}

INSTANTIATE_TEST_SUITE_P(Files, LimitedReadTest, testing::ValuesIn(limitCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// A second long past: the tests give the files times of their own.
constexpr int64_t kSecond = 1700000000;
constexpr int32_t kFirstWrite = 100000000;  // 0.1 s into it

TEST(FileStamp, TellsWhatAPathNames) {
  TempDir dir;
  const std::filesystem::path file = dir.path() / "a.bmp";
  const std::vector<uint8_t> bytes = smallBitmap();
  ASSERT_TRUE(writeFile(file.string(), bytes));
  const FileStamp regular = fileStampOf(file.string().c_str());
  EXPECT_EQ(regular.kind, FileKind::Regular);
  EXPECT_EQ(regular.size, bytes.size());
  EXPECT_EQ(fileStampOf(file.string().c_str()), regular) << "an untouched file keeps its stamp";

  EXPECT_EQ(fileStampOf((dir.path() / "missing.bmp").string().c_str()), FileStamp());
  EXPECT_EQ(fileStampOf(dir.path().string().c_str()).kind, FileKind::Other);
#ifndef _WIN32
  const std::filesystem::path pipe = dir.path() / "pipe.bmp";
  ASSERT_EQ(mkfifo(pipe.string().c_str(), 0600), 0);
  EXPECT_EQ(fileStampOf(pipe.string().c_str()).kind, FileKind::Other);
  const std::filesystem::path link = dir.path() / "link.bmp";
  std::filesystem::create_symlink("a.bmp", link);
  EXPECT_EQ(fileStampOf(link.string().c_str()), regular) << "a link is stamped as its file";
#endif
}

struct StampChange {
  const char* name;
  // Puts a new version in place of the file at `path`, which holds `bytes`
  // and was written at kFirstWrite into kSecond.
  std::function<void(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)> apply;
  bool sameFile;  // the same file rewritten (its number kept), not a new one
};

std::vector<uint8_t> flipped(std::vector<uint8_t> bytes) {
  bytes.back() ^= 0xFF;
  return bytes;
}

// Writes `bytes` to `path` at kFirstWrite into kSecond; the stamp of that version.
FileStamp writeFirstVersion(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  EXPECT_TRUE(writeFile(path.string(), bytes));
  setWriteTime(path, kSecond, kFirstWrite);
  return fileStampOf(path.string().c_str());
}

#ifndef _WIN32
// A rewrite at the same size whose write time is put back (as cp -p and
// touch -r do) is still a new version: the change time moves with every
// write. That clock may step coarser than a rewrite takes, so the rewrite
// is repeated until the clock has moved on from the first version's.
TEST(FileStamp, RewriteWithItsWriteTimePutBackIsANewVersion) {
  TempDir dir;
  const std::filesystem::path path = dir.path() / "a.bmp";
  const std::vector<uint8_t> bytes = smallBitmap();
  const FileStamp before = writeFirstVersion(path, bytes);
  FileStamp after = before;
  for (int tries = 0; tries < 2000 && after.changeTime == before.changeTime; ++tries) {
    if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(writeFile(path.string(), flipped(bytes)));
    setWriteTime(path, kSecond, kFirstWrite);
    after = fileStampOf(path.string().c_str());
  }
  ASSERT_NE(after.changeTime, before.changeTime) << "the change time never moved";
  EXPECT_EQ(after.size, before.size);
  EXPECT_EQ(after.writeTime, before.writeTime);
  EXPECT_NE(after, before);
}
#endif

class FileStampChange : public testing::TestWithParam<StampChange> {};

TEST_P(FileStampChange, GivesANewStamp) {
  TempDir dir;
  const std::filesystem::path path = dir.path() / "a.bmp";
  const std::vector<uint8_t> bytes = smallBitmap();
  const FileStamp before = writeFirstVersion(path, bytes);
  GetParam().apply(path, bytes);
  const FileStamp after = fileStampOf(path.string().c_str());
  EXPECT_EQ(after.kind, FileKind::Regular);
  EXPECT_NE(after, before);
  EXPECT_EQ(after.fileNumber == before.fileNumber, GetParam().sameFile);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, FileStampChange,
    testing::Values(
        StampChange{"RewrittenAtTheSameSizeInTheSameSecond",
                    [](const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
                      ASSERT_TRUE(writeFile(p.string(), flipped(bytes)));
                      setWriteTime(p, kSecond, kFirstWrite + 500000000);
                    },
                    true},
        StampChange{"RewrittenAtTheSameSizeATickLater",
                    [](const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
                      ASSERT_TRUE(writeFile(p.string(), flipped(bytes)));
                      setWriteTime(p, kSecond, kFirstWrite + 100);
                    },
                    true},
        StampChange{"GrownWithItsTimeKept",
                    [](const std::filesystem::path& p, std::vector<uint8_t> bytes) {
                      bytes.push_back(0);
                      ASSERT_TRUE(writeFile(p.string(), bytes));
                      setWriteTime(p, kSecond, kFirstWrite);
                    },
                    true},
        StampChange{"ReplacedAtTheSameSizeAndTime",
                    [](const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
                      const std::filesystem::path fresh = p.parent_path() / "fresh.bmp";
                      ASSERT_TRUE(writeFile(fresh.string(), flipped(bytes)));
                      setWriteTime(fresh, kSecond, kFirstWrite);
                      std::filesystem::rename(fresh, p);
                    },
                    false}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
