/*
 * Checks that a SerialWorker runs posted jobs singly and in posting order, carries on after a job
 * throws, and on finish() waits for the running job but discards the queued ones. Jobs report back
 * through promises, atomics and a list guarded by a mutex.
 */
#include "serial_worker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace lv_engine {
namespace {

TEST(SerialWorker, RunsJobsOneAtATimeInOrderWhateverOneThrows) {
  SerialWorker worker;
  std::mutex mutex;
  std::vector<int> ran;
  int running = 0, most = 0;
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(worker.post([&, i] {
      {
        // The count rises and falls under two separate locks, so a second job running at the same
        // time could slip in between and push `most` to 2.
        std::lock_guard lock(mutex);
        most = std::max(most, ++running);
      }
      std::lock_guard lock(mutex);
      --running;
      ran.push_back(i);
    }));
  }
  ASSERT_TRUE(worker.post([] { throw std::bad_alloc(); }));  // ends alone
  std::promise<void> last;
  ASSERT_TRUE(worker.post([&] { last.set_value(); }));
  last.get_future().wait();
  std::vector<int> expected(50);
  for (int i = 0; i < 50; ++i) expected[i] = i;
  EXPECT_EQ(ran, expected);
  EXPECT_EQ(most, 1);
}

TEST(SerialWorker, FinishWaitsForTheJobUnderWayAndDropsTheRest) {
  SerialWorker worker;
  std::promise<void> started;
  std::atomic<bool> first_ended{false}, second_ran{false};
  auto held = std::make_shared<int>(0);
  // The queued job takes over the only strong reference, so this expires exactly when that job is
  // destroyed.
  std::weak_ptr<int> watch = held;
  ASSERT_TRUE(worker.post([&] {
    started.set_value();
    // Under way until the worker is told to finish, which refuses new jobs from then on.
    while (worker.post([] {})) std::this_thread::yield();
    first_ended = true;
  }));
  ASSERT_TRUE(worker.post([&second_ran, held = std::move(held)] { second_ran = true; }));
  started.get_future().wait();
  worker.finish();
  EXPECT_TRUE(first_ended);
  EXPECT_FALSE(second_ran);
  EXPECT_TRUE(watch.expired()) << "what a dropped job held is let go";
  EXPECT_FALSE(worker.post([] {}));
  worker.finish();  // again: nothing happens
}

}  // namespace
}  // namespace lv_engine
