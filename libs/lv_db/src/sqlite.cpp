/*
 * Turns SQLite's C calls into results that carry a DbError, and ties each prepared statement to an
 * owner that finalizes it. A query is prepared, bound, stepped, and then read column by column
 * while a row is current. Column reads are strict: they check the stored type first instead of
 * letting SQLite convert the value.
 */
#include "sqlite.hpp"

#include <fmt/format.h>

#include <limits>

namespace lv_db::sqlite {

namespace {

bool means_damage(int code) {
  // Extended codes keep the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
  // 0xFF is 11, SQLITE_CORRUPT.
  const int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

DbError error_of(sqlite3* db) {
  if (db == nullptr) return DbError::database("out of memory");
  // SQLite keeps the message and code of the latest call on the connection, so this must run
  // before another call replaces them.
  return DbError::database(sqlite3_errmsg(db), means_damage(sqlite3_extended_errcode(db)));
}

std::expected<Statement, DbError> Statement::prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed along, so `sql` needs no terminator. With no tail pointer, whatever
  // follows the first statement is ignored.
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    return std::unexpected(error_of(db));
  }
  return Statement(db, stmt);
}

Statement::~Statement() {
  // A moved-from statement holds null, so a handle is finalized once, by its last owner.
  if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

Status Statement::check(int code) {
  if (code != SQLITE_OK) return std::unexpected(error_of(db_));
  return {};
}

Status Statement::bind(int index, std::int64_t value) { return check(sqlite3_bind_int64(stmt_, index, value)); }

Status Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may be gone by the time the
  // statement runs.
  return check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind(int index, const std::optional<std::string>& text) {
  if (!text) return check(sqlite3_bind_null(stmt_, index));
  return bind(index, std::string_view(*text));
}

Status Statement::bind(int index, std::optional<std::uint32_t> value) {
  if (!value) return check(sqlite3_bind_null(stmt_, index));
  // Widening to 64 bits keeps values above 2147483647 positive and selects the integer overload.
  return bind(index, std::int64_t{*value});
}

std::expected<bool, DbError> Statement::step() {
  const int code = sqlite3_step(stmt_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  return std::unexpected(error_of(db_));
}

Status Statement::run() {
  // Stepping on past rows matters: a statement that returns rows is not complete until it reports
  // done.
  for (;;) {
    auto row = step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
  }
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

namespace {

DbError wrong_type(int column, const char* expected) {
  return DbError::database(fmt::format("invalid column type at index {}, expected {}", column, expected));
}

}  // namespace

std::expected<std::string, DbError> Statement::text(int column) const {
  // The type is tested before the text is fetched, because sqlite3_column_text would quietly turn
  // a number into text.
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return std::unexpected(wrong_type(column, "text"));
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // The byte count keeps any embedded NUL, and the copy is needed because SQLite's pointer lasts
  // only until the next step or finalize.
  return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::expected<std::optional<std::string>, DbError> Statement::optional_text(int column) const {
  if (is_null(column)) return std::optional<std::string>{};
  auto value = text(column);
  if (!value) return std::unexpected(value.error());
  return std::optional<std::string>(std::move(*value));
}

std::expected<std::int64_t, DbError> Statement::integer(int column) const {
  // Without this test SQLite would convert, reading 2.5 as 2 and the text "abc" as 0.
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) {
    return std::unexpected(wrong_type(column, "integer"));
  }
  return sqlite3_column_int64(stmt_, column);
}

std::expected<std::optional<std::uint32_t>, DbError> Statement::optional_u32(int column) const {
  if (is_null(column)) return std::optional<std::uint32_t>{};
  auto value = integer(column);
  if (!value) return std::unexpected(value.error());
  // 4294967295 passes while 4294967296 and -1 are refused; a bare cast would turn them into 0 and
  // 4294967295.
  if (*value < 0 || *value > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(
        DbError::database(fmt::format("integer {} out of range at index {}", *value, column)));
  }
  return std::optional<std::uint32_t>(static_cast<std::uint32_t>(*value));
}

Status exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (const int code = sqlite3_exec(db, sql, nullptr, nullptr, &message); code != SQLITE_OK) {
    // SQLite may fail without supplying a message, hence the fallback. The error is built before
    // `message` is freed, since it reads that text.
    DbError error = DbError::database(message ? message : sqlite3_errmsg(db), means_damage(code));
    sqlite3_free(message);
    return std::unexpected(std::move(error));
  }
  return {};
}

std::expected<std::int64_t, DbError> query_int64(sqlite3* db, std::string_view sql) {
  auto stmt = Statement::prepare(db, sql);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  // An empty result is an error here, not zero. Rows after the first are not looked at.
  if (!*row) return std::unexpected(DbError::database("query returned no rows"));
  return stmt->integer(0);
}

}  // namespace lv_db::sqlite
