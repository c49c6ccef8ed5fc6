#pragma once
// What the recording windows need of the shell beyond the document windows' host: floating windows
// (the bar, the studio's layers, the pickers' overlays), destroying one at once, passing the pointer
// through one, letting one take the keyboard, and stacking. UI thread only.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "lv_shell/error.hpp"

namespace lv_app_lib::record {

using lv_shell::ShellError;

class RecordHost {
 public:
  virtual ~RecordHost() = default;
  // Built hidden, unplaced and not focusable; the page's root element gets `root_classes`.
  virtual std::expected<void, ShellError> open_floating(const std::string& label, const std::string& title,
                                                        const std::vector<std::string>& root_classes) = 0;
  // Destroys the window without a close request; nothing when there is none.
  virtual void close(const std::string& label) = 0;
  virtual std::expected<void, ShellError> set_ignores_cursor(const std::string& label, bool ignore) = 0;
  virtual std::expected<void, ShellError> set_focusable(const std::string& label, bool focusable) = 0;
  virtual std::expected<void, ShellError> raise(const std::string& label) = 0;
  // Kept above `base` whatever raises that one; none lets it go.
  virtual std::expected<void, ShellError> keep_over(const std::string& label,
                                                    const std::optional<std::string>& base) = 0;
};

}  // namespace lv_app_lib::record
