#pragma once
// Where every record that passed its logger's level goes: one line into the capped log file (when
// there is a log folder) and the same line to standard output. The logger's name is the record's
// target.

#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>

#include "support/capped_file.hpp"

namespace lv_app_lib::support {

inline constexpr const char* log_file_name = "lorvane.log";

class LogSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // `file` may be null (no log folder); `out_fd` is the descriptor of standard output (-1: none).
  LogSink(std::unique_ptr<CappedFile> file, int out_fd) : file_(std::move(file)), out_fd_(out_fd) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}

 private:
  std::unique_ptr<CappedFile> file_;
  int out_fd_;
};

}  // namespace lv_app_lib::support
