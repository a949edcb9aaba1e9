// A cabinet's play record as it is played (cabinet/play_record.h): the
// cabinet it started from, then each tick's inputs, appended as the ticks
// run, with the server's hash as a comment every few ticks
// ("# hash <tick> <16 hex digits>", the cabinet's hash after that tick) so a
// replay of the record can be checked against the server.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cabinet/cabinet.h"

class RecordWriter {
 public:
  RecordWriter() = default;
  ~RecordWriter();
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // Starts a record of `start` in a new file in `folder` named after the
  // cabinet and its tick. False with `error` when it can't be made.
  bool open(const std::string& folder, const std::string& code, const Cabinet& start,
            std::string& error);
  void inputs(int64_t tick, const std::vector<CabinetInput>& inputs);
  void hash(int64_t tick, uint64_t hash);
  void flush();
  // Writes the end line and closes the file.
  void end(int64_t tick);
  const std::string& path() const { return path_; }
  // The bytes written to the current file so far.
  int64_t bytes() const;

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};
