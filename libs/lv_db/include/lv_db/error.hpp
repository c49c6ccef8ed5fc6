#pragma once
// The one failure of the workspace database and of the recovery store. Each kind keeps what the
// command layer needs to map it: the I/O error's kind for a failed file operation, the engine's text
// for a database failure, and our own text for data we refuse.

#include <string>

#include "lv_base/io_error.hpp"

namespace lv_db {

class DbError {
 public:
  enum class Kind { io, database, invalid };

  static DbError io(lv_base::IoError error);
  // `damaged_file`: the engine found the file corrupt or not a database at all.
  static DbError database(std::string text, bool damaged_file = false);
  static DbError invalid(std::string text);

  Kind kind() const { return kind_; }
  // Set for the io kind only.
  const lv_base::IoError& io_error() const { return io_; }
  bool damaged_file() const { return damaged_file_; }
  // The text without its kind's prefix.
  const std::string& detail() const { return detail_; }
  // "io error: {}", "database error: {}" or "invalid data: {}".
  std::string text() const;

 private:
  DbError(Kind kind, std::string detail, lv_base::IoError io, bool damaged_file = false)
      : kind_(kind), detail_(std::move(detail)), io_(std::move(io)), damaged_file_(damaged_file) {}

  Kind kind_;
  std::string detail_;
  lv_base::IoError io_;
  bool damaged_file_;
};

}  // namespace lv_db
