// What start-up reads from the process and prepares on disk, and its clean-up at exit.

#include "lv_app_lib/startup.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/runtime.hpp"
#include "lv_app_lib/thumb_pool.hpp"
#include "startup/exit.hpp"
#include "support/restart.hpp"
#include "fake_windows.hpp"
#include "startup/setup.hpp"
#include "test_files.hpp"

namespace lv_app_lib {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// A plain decimal count, with an optional plus sign and white space around it, is read as
// mebibytes. A zero or an overflow falls back to the same default as malformed text.
TEST(MemoryBudget, ReadsWholeMebibytesAndFallsBackOnAnythingElse) {
  struct Case {
    std::optional<std::string_view> value;
    std::uint64_t bytes;
  };
  // The expected bytes are the count shifted left by 20: 2048 gives 2048 × 1,048,576 =
  // 2,147,483,648. The fallback is 1536 MiB, a count that no row asks for, so the two cannot be
  // confused. The literal with \xff is split because the hex escape would otherwise swallow the
  // digits 64.
  const Case cases[] = {
      {" 2048 ", 2'147'483'648},
      {"+512", 536'870'912},
      {"\u00a0\u300064\t\n", 64ull << 20},  // Unicode white space around it
      {"007", 7ull << 20},
      {std::nullopt, 1'610'612'736},
      {"-5", 1'610'612'736},
      {"", 1'610'612'736},
      {"   ", 1'610'612'736},
      {"+", 1'610'612'736},
      {"-", 1'610'612'736},
      {"++5", 1'610'612'736},
      {"12a", 1'610'612'736},
      {"1 2", 1'610'612'736},
      {"0", 1'610'612'736},
      {"18446744073709551616", 1'610'612'736},
      {"\xff"
       "64",
       1'610'612'736},  // not UTF-8
      // The largest count whose bytes fit in 64 bits, and the first that does not.
      {"17592186044415", 17'592'186'044'415ull << 20},
      {"17592186044416", 1'610'612'736},
      {"18446744073709551615", 1'610'612'736},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? "\"" + std::string(*c.value) + "\"" : "unset");
    EXPECT_EQ(memory_budget_from(c.value), c.bytes);
  }
}

// Puts one entry of each interesting kind on disk, so that a path missing from a result was
// dropped for what it is and not because nothing was there.
class LaunchPaths : public ::testing::Test {
 protected:
  LaunchPaths() {
    testing::write_file(dir / "a.png", "a");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "a.png", dir / "link.png");
    fs::create_symlink(dir / "nowhere", dir / "dangling.png");
    ::mkfifo((dir / "pipe").c_str(), 0600);
    testing::write_file(dir / "odd\xff.png", "x");
    // Taken once the files exist, because fs::canonical throws for a missing path. The scratch
    // folder may itself lie behind a link, so the raw path would not do.
    canonical_a = fs::canonical(dir / "a.png").string();
    canonical_folder = fs::canonical(dir / "folder").string();
  }

  ScratchDir dir;
  std::string canonical_a;
  std::string canonical_folder;
};

TEST_F(LaunchPaths, KeepExistingFilesAndFoldersCanonicalInOrder) {
  const fs::path previous = fs::current_path();
  // Relative arguments are looked up in the working folder, which is process-wide, so it is put
  // back right after the call.
  fs::current_path(dir.path());
  const std::vector<std::string> args = {"/usr/bin/lorvane",
                                         "a.png",
                                         "missing.png",
                                         "--automation",
                                         (dir / "folder").string(),
                                         "./folder/../a.png",
                                         "link.png",
                                         "dangling.png",
                                         "pipe",
                                         "odd\xff.png",
                                         "",
                                         "a.png"};
  auto paths = initial_paths_from_args(args);
  fs::current_path(previous);
  // Five of the twelve arguments remain: a.png, the folder, ./folder/../a.png, the link and the
  // repeated a.png. Repeats are kept and the link comes out as its target, while the pipe and the
  // odd name are dropped although they exist.
  EXPECT_EQ(paths,
            (std::vector<std::string>{canonical_a, canonical_folder, canonical_a, canonical_a, canonical_a}));
  EXPECT_TRUE(initial_paths_from_args(std::vector<std::string>{}).empty());
  EXPECT_TRUE(initial_paths_from_args(std::vector<std::string>{"only-the-program"}).empty());
}

TEST_F(LaunchPaths, ALaterLaunchIsReadInItsOwnWorkingFolder) {
  const std::vector<std::string> args = {"a.png", "missing.png", (dir / "folder").string(), ""};
  // No program name leads this list, so its first entry already counts. Read from inside the
  // folder, a.png no longer resolves and the absolute path alone is left.
  EXPECT_EQ(second_launch_paths(args, dir.path().string()),
            (std::vector<std::string>{canonical_a, canonical_folder}));
  EXPECT_EQ(second_launch_paths(args, (dir / "folder").string()), std::vector<std::string>{canonical_folder});
}

mode_t mode_of(const fs::path& path) {
  // The zeroed struct gives mode 0 when stat fails. The mask drops the file type and keeps the
  // permission, set-id and sticky bits.
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(ThumbnailFolder, IsMadeWithItsParentsAndKeptPrivate) {
  ScratchDir dir;
  auto made = make_thumbnail_folder(dir / "cache/app.lorvane.Lorvane");
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ(*made, dir / "cache/app.lorvane.Lorvane/thumbs");
  EXPECT_EQ(mode_of(*made), 0700u);

  // An existing folder is tightened from 0755 to 0700 and keeps its content. The explicit chmod is
  // needed because the mode from create_directory depends on the umask.
  fs::create_directory(dir / "open");
  fs::create_directory(dir / "open/thumbs");
  ::chmod((dir / "open/thumbs").c_str(), 0755);
  testing::write_file(dir / "open/thumbs/kept.jpg", "jpeg");
  ASSERT_TRUE(make_thumbnail_folder(dir / "open"));
  EXPECT_EQ(mode_of(dir / "open/thumbs"), 0700u);
  EXPECT_TRUE(fs::exists(dir / "open/thumbs/kept.jpg"));

  fs::create_directory(dir / "blocked");
  testing::write_file(dir / "blocked/thumbs", "a file in the way");
  EXPECT_FALSE(make_thumbnail_folder(dir / "blocked"));
}

TEST(RunEvents, TheFinalExitDeletesTheDerivedPictures) {
  AppState state(1u << 30);
  // A 4 × 4 RGBA picture takes 4 × 4 × 4 = 64 bytes. The path of its file is copied below, because
  // it is still needed after the exit has cleaned up.
  auto derived = state.store.insert_derived({4, 4, std::vector<std::uint8_t>(64, 200)}, "Edited");
  ASSERT_TRUE(derived) << derived.error().text();
  const fs::path spill = derived->path;
  ASSERT_TRUE(fs::exists(spill));

  testing::FakeWindowHost host;
  windows::WindowsState windows;
  for (auto kind : {lv_shell::RunEventKind::ready, lv_shell::RunEventKind::exit_requested}) {
    lv_shell::RunEvent event(kind);
    on_run_event(state, host, windows, event);
    EXPECT_TRUE(fs::exists(spill));
    EXPECT_FALSE(event.exit_prevented());
  }
  // Unsaved documents hold an exit request back, never the final exit.
  host.windows["main"];
  windows.set_dirty("main", 1);
  lv_shell::RunEvent request(lv_shell::RunEventKind::exit_requested);
  on_run_event(state, host, windows, request);
  EXPECT_TRUE(request.exit_prevented());
  EXPECT_TRUE(fs::exists(spill));
  lv_shell::RunEvent exit(lv_shell::RunEventKind::exit);
  on_run_event(state, host, windows, exit);
  EXPECT_FALSE(fs::exists(spill));
  // The folder that held the picture goes as well.
  EXPECT_FALSE(fs::exists(spill.parent_path()));
}

using namespace std::chrono_literals;

// The groups of workers the program waits for at exit.
struct Workers {
  AppState state{1u << 30};
  Runtime runtime;
  ThumbPool thumbs;
  // Declared last: members are initialised in declaration order, and exit_waits needs the three
  // above.
  std::array<WaitUntilIdle, 4> waits = exit_waits(runtime, thumbs, state.preloads);
};

TEST(Exit, ReturnsTheStatusOnceTheWorkersAreDone) {
  Workers workers;
  std::atomic<int> done{0};
  workers.runtime.tasks().execute([&] {
    // The pause makes it likely that the exit is already waiting when the second job is queued, so
    // work added by a running task has to be waited for too.
    std::this_thread::sleep_for(20ms);
    workers.runtime.blocking().execute([&] { ++done; });  // handed on while the exit waits
  });
  workers.thumbs.execute(
      [&] {
        ++done;
        return SchemeReply::text(200, "");
      },
      [](SchemeReply) {});
  // The job handed on and the thumbnail job each add one, hence 2. With the workers idle in time,
  // the status 3 is returned and the process goes on.
  EXPECT_EQ(finish_or_end_process(3, workers.waits, 60s), 3);
  EXPECT_EQ(done.load(), 2);
}

// A job stuck in a read that never returns (a pipe nobody writes to, opened blocking, stands in for
// a file on a hung network mount) cannot keep the process from ending.
TEST(ExitDeathTest, AJobStuckInAReadEndsWithTheProcess) {
  // This style runs the test program afresh for the child instead of just forking, which matters
  // once threads are involved. The lines before EXPECT_EXIT run again there, so the child has its
  // own pipe.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  const fs::path pipe = dir / "stuck.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto read_stuck = [pipe] {
    // Without a writer the blocking open of a FIFO does not return, so the job is stuck from here
    // on.
    const int fd = ::open(pipe.c_str(), O_RDONLY);
    char byte = 0;
    return fd >= 0 && ::read(fd, &byte, 1) == 1;
  };
  for (int stuck_group = 0; stuck_group < 3; ++stuck_group) {
    SCOPED_TRACE(stuck_group);
    // Status 4 means that the call ended the process itself. A return would give 5, and the alarm
    // kills by a signal, which ExitedWithCode does not accept.
    EXPECT_EXIT(
        {
          ::alarm(60);  // a process still here by then is killed, and the test fails
          Workers workers;
          std::promise<void> started;
          auto job = [&] {
            // Set before the job blocks, so the main thread knows that a worker has really picked
            // it up.
            started.set_value();
            read_stuck();
          };
          if (stuck_group == 0) workers.runtime.tasks().execute(job);
          if (stuck_group == 1) workers.runtime.blocking().execute(job);
          if (stuck_group == 2)
            workers.thumbs.execute(
                [&] {
                  job();
                  return SchemeReply::text(500, "");
                },
                [](SchemeReply) {});
          started.get_future().wait();
          finish_or_end_process(4, workers.waits, 20ms);  // the job never ends: any grace runs out
          std::_Exit(5);  // returned although a job still runs
        },
        ::testing::ExitedWithCode(4), "");
  }
}

// An installed update is started even when a stuck job cuts the exit short.
TEST(ExitDeathTest, AnInstalledUpdateStartsWhenAStuckJobEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  // The script stands in for the updated program. The temporary stream closes with the statement,
  // so the file is complete before it is started.
  std::ofstream(dir / "lorvane") << "#!/bin/sh\nexit 7\n";
  fs::permissions(dir / "lorvane", fs::perms::owner_all);
  // Status 7 comes from the script and so proves the restart; 4 would mean an end without it, and
  // 5 a return.
  EXPECT_EXIT(
      {
        ::alarm(60);
        Workers workers;
        std::promise<void> started;
        std::promise<void> never;
        workers.runtime.blocking().execute([&] {
          started.set_value();
          never.get_future().wait();
        });
        started.get_future().wait();
        support::request_restart(dir / "lorvane");
        finish_or_end_process(4, workers.waits, 200ms);
        std::_Exit(5);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace lv_app_lib
