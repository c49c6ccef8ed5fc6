#pragma once
// The four long-lived workers "lv-thumb-0" to "lv-thumb-3" that answer the lv: thumbnail requests, in
// arrival order, at most four at a time, apart from the pool shared with command bodies.

#include <chrono>
#include <cstddef>
#include <functional>

#include "lv_app_lib/scheme_reply.hpp"
#include "lv_app_lib/worker_pool.hpp"

namespace lv_app_lib {

class ThumbPool {
 public:
  using Make = std::move_only_function<SchemeReply()>;
  using Respond = std::move_only_function<void(SchemeReply)>;

  static constexpr std::size_t worker_total = 4;

  ThumbPool();

  // Queues one request and returns at once. A worker runs `make` and hands its reply to `respond`;
  // when `make` throws, the request is answered 500 with the failure's text, and the worker lives on.
  void execute(Make make, Respond respond);

  std::size_t worker_count() const { return workers_.worker_count(); }
  bool wait_until_idle(std::chrono::steady_clock::time_point deadline) const {
    return workers_.wait_until_idle(deadline);
  }

 private:
  WorkerPool workers_;
};

}  // namespace lv_app_lib
