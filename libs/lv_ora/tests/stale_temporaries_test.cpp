// Saves killed midway leave their temporary files beside the archive; the next save to the folder
// removes those whose process has ended, and nothing else.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lv_ora/writer.hpp"
#include "test_archives.hpp"
#include "test_rasters.hpp"

namespace lv_ora {
namespace {

namespace fs = std::filesystem;

// A child that waits until it is killed: a process that runs, and that is not this one.
class LiveChild {
 public:
  LiveChild() : pid_(::fork()) {
    if (pid_ == 0) {
      for (;;) ::pause();
    }
  }
  ~LiveChild() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

// The id of a process that has ended and been reaped.
pid_t ended_process() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(StaleTemporaries, TheNextSaveRemovesThoseOfEndedProcessesAlone) {
  const LiveChild child;
  ASSERT_GT(child.pid(), 0);
  const std::string dead = std::to_string(ended_process());
  const std::string live = std::to_string(child.pid());
  const std::string own = std::to_string(::getpid());
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {".Pic.ora." + dead + "-123456789.tmp", true},
      {".Trip day 1.lorvane." + dead + "-0.tmp", true},
      {".a.b-7.ora." + dead + "-5.tmp", true},
      {".Pic.ora." + own + "-1.tmp", false},
      {".Pic.ora." + live + "-2.tmp", false},
      {"Pic.ora." + dead + "-3.tmp", false},
      {".Pic.ora." + dead + "-3.tmp2", false},
      {".Pic.ora." + dead + "-3.lv-tmp", false},
      {".." + dead + "-3.tmp", false},
      {".Pic.ora.0" + dead + "-3.tmp", false},
      {".Pic.ora.+" + dead + "-3.tmp", false},
      {".Pic.ora." + dead + "-1000000000.tmp", false},
      {".Pic.ora." + dead + "-03.tmp", false},
      {".Pic.ora." + dead + "-3x.tmp", false},
      {".Pic.ora." + dead + ".tmp", false},
      {".Pic.ora-" + dead + "-3.tmp", false},
  };
  test::Scratch scratch;
  for (const auto& c : cases) std::ofstream(scratch.path(c.name)) << "PK\3\4 a save cut short";
  // Of the right name, but no file this save may take for its own leftovers.
  const fs::path folder = scratch.path(".Dir.ora." + dead + "-4.tmp");
  fs::create_directory(folder);
  const fs::path link = scratch.path(".Link.ora." + dead + "-5.tmp");
  fs::create_symlink(scratch.path("Pic.ora." + dead + "-3.tmp"), link);

  const Document document{2, 2, {test::layer_of(test::filled(2, 2, {1, 2, 3, 255}))}};
  ASSERT_FALSE(write(scratch.path("Refused.ora"), Document{0, 2, {}}));
  EXPECT_TRUE(fs::exists(scratch.path(cases[0].name))) << "a refused save touched the folder";
  ASSERT_TRUE(write(scratch.path("New.ora"), document));
  for (const auto& c : cases) EXPECT_EQ(fs::exists(scratch.path(c.name)), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(scratch.path("New.ora")));
}

}  // namespace
}  // namespace lv_ora
