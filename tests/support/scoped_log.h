// The shared log pointed at a temporary file while it lives, its trace switch
// on when asked: the messages written since the last look, without their
// dates, and whether the file holds a text.
#pragma once

#include <string>
#include <vector>

#include "core/log_file.h"
#include "tests/support/temp_dir.h"

namespace kestrune::test {

class ScopedLog {
 public:
  explicit ScopedLog(bool trace = false) : path_(dir_.File("kestrune.log")), trace_(trace) {
    LogFile.Open(path_);
    if (trace_) LogFile.SetTraceOn(true);
    start_ = ReadFileBytes(path_).size();
  }
  ~ScopedLog() {
    if (trace_) LogFile.SetTraceOn(false);
    LogFile.Open(std::string());
  }
  ScopedLog(const ScopedLog&) = delete;
  ScopedLog& operator=(const ScopedLog&) = delete;

  // "[Level] message" for every line written since the last call (the start
  // lines of the file left out).
  std::vector<std::string> Take() {
    const std::string bytes = ReadFileBytes(path_);
    std::vector<std::string> lines;
    size_t at = start_;
    while (at < bytes.size()) {
      size_t end = bytes.find("\r\n", at);
      if (end == std::string::npos) end = bytes.size();
      const std::string line = bytes.substr(at, end - at);
      // "[date][Level] message": drop the date.
      const size_t date = line.find(']');
      lines.push_back(date == std::string::npos ? line : line.substr(date + 1));
      at = end + 2;
    }
    start_ = bytes.size();
    return lines;
  }
  bool Holds(const std::string& text) const { return ReadFileBytes(path_).find(text) != std::string::npos; }

 private:
  TempDir dir_;
  std::string path_;
  bool trace_;
  size_t start_ = 0;
};

}  // namespace kestrune::test
