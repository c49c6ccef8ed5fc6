#pragma once
// A thin owner of SQLite's connection and statement handles. Values are always bound, never written
// into the SQL text; every failure comes back with SQLite's own message.

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "lv_db/error.hpp"

namespace lv_db::sqlite {

using Status = std::expected<void, DbError>;

DbError error_of(sqlite3* db);

class Statement {
 public:
  static std::expected<Statement, DbError> prepare(sqlite3* db, std::string_view sql);

  Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement();

  // Parameters count from 1, as in the SQL's ?1, ?2...
  Status bind(int index, std::int64_t value);
  Status bind(int index, std::string_view text);
  Status bind(int index, const std::optional<std::string>& text);
  Status bind(int index, std::optional<std::uint32_t> value);

  // True while a row is available; false once the statement is done.
  std::expected<bool, DbError> step();
  // Runs to completion, ignoring any rows.
  Status run();

  // Column 0-based; a NULL column or one that is not text is a conversion failure.
  std::expected<std::string, DbError> text(int column) const;
  std::expected<std::optional<std::string>, DbError> optional_text(int column) const;
  std::expected<std::int64_t, DbError> integer(int column) const;
  std::expected<std::optional<std::uint32_t>, DbError> optional_u32(int column) const;

 private:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  bool is_null(int column) const;
  Status check(int code);

  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

// Runs SQL text without parameters (schema batches, transaction control, pragmas).
Status exec(sqlite3* db, const char* sql);

// Reads a single integer from a one-row query.
std::expected<std::int64_t, DbError> query_int64(sqlite3* db, std::string_view sql);

}  // namespace lv_db::sqlite
