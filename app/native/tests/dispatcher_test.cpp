// The dispatcher's frame, driven with a table of test bodies: where each shape runs, that every call is
// answered exactly once, and how failures come back.

#include "lv_app_lib/dispatcher.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>

#include "commands/table.hpp"
#include "fake_shell.hpp"
#include "lv_app_lib/app_state.hpp"

namespace lv_app_lib {
namespace {

using commands::Context;
using commands::Json;
using commands::Outcome;
using commands::Shape;
using testing::Answers;
using testing::FakeUi;

// The buffer starts zeroed, so a failed lookup gives an empty name instead of garbage. Sixteen
// bytes, with the terminator, is the longest thread name Linux allows.
std::string thread_name() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// Answers with the name of the thread it runs on. The table registers it under four shapes, so a
// difference between their answers can come only from the shape.
Outcome where(Context&) { return Json(thread_name()); }

// The second job captures the result of the first, so 20 + 22 = 42 comes out only if the jobs ran
// one after the other and the value was carried over.
Outcome two_jobs_in_turn(Context& ctx) {
  auto first = ctx.await_job([] { return 20; });
  if (!first) return std::unexpected(first.error());
  auto second = ctx.await_job([n = *first] { return n + 22; });
  if (!second) return std::unexpected(second.error());
  return Json(*second);
}

Outcome job_inside_throws(Context& ctx) {
  // The exception is thrown in the job and reaches this body as an error value of await_job. The
  // explicit `int` is needed because a lambda that only throws would otherwise return void and
  // leave no value to unwrap.
  auto value = ctx.await_job([]() -> int { throw std::runtime_error("disk vanished"); });
  if (!value) return std::unexpected(value.error());
  return Json(*value);
}

// Atomic because the detached job adds to it on another thread than the one that reads it.
std::atomic<int> detached_runs{0};

Outcome detach_one(Context& ctx) {
  // The body answers null without waiting for this job. The lambda captures nothing, so it does
  // not depend on `ctx` still being there when it runs.
  ctx.detach_job([] { ++detached_runs; });
  return Json(nullptr);
}

Outcome ask_the_ui(Context& ctx) {
  // The name is read inside the hop, so it is that of the thread the UI ran the function on. If
  // the hop is refused or dropped, there is no value and the error becomes the answer.
  auto name = ctx.run_on_ui([] { return thread_name(); });
  if (!name) return std::unexpected(name.error());
  return Json(*name);
}

Outcome throws(Context&) { throw std::runtime_error("boom"); }

// The length is given because the text contains a zero byte; without it the string would end after
// the four characters of `%PDF`.
Outcome bytes(Context&) { return commands::RawBytes{std::string("%PDF\0\x01", 6)}; }

Outcome fails(Context&) { return std::unexpected(CmdError::invalid("bad region")); }

Outcome echo_path(Context&, std::string path) { return Json(path); }

const commands::CommandTable& test_table() {
  using commands::command;
  // Built once and kept until the program ends, so the dispatchers of all tests can refer to it.
  // Dereferencing the result relies on the names below being distinct, since make returns an error
  // for a duplicate.
  static const commands::CommandTable table = *commands::CommandTable::make({
      command("sync_where", Shape::sync, where),
      command("inline_where", Shape::inline_body, where),
      command("task_where", Shape::task, where),
      command("job_where", Shape::job, where),
      command("two_jobs", Shape::jobs, two_jobs_in_turn),
      command("inner_job_throws", Shape::jobs, job_inside_throws),
      command("detach_one", Shape::detached, detach_one),
      command("hop_where", Shape::hop, ask_the_ui),
      command("hop_in_job_where", Shape::hop_in_job, ask_the_ui),
      command("job_throws", Shape::job, throws),
      command("sync_throws", Shape::sync, throws),
      command("raw_answer", Shape::job, bytes),
      command("job_fails", Shape::job, fails),
      command("echo_path", Shape::job, echo_path, commands::key<std::string>("path")),
  });
  return table;
}

Reply json(std::string text) { return {Reply::Kind::json, std::move(text)}; }
Reply error(std::string text) { return {Reply::Kind::command_error, std::move(text)}; }

class DispatcherTest : public ::testing::Test {
 protected:
  // `ui` is declared before `answers`, so it already exists when its address is passed on. The
  // runtime has to be created before the dispatcher, which is given a reference to it.
  explicit DispatcherTest(FakeUi::Mode mode = FakeUi::Mode::run) : ui(mode), answers(&ui) {
    runtime.emplace();
    dispatcher.emplace(test_table(), ui, states, *runtime);
  }

  // `index` picks the slot under which the answer is filed, so replies can be told apart in
  // whatever order they arrive. The result is that of handle: false when the command is unknown.
  bool send(std::size_t index, std::string command, std::string payload = "{}") {
    return dispatcher->handle(
        Call{std::move(command), Payload::json(std::move(payload)), "main", answers.responder(index)});
  }

  // Waits for the calls' work to end, so that no late answer can still come.
  void finish() {
    // The dispatcher goes first because it was built on the runtime. No call can be sent after
    // this.
    dispatcher.reset();
    runtime.reset();
  }

