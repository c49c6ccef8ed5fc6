/*
 * Writes the pieces of an entry to a temporary file, which whichever of take and finish runs first
 * opens and which finish commits. The detailed cause of a failed open or write waits in failure_.
 */
#include "documents/source_copy.hpp"

#include <cerrno>
#include <cstdio>

#include "scratch_folders.hpp"

namespace lv_app_lib::documents {

std::expected<void, lv_ora::OraError> SourceCopy::take(std::span<const std::uint8_t> piece) {
  // Only a stand-in: the caller reports `failure_` instead.
  const auto stopped = [] { return std::unexpected(lv_ora::OraError::invalid("the copy failed")); };
  if (!file_ && !open()) return stopped();
  // With an element size of 1 the result counts bytes, so any shortfall is a failure; an empty
  // piece compares 0 with 0 and passes.
  if (std::fwrite(piece.data(), 1, piece.size(), file_->stream()) != piece.size()) {
    failure_ = CmdError::from(lv_base::IoError::from_errno(errno));
    return stopped();
  }
  return {};
}

std::expected<std::filesystem::path, CmdError> SourceCopy::finish() {
  if (!file_ && !open()) return std::unexpected(std::move(*failure_));
  if (auto committed = file_->commit(); !committed) {
    return std::unexpected(CmdError::from(std::move(committed.error())));
  }
  return path_;
}

bool SourceCopy::open() {
  auto path = commands::animation_copy_path(file_name_);
  if (!path) {
    failure_ = std::move(path.error());
    return false;
  }
  auto file = lv_base::SiblingTemp::create(*path, ".tmp");
  if (!file) {
    failure_ = CmdError::from(std::move(file.error()));
    return false;
  }
  // Set only once the temporary file exists.
  path_ = std::move(*path);
  file_.emplace(std::move(*file));
  return true;
}

}  // namespace lv_app_lib::documents
