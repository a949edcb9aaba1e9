/*
 * Writes a play record as text, line by line. open() creates the file and writes the starting
 * cabinet, inputs() and hash() append in the order they are called, and end() writes the last line
 * and closes. file_ is null before open() and after end(), and the appending calls then do
 * nothing.
 */
#include "server/record_writer.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cabinet/play_record.h"

// A record still open here is closed without an end line.
RecordWriter::~RecordWriter() {
  if (file_) std::fclose(file_);
}

bool RecordWriter::open(const std::string& folder, const std::string& code, const Cabinet& start,
                        std::string& error) {
  std::error_code ec;
  // The result in ec is not read: if the folder is missing, fopen below fails and gives the error.
  std::filesystem::create_directories(folder, ec);
  const std::string base = folder + "/" + code + "-" + std::to_string(start.tick);
  // Only a name already taken moves on to the next one. Code ABC at tick 500 tries ABC-500.record,
  // then ABC-500-1.record, up to ABC-500-999.record.
  for (int n = 0; n < 1000 && !file_; ++n) {
    path_ = base + (n == 0 ? "" : "-" + std::to_string(n)) + ".record";
    // "x": never write over a record an earlier run left.
    file_ = std::fopen(path_.c_str(), "wx");
    if (!file_ && errno != EEXIST) break;
  }
  if (!file_) {
    error = path_ + ": cannot write: " + std::strerror(errno);
    return false;
  }
  const std::string head = formatPlayRecord(start, {});
  std::fwrite(head.data(), 1, head.size(), file_);
  // Pushes the head out at once; later lines may wait in the stdio buffer until flush() or end().
  std::fflush(file_);
  return true;
}

void RecordWriter::inputs(int64_t tick, const std::vector<CabinetInput>& inputs) {
  if (!file_) return;
  for (const CabinetInput& in : inputs) {
    switch (in.kind) {
      case CabinetInputKind::Seat:
        std::fprintf(file_, "%lld seat %d %llu %d\n", static_cast<long long>(tick), in.station,
                     static_cast<unsigned long long>(in.player), in.medals);
        break;
      case CabinetInputKind::Leave:
        std::fprintf(file_, "%lld leave %d\n", static_cast<long long>(tick), in.station);
        break;
      case CabinetInputKind::Key:
        std::fprintf(file_, "%lld key %d %s\n", static_cast<long long>(tick), in.station,
                     in.chute == Chute::Left ? "left" : "right");
        break;
      case CabinetInputKind::Refill:
        std::fprintf(file_, "%lld refill %d %d\n", static_cast<long long>(tick), in.station,
                     in.medals);
        break;
    }
  }
}

void RecordWriter::hash(int64_t tick, uint64_t hash) {
  if (file_)
    std::fprintf(file_, "# hash %lld %016llx\n", static_cast<long long>(tick),
                 static_cast<unsigned long long>(hash));
}

void RecordWriter::flush() {
  if (file_) std::fflush(file_);
}

void RecordWriter::end(int64_t tick) {
  if (!file_) return;
  std::fprintf(file_, "%lld end\n", static_cast<long long>(tick));
  std::fclose(file_);
  file_ = nullptr;
}

// ftell counts bytes still in the stdio buffer too, so no flush is needed first.
int64_t RecordWriter::bytes() const { return file_ ? static_cast<int64_t>(std::ftell(file_)) : 0; }
