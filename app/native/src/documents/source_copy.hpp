#pragma once
// The source entry of a document, streamed into a fresh copy file as it is read, so that opening a
// document holds none of it. The copy's folder is made when the first bytes come (or at the end, for an
// empty entry): a missing or oversized entry leaves no folder behind. The copy is built in a temporary
// file beside it, removed unless the whole entry arrived.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "lv_app_lib/cmd_error.hpp"
#include "lv_base/sibling_temp.hpp"
#include "lv_ora/document.hpp"

namespace lv_app_lib::documents {

class SourceCopy {
 public:
  // The copy will be called `file_name`, in a fresh folder of its own.
  explicit SourceCopy(std::string file_name) : file_name_(std::move(file_name)) {}

  // Takes the next bytes; a failure of the copy ends the read, and `error` then tells it.
  std::expected<void, lv_ora::OraError> take(std::span<const std::uint8_t> piece);

  // Completes the copy; answers its path.
  std::expected<std::filesystem::path, CmdError> finish();

  // What ended the read, when it was the copy rather than the archive.
  std::optional<CmdError> error() && { return std::move(failure_); }

 private:
  bool open();

  std::string file_name_;
  std::filesystem::path path_;
  std::optional<lv_base::SiblingTemp> file_;
  std::optional<CmdError> failure_;
};

}  // namespace lv_app_lib::documents
