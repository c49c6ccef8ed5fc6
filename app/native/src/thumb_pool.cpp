/*
 * Runs thumbnail jobs on a pool of named worker threads; each job makes its reply and hands it to
 * its responder on the same worker.
 */
#include "lv_app_lib/thumb_pool.hpp"

#include <fmt/format.h>

#include <exception>

namespace lv_app_lib {
namespace {

// An exception becomes a 500 reply, so a failed job still gets an answer.
SchemeReply reply_of(ThumbPool::Make& make) {
  try {
    return make();
  } catch (const std::exception& e) {
    return SchemeReply::text(500, fmt::format("thumbnail failed: {}", e.what()));
  } catch (...) {
    return SchemeReply::text(500, "thumbnail failed: unknown error");
  }
}

}  // namespace

ThumbPool::ThumbPool()
    : workers_({.name_prefix = "lv-thumb-",
                .max_workers = worker_total,
                .keep_alive = std::nullopt,
                .start_all = true}) {}

void ThumbPool::execute(Make make, Respond respond) {
  workers_.execute(
      [make = std::move(make), respond = std::move(respond)]() mutable { respond(reply_of(make)); });
}

}  // namespace lv_app_lib
