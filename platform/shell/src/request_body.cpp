#include "request_body.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace lv_shell::detail {
namespace {

// One read asks for at most this much, and the pieces after the first grow with the body, so that a
// long body takes few reads and few pieces.
constexpr std::size_t read_size = std::size_t{1} << 20;

enum class Step { ended, more, too_large, failed, would_block };

// Accumulates a body in pieces that grow with it, joined once at the end: a long body takes few reads
// and is copied once, where a growing buffer would copy it again at every step.
class BodyBuffer {
 public:
  explicit BodyBuffer(std::size_t limit) : limit_(limit) {}

  // Reads until the end, a failure, one byte past the limit, or `budget` bytes. Without `blocking`,
  // a stream that has nothing yet gives would_block.
  Step read(GInputStream* stream, std::size_t budget, bool blocking) {
    while (budget > 0) {
      std::string& piece = room();
      const std::size_t want =
          std::min({piece.capacity() - piece.size(), limit_ + 1 - total_, budget, read_size});
      gssize count = 0;
      GError* error = nullptr;
      piece.resize_and_overwrite(piece.size() + want, [&](char* data, std::size_t size) {
        char* into = data + size - want;
        count = blocking ? g_input_stream_read(stream, into, want, nullptr, &error)
                         : g_pollable_input_stream_read_nonblocking(G_POLLABLE_INPUT_STREAM(stream), into,
                                                                    want, nullptr, &error);
        return size - want + static_cast<std::size_t>(std::max<gssize>(count, 0));
      });
      if (count < 0) {
        const bool later = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
        g_error_free(error);
        return later ? Step::would_block : Step::failed;
      }
      if (count == 0) return Step::ended;
      total_ += static_cast<std::size_t>(count);
      if (total_ > limit_) return Step::too_large;
      budget -= std::min(budget, static_cast<std::size_t>(count));
    }
    return Step::more;
  }

  std::string take() {
    if (pieces_.size() == 1) {
      // An ordinary small call should not hold a whole first piece while it runs.
      if (pieces_.front().capacity() / 2 > pieces_.front().size()) pieces_.front().shrink_to_fit();
      return std::move(pieces_.front());
    }
    std::string whole;
    whole.reserve(total_);
    for (std::string& piece : pieces_) {
      whole += piece;
      std::string().swap(piece);
    }
    return whole;
  }

 private:
  std::string& room() {
    if (pieces_.empty() || pieces_.back().size() == pieces_.back().capacity()) {
      pieces_.emplace_back().reserve(std::min(std::max(total_, body_read_at_once), limit_ + 1 - total_));
    }
    return pieces_.back();
  }

  std::size_t limit_;
  std::size_t total_ = 0;
  std::vector<std::string> pieces_;
};

struct BodyRead {
  BodyRead(GInputStream* source, std::size_t max, BodyDone then)
      : stream(G_INPUT_STREAM(g_object_ref(source))), buffer(max), limit(max), done(std::move(then)) {}
  BodyRead(const BodyRead&) = delete;
  BodyRead& operator=(const BodyRead&) = delete;
  ~BodyRead() { g_object_unref(stream); }

  void finish(Step step) {
    switch (step) {
      case Step::ended: done(buffer.take()); return;
      case Step::too_large:
        done(std::unexpected(
            BodyRefusal{413, fmt::format("the request body is larger than the limit of {} bytes", limit)}));
        return;
      case Step::failed:
      case Step::more:
      case Step::would_block:
        done(std::unexpected(BodyRefusal{400, "the request body could not be read"}));
        return;
    }
  }

  GInputStream* stream;
  BodyBuffer buffer;
  std::size_t limit;
  BodyDone done;
  Step step = Step::failed;
};

void read_rest_on_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto& read = *static_cast<BodyRead*>(data);
  read.step = read.buffer.read(read.stream, std::numeric_limits<std::size_t>::max(), true);
  g_task_return_boolean(task, TRUE);
}

void finish_on_caller(GObject*, GAsyncResult* result, gpointer) {
  auto& read = *static_cast<BodyRead*>(g_task_get_task_data(G_TASK(result)));
  read.finish(read.step);
}

bool can_poll(GInputStream* stream) {
  return G_IS_POLLABLE_INPUT_STREAM(stream) &&
         g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(stream));
}

}  // namespace

void read_request_body(GInputStream* stream, std::size_t limit, BodyDone done) {
  auto read = std::make_unique<BodyRead>(stream, limit, std::move(done));
  // At once only what cannot make this thread wait: a stream that can say it has nothing yet is read
  // without blocking.
  const Step first = read->buffer.read(stream, body_read_at_once, !can_poll(stream));
  if (first != Step::more && first != Step::would_block) {
    read->finish(first);
    return;
  }
  GTask* task = g_task_new(nullptr, nullptr, finish_on_caller, nullptr);
  g_task_set_task_data(task, read.release(), [](gpointer data) { delete static_cast<BodyRead*>(data); });
  g_task_run_in_thread(task, read_rest_on_worker);
  g_object_unref(task);
}

}  // namespace lv_shell::detail
