#pragma once
// Reading the body of an ipc: request without holding the UI thread. A page can send hundreds of
// megabytes in one call; reading that on the UI thread would freeze every window meanwhile.
//
// A body that fits in a small first piece is read at once, on the caller's thread: that is every
// ordinary call, which thus keeps its place in the order calls arrive and costs no thread hop. Anything
// longer is read to its end on a worker thread and handed back on the caller's main context. A body
// past the limit is refused with 413 once one byte past the limit has arrived. (WebKit sends no
// Content-Length with these requests: the length is known only by reading.)

#include <gio/gio.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace lv_shell::detail {

// Bodies past this size are refused. Generous: the largest legitimate body is a page picture or a
// document's annotations with their embedded pictures.
inline constexpr std::size_t max_request_body = std::size_t{512} << 20;

// How much is read on the caller's thread before the rest moves to a worker.
inline constexpr std::size_t body_read_at_once = std::size_t{64} << 10;

// Why a body was not read: the status and plain text to answer with.
struct BodyRefusal {
  int status;
  std::string message;
  friend bool operator==(const BodyRefusal&, const BodyRefusal&) = default;
};

// The body, or the refusal to answer instead.
using BodyDone = std::move_only_function<void(std::expected<std::string, BodyRefusal>)>;

// Reads `stream` (a reference is taken) to its end. `done` runs exactly once: before this returns, or
// later from the thread-default main context of the caller's thread.
void read_request_body(GInputStream* stream, std::size_t limit, BodyDone done);

}  // namespace lv_shell::detail
