/*
 * Runs real jobs on WorkerPool and ThumbPool and checks how workers start, retire, survive
 * exceptions and finish queued work. Jobs and the test thread meet through latches and promises,
 * so several faults would show as a test that hangs rather than as a failed expectation. Pools
 * limited to one worker make the order of jobs and the name of their thread predictable. The
 * thumbnail test adds the reply side: what a job returns or throws reaches a callback that
 * collects it under a mutex.
 */
#include "lv_app_lib/worker_pool.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "lv_app_lib/thumb_pool.hpp"

namespace lv_app_lib {
namespace {

using namespace std::chrono_literals;

// Linux limits a thread name to 16 bytes with its terminator, so the buffer fits any name. It
// starts zeroed, so a failed lookup gives an empty string.
std::string thread_name() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

WorkerPool::Options growable(std::optional<std::chrono::milliseconds> keep_alive = std::nullopt) {
  return {.name_prefix = "test-", .max_workers = 64, .keep_alive = keep_alive, .start_all = false};
}

TEST(WorkerPool, GrowsSoThatJobsWaitingOnEachOtherAllRun) {
  // Each job waits until all sixteen run at once: a pool that did not grow would never finish.
  WorkerPool pool(growable());
  // Only the jobs count this down; the test thread's wait() below doesn't. It therefore opens when
  // sixteen workers are blocked at the same moment.
  std::latch all_running(16);
  for (int i = 0; i < 16; ++i) pool.execute([&] { all_running.arrive_and_wait(); });
  all_running.wait();
  EXPECT_GE(pool.worker_count(), 16u);
}

TEST(WorkerPool, AJobMayWaitForAJobQueuedAfterIt) {
  WorkerPool pool(growable());
  std::promise<int> inner;
  auto inner_done = inner.get_future();
  std::promise<int> outer;
  auto outer_done = outer.get_future();
  // Holds its worker until the second job delivers 41, then answers 41 + 1 = 42. Were the second
  // job kept for this busy worker, neither would finish.
  pool.execute([&] { outer.set_value(inner_done.get() + 1); });
  pool.execute([&] { inner.set_value(41); });
  EXPECT_EQ(outer_done.get(), 42);
}

TEST(WorkerPool, AThrowingJobLeavesItsWorkerServing) {
  WorkerPool pool({.name_prefix = "one-", .max_workers = 1, .keep_alive = std::nullopt, .start_all = true});
  // An exception leaving a thread's function would call std::terminate and end the whole test
  // program, so the pool has to catch it.
  pool.execute([] { throw std::runtime_error("boom"); });
  std::promise<std::string> next;
  auto ran_on = next.get_future();
  pool.execute([&] { next.set_value(thread_name()); });
  EXPECT_EQ(ran_on.get(), "one-0");
  EXPECT_EQ(pool.worker_count(), 1u);
}

TEST(WorkerPool, IdleWorkersRetireAndNewOnesStartOnDemand) {
  WorkerPool pool(growable(0ms));
  std::promise<void> first;
  pool.execute([&] { first.set_value(); });
  first.get_future().get();
  while (pool.worker_count() != 0) std::this_thread::yield();
  // No worker is left at this point, so the second job runs only if execute() starts a new one.
  std::promise<void> second;
  pool.execute([&] { second.set_value(); });
  second.get_future().get();
}

TEST(WorkerPool, DestructionRunsWhatIsQueued) {
  // Declared outside the pool's scope because jobs still increment it while the pool is being
  // destroyed.
  std::atomic<int> ran{0};
  {
    WorkerPool pool(
        {.name_prefix = "one-", .max_workers = 1, .keep_alive = std::nullopt, .start_all = false});
    for (int i = 0; i < 20; ++i) pool.execute([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 20);
}

TEST(WorkerPool, IdleOnlyWhenNothingRunsOrWaits) {
  WorkerPool pool({.name_prefix = "one-", .max_workers = 1, .keep_alive = std::nullopt, .start_all = false});
  // wait_until_idle takes a point in time, not a duration, so each call needs a freshly computed
  // deadline.
  const auto soon = [] { return std::chrono::steady_clock::now() + 50ms; };
  EXPECT_TRUE(pool.wait_until_idle(soon())) << "a pool without work";

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::latch running(1);
  std::atomic<int> ran{0};
  pool.execute([&running, released] {
    running.count_down();
    released.wait();
  });
  // Without this wait the job might still be queued, and the next check would not test a pool
  // whose queue is empty but whose worker is busy.
  running.wait();
  EXPECT_FALSE(pool.wait_until_idle(soon())) << "a job runs, nothing is queued";
  pool.execute([&] { ++ran; });  // queued behind the running job
  EXPECT_FALSE(pool.wait_until_idle(soon()));
  EXPECT_EQ(ran.load(), 0);

  release.set_value();
  EXPECT_TRUE(pool.wait_until_idle(std::chrono::steady_clock::now() + 60s));
  EXPECT_EQ(ran.load(), 1) << "the queued job ran before the pool counted as idle";
}

TEST(ThumbPool, FourNamedWorkersAnswerEveryRequestEvenWhenOneFails) {
  ThumbPool pool;
  EXPECT_EQ(pool.worker_count(), 4u);

  // Four requests that meet each other run on four different workers.
  std::latch together(4);
  std::mutex mutex;
  std::set<std::string> names;
  std::vector<SchemeReply> replies;
  // Ten replies are due: 4 that meet, 1 that throws and 5 plain ones.
  std::latch answered(10);
  auto respond = [&](SchemeReply reply) {
    {
      std::lock_guard lock(mutex);
      replies.push_back(std::move(reply));
    }
    answered.count_down();
  };
  for (int i = 0; i < 4; ++i) {
    pool.execute(
        [&] {
          // Must come before the lock: a job waiting here with the mutex held would keep the
          // others from recording their names.
          together.arrive_and_wait();
          std::lock_guard lock(mutex);
          names.insert(thread_name());
          return SchemeReply{200, "image/png", {0x89, 0x50}};
        },
        respond);
  }
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void.
  pool.execute([]() -> SchemeReply { throw std::runtime_error("decoder crashed"); }, respond);
  for (int i = 0; i < 5; ++i) {
    pool.execute([] { return SchemeReply{200, "image/jpeg", {0xFF, 0xD8}}; }, respond);
  }
  answered.wait();

  EXPECT_EQ(names, (std::set<std::string>{"lv-thumb-0", "lv-thumb-1", "lv-thumb-2", "lv-thumb-3"}));
  int failures = 0;
  for (const auto& reply : replies) {
    if (reply.status != 500) continue;
    ++failures;
    EXPECT_EQ(reply.content_type, "text/plain; charset=utf-8");
    EXPECT_EQ(std::string(reply.body.begin(), reply.body.end()), "thumbnail failed: decoder crashed");
  }
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(pool.worker_count(), 4u);
}

}  // namespace
}  // namespace lv_app_lib