  FakeUi ui;
  Answers answers;
  ManagedStates states;
  std::optional<Runtime> runtime;
  // Declared last and so destroyed first, which gives a test that does not call finish() the same
  // teardown order.
  std::optional<Dispatcher> dispatcher;
};

TEST_F(DispatcherTest, EveryShapeRunsWhereItShouldAndAnswersExactlyOnce) {
  // Taken on the test's own thread, where the synchronous and inline bodies and the hops are
  // expected to run.
  const std::string ui_thread = thread_name();
  struct Case {
    const char* command;
    Reply expected;
  };
  const Case cases[] = {
      {"sync_where", json("\"" + ui_thread + "\"")},
      {"inline_where", json("\"" + ui_thread + "\"")},
      {"task_where", json("\"lv-task-0\"")},
      {"job_where", json("\"lv-job-0\"")},
      {"two_jobs", json("42")},
      {"detach_one", json("null")},
      {"hop_where", json("\"" + ui_thread + "\"")},
      {"hop_in_job_where", json("\"" + ui_thread + "\"")},
      {"raw_answer", {Reply::Kind::bytes, std::string("%PDF\0\x01", 6)}},
      {"job_fails", error(R"({"code":"invalid","message":"bad region"})")},
  };
  // The counter is global and would keep its value if the test were repeated in the same process.
  detached_runs = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // One call at a time, so that each finds the first worker of its pool free.
    ASSERT_TRUE(send(i, cases[i].command));
    answers.wait_for(i + 1);
  }
  // Must come before the checks: a second answer or a detached job still on its way would
  // otherwise be missed.
  finish();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].command);
    auto got = answers.of(i);
    ASSERT_EQ(got.size(), 1u);
    // Seven characters, counting the opening quote, reach just far enough to tell the pools apart:
    // `"lv-tas` against `"lv-job`. Names of the UI thread are compared in full below.
    if (std::string_view(cases[i].command).ends_with("_where") &&
        cases[i].expected.body.starts_with("\"lv-")) {
      // Worker numbers depend on which worker is free; the pool is what matters.
      EXPECT_EQ(got[0].body.substr(0, 7), cases[i].expected.body.substr(0, 7));
    } else {
      EXPECT_EQ(got[0], cases[i].expected);
    }
  }
  EXPECT_EQ(detached_runs.load(), 1);
}

TEST_F(DispatcherTest, ASynchronousCommandIsAnsweredBeforeHandleReturns) {
  ASSERT_TRUE(send(0, "sync_where"));
  // There is no wait before this check, so the answer must have arrived during send.
  EXPECT_EQ(answers.total(), 1u);
}

TEST_F(DispatcherTest, AThrowingBodyFailsItsCallOnlyAndLaterCallsAreServed) {
  // The same text is expected from a job and from a synchronous body: the exception's message
  // behind a fixed prefix, with the code `io`.
  const std::string failed = R"({"code":"io","message":"background task failed: boom"})";
  ASSERT_TRUE(send(0, "job_throws"));
  answers.wait_for(1);
  ASSERT_TRUE(send(1, "echo_path", R"({"path":"/tmp/a.png"})"));
  answers.wait_for(2);
  ASSERT_TRUE(send(2, "sync_throws"));
  // Sent without waiting for the call before it. The wait below counts answers in total, and the
  // slots keep the two apart.
  ASSERT_TRUE(send(3, "inner_job_throws"));
  answers.wait_for(4);
  finish();
  EXPECT_EQ(answers.of(0), std::vector<Reply>{error(failed)});
  EXPECT_EQ(answers.of(1), std::vector<Reply>{json("\"/tmp/a.png\"")});
  EXPECT_EQ(answers.of(2), std::vector<Reply>{error(failed)});
  EXPECT_EQ(answers.of(3),
            std::vector<Reply>{error(R"({"code":"io","message":"background task failed: disk vanished"})")});
}

TEST_F(DispatcherTest, AnUnknownNameIsLeftToTheCaller) {
  // Built by hand instead of through send, so that the call can still be looked at after handle
  // has been offered it.
  Call call{"not_a_command", Payload::json("{}"), "main", answers.responder(0)};
  EXPECT_FALSE(dispatcher->handle(std::move(call)));
  ASSERT_TRUE(call.respond);  // untouched: the shell still holds it and refuses the call itself
  finish();
  EXPECT_EQ(answers.total(), 0u);
}

class RefusingUiTest : public DispatcherTest {
 protected:
  RefusingUiTest() : DispatcherTest(FakeUi::Mode::refuse) {}
};

// The refusal comes from the shell, and its own wording is passed through to the caller.
TEST_F(RefusingUiTest, AHopTheShellWillNotScheduleFailsWithItsText) {
  ASSERT_TRUE(send(0, "hop_where"));
  answers.wait_for(1);
  finish();
  EXPECT_EQ(answers.of(0), std::vector<Reply>{error(R"({"code":"io","message":"event loop is closed"})")});
}

class DroppingUiTest : public DispatcherTest {
 protected:
  DroppingUiTest() : DispatcherTest(FakeUi::Mode::drop) {}
};

// Here the hop is accepted but its function is discarded without running. The job waiting for it
// must still wake up and answer, or wait_for would not return.
TEST_F(DroppingUiTest, AHopThatNeverRunsFailsWithTheChannelsText) {
  ASSERT_TRUE(send(0, "hop_in_job_where"));
  answers.wait_for(1);
  finish();
  EXPECT_EQ(answers.of(0), std::vector<Reply>{error(R"({"code":"io","message":"channel closed"})")});
}

TEST(CommandTable, RefusesADuplicateName) {
  // The repeated name has another shape and is not next to its twin, so the name alone must decide
  // and the whole list must be compared. The error names the duplicate.
  auto table = commands::CommandTable::make({
      commands::command("twice_named", Shape::sync, where),
      commands::command("other_name", Shape::sync, where),
      commands::command("twice_named", Shape::task, where),
  });
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error(), "duplicate command twice_named");
}

}  // namespace
}  // namespace lv_app_lib
