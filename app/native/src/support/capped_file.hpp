#pragma once
// The log file: lines are appended until one would take it past the cap; then the file is deleted and
// started afresh with that line. Not thread-safe: the log sink serialises its writes.

#include <cstdint>
#include <string>
#include <string_view>

namespace lv_app_lib::support {

inline constexpr std::uint64_t log_cap_bytes = 2'097'152;

class CappedFile {
 public:
  // Opens `name` in the folder `folder_fd` (borrowed); a file already at the cap starts afresh. A file
  // that cannot be opened is tried again at the next line.
  CappedFile(int folder_fd, std::string name, std::uint64_t cap = log_cap_bytes);
  ~CappedFile();
  CappedFile(const CappedFile&) = delete;
  CappedFile& operator=(const CappedFile&) = delete;

  // Write failures are the log's own affair: the line is lost, the caller goes on.
  void write(std::string_view line);

 private:
  void open();
  void start_afresh();

  int folder_;
  std::string name_;
  std::uint64_t cap_;
  int fd_ = -1;
  std::uint64_t size_ = 0;  // what this process counts in the file since it was last opened
};

// Writes all of `bytes` to `fd`, going on after short writes and interruptions. Safe in a signal
// handler. False when the descriptor refuses.
bool write_all(int fd, std::string_view bytes);

}  // namespace lv_app_lib::support
