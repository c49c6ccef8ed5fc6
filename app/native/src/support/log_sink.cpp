/*
 * Formats a record once through log_line and hands the same text to whichever outputs exist.
 */
#include "support/log_sink.hpp"

#include "support/log_line.hpp"

namespace lv_app_lib::support {

// base_sink calls this with its mutex held, so records from several threads are written one after
// another.
void LogSink::sink_it_(const spdlog::details::log_msg& msg) {
  const std::string line = log_line(msg.time, {msg.logger_name.data(), msg.logger_name.size()}, msg.level,
                                    {msg.payload.data(), msg.payload.size()});
  if (file_) file_->write(line);
  if (out_fd_ >= 0) (void)write_all(out_fd_, line);
}

}  // namespace lv_app_lib::support
