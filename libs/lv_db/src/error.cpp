/*
 * Builds the three kinds of database failure and turns them into text; the detail is stored bare
 * and `text` puts the kind's prefix before it.
 */
#include "lv_db/error.hpp"

#include <fmt/format.h>

namespace lv_db {

DbError DbError::io(lv_base::IoError error) {
  // Copied first, because the error is moved into the result on the next line.
  std::string detail = error.message;
  return DbError(Kind::io, std::move(detail), std::move(error));
}

DbError DbError::database(std::string text, bool damaged_file) {
  return DbError(Kind::database, std::move(text), {}, damaged_file);
}

DbError DbError::invalid(std::string text) { return DbError(Kind::invalid, std::move(text), {}); }

std::string DbError::text() const {
  switch (kind_) {
    case Kind::io:
      return fmt::format("io error: {}", detail_);
    case Kind::database:
      return fmt::format("database error: {}", detail_);
    case Kind::invalid:
      break;
  }
  return fmt::format("invalid data: {}", detail_);
}

}  // namespace lv_db
