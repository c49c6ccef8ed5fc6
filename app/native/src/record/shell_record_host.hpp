/*
 * Declares the RecordHost that works on real shell windows; it keeps no state but a reference to
 * the shell.
 */
#pragma once
// The recording windows' host over the shell.

#include "record/record_host.hpp"

namespace lv_shell {
// Declared only, which is enough for a reference and keeps the shell's header out of the files
// that include this one.
class Shell;
}

namespace lv_app_lib::record {

class ShellRecordHost final : public RecordHost {
 public:
  explicit ShellRecordHost(lv_shell::Shell& shell) : shell_(shell) {}

  std::expected<void, ShellError> open_floating(const std::string& label, const std::string& title,
                                                const std::vector<std::string>& root_classes) override;
  void close(const std::string& label) override;
  std::expected<void, ShellError> set_ignores_cursor(const std::string& label, bool ignore) override;
  std::expected<void, ShellError> set_focusable(const std::string& label, bool focusable) override;
  std::expected<void, ShellError> raise(const std::string& label) override;
  std::expected<void, ShellError> keep_over(const std::string& label,
                                            const std::optional<std::string>& base) override;

 private:
  // Borrowed, not owned: the shell must outlive this host, including the copies of its shared
  // pointer a running take holds.
  lv_shell::Shell& shell_;
};

}  // namespace lv_app_lib::record
