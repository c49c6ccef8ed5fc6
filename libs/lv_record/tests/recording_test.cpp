// A take's segments with shell scripts standing in for ffmpeg: how each way a recorder can fail shows,
// that the kept parts survive it, that no recorder is ever left running, and how the parts become the
// movie.

#include "lv_record/recording.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "lv_test/scratch_dir.hpp"

namespace lv_record {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = CaptureError::Kind;

// A missing file reads as an empty string, so a comparison with expected text fails in the test
// instead of throwing.
std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gone, or a zombie nobody has reaped yet: either way it records nothing.
bool process_gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  // The program's name stands in parentheses and may itself hold spaces or ')', so the last ')' is
  // the one that ends it. In "42 (sh) Z 1" it is at index 6, and the state letter follows two
  // places on, at index 8.
  const auto close = line.rfind(')');
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

// The process is looked at before the clock, so even a limit of zero checks once.
bool gone_within(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!process_gone(pid)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// The script's first lines find the segment path (the last argument) and note its pid.
constexpr const char* kPrologue = "#!/bin/sh\nfor out; do :; done\necho $$ >> \"$PIDS\"\n";

// Each test gets its own runtime folder, where the takes put their parts, and a file in which each
// script notes its pid. TearDown reads that file back to make sure that no recorder survived.
class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string because the setenv below may invalidate what getenv returned. An unset
    // variable and an empty one both become "", and TearDown then unsets it.
    previous_runtime_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    fs::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    ::setenv("PIDS", (dir / "pids").c_str(), 1);
  }
  void TearDown() override {
    // The takes are locals of the test body and are already destroyed here, so this also checks
    // that their destructors stop what they started.
    for (pid_t pid : pids()) EXPECT_TRUE(gone_within(pid, 2s)) << "a recorder was left running: " << pid;
    if (previous_runtime_.empty())
      ::unsetenv("XDG_RUNTIME_DIR");
    else
      ::setenv("XDG_RUNTIME_DIR", previous_runtime_.c_str(), 1);
  }

  fs::path script(const std::string& name, const std::string& body) {
    const fs::path path = dir / name;
    // The temporary stream has to be closed before the script is run: Linux refuses to execute a
    // file that is still open for writing.
    std::ofstream(path) << kPrologue << body;
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  // Writes `bytes` to the segment and records until interrupted, as ffmpeg does.
  fs::path good_recorder() {
    // The segment's text holds its own file name, so the finished movie shows which parts went in
    // and in what order. The loop sleeps in short steps because a shell runs its trap only once
    // the command in the foreground has ended.
    return script("good", "trap 'exit 255' INT\nprintf 'frames-%s' \"$(basename \"$out\")\" > \"$out\"\n"
                          "while :; do sleep 0.02; done\n");
  }

  // The ffmpeg program records: these takes run scripts in its place.
  Screen screen(const fs::path& program) { return {program, ":99", {{0, 0, 1440, 900, true}}, false}; }

  // Throws rather than asserts, because the ASSERT macros work only in functions that return void.
  // The default area is the whole 1440x900 screen, which needs no cut.
  Recording take(const fs::path& program, Rect wanted = {0, 0, 1440, 900}, Waits waits = fast()) {
    auto made = Recording::start(wanted, true, screen(program), waits);
    if (!made) throw std::runtime_error(made.error().text());
    return std::move(*made);
  }

  // Tests whose script needs other timing pass their own set, such as 2000ms in second place for a
  // first frame that takes 0.4 s.
  static Waits fast() { return {150ms, 300ms, 2000ms, 10ms}; }

  // Without the file the list is empty, so a test that never started a recorder passes TearDown.
  std::vector<pid_t> pids() {
    std::vector<pid_t> all;
    std::ifstream in(dir / "pids");
    for (pid_t pid; in >> pid;) all.push_back(pid);
    return all;
  }

  lv_test::ScratchDir dir;
  std::string previous_runtime_;
};

// Puts '+' after every part, so a joined movie can be told from a renamed one: a single part that
// was only moved has no '+'. The returned function refers to `calls`, which must outlive it.
Join recording_join(std::vector<std::vector<fs::path>>& calls) {
  return [&calls](std::span<const fs::path> parts, const fs::path& output) -> std::expected<void, std::string> {
    calls.emplace_back(parts.begin(), parts.end());
    std::ofstream out(output);
    for (const fs::path& part : parts) out << read_text(part) << '+';
    return {};
  };
}

// For takes of the whole screen: being called at all fails the test, whatever is answered.
Cut refused_cut() {
  return [](const fs::path&, const fs::path&, const Rect&) -> std::expected<void, std::string> {
    ADD_FAILURE() << "nothing to cut";
    return {};
  };
}

// The recorder writes its report where the take reads when its first frame was grabbed, whatever
// this process's environment said.
TEST_F(RecordingTest, TheRecorderIsToldWhereItsReportGoes) {
  ::setenv("FFREPORT", "file=/elsewhere.log", 1);
  // The script copies the variable it was given into its segment, so the part's text shows what
  // the recorder's environment held.
  const fs::path recorder = script("reporting", "trap 'exit 255' INT\nprintf '%s' \"$FFREPORT\" > \"$out\"\n"
                                                "while :; do sleep 0.02; done\n");
  Recording recording = take(recorder);
  ASSERT_TRUE(recording.resume());
  const fs::path report = recording.folder() / "part-0.report";
  ASSERT_TRUE(recording.pause());
  ::unsetenv("FFREPORT");
  // The report is named after the part's number and lies beside it in the take's folder. The value
  // set at the top of the test must not get through.
  EXPECT_EQ(read_text(recording.parts().front()), "file=" + report.string() + ":level=32");
}

TEST_F(RecordingTest, OnePartIsRenamedToTheDestination) {
  Recording recording = take(good_recorder());
  const fs::path folder = recording.folder();
  EXPECT_EQ(folder.parent_path(), dir / "run" / "lorvane");
  EXPECT_EQ(folder.filename().string().substr(0, 10), "lv-record-");
  // "lv-record-" is 10 characters, which leaves 6 that tell one take's folder from another's.
  EXPECT_EQ(folder.filename().string().size(), 16u);
  ASSERT_TRUE(recording.resume());
  EXPECT_TRUE(recording.is_recording());
  EXPECT_TRUE(recording.segment_started());
  std::vector<std::vector<fs::path>> joins;
  // Neither Movies nor Lorvane exists yet, so finish has to create both.
  const fs::path destination = dir / "Movies" / "Lorvane" / "take.mov";
  // The take is still recording here: finish ends the running segment itself before it saves.
  ASSERT_TRUE(std::move(recording).finish(destination, recording_join(joins), refused_cut()));
  EXPECT_EQ(read_text(destination), "frames-part-0.mov");
  EXPECT_TRUE(joins.empty());
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(RecordingTest, ASegmentBeginsWithItsFirstFrameNotWithItsStart) {
  const fs::path slow = script("slow", "trap 'exit 255' INT\nsleep 0.4\nprintf x > \"$out\"\n"
                                       "while :; do sleep 0.02; done\n");
  // The script writes its first byte only after 0.4 s, which the usual 300ms in second place would
  // not cover.
  Recording recording = take(slow, {0, 0, 1440, 900}, {150ms, 2000ms, 2000ms, 10ms});
  // A file an earlier try left under the same number is not this try's first frame.
  std::ofstream(recording.folder() / "part-0.mov") << "left over";
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(recording.resume());
  ASSERT_TRUE(recording.segment_started());
  // 50 ms less than the script's sleep. Taking the moment the process started, or the file left
  // over above, would give a value near zero and fail.
  EXPECT_GE(*recording.segment_started() - asked, 350ms);
  EXPECT_LE(*recording.segment_started(), std::chrono::steady_clock::now());
  const auto paused = recording.pause();
  ASSERT_TRUE(paused) << paused.error().text();
  EXPECT_FALSE(recording.segment_started());
}

TEST_F(RecordingTest, ThreePartsAreJoinedInOrder) {
  Recording recording = take(good_recorder());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(recording.resume());
    ASSERT_TRUE(recording.resume());  // resuming while recording does nothing
    ASSERT_TRUE(recording.pause());
    ASSERT_TRUE(recording.pause());  // nor does pausing while paused
  }
  const fs::path folder = recording.folder();
  std::vector<std::vector<fs::path>> joins;
  const fs::path destination = dir / "take.mov";
  ASSERT_TRUE(std::move(recording).finish(destination, recording_join(joins), refused_cut()));
  ASSERT_EQ(joins.size(), 1u);
  EXPECT_EQ(joins[0], (std::vector<fs::path>{folder / "part-0.mov", folder / "part-1.mov", folder / "part-2.mov"}));
  EXPECT_EQ(read_text(destination), "frames-part-0.mov+frames-part-1.mov+frames-part-2.mov+");
  // resume() was called six times, yet only three recorders ran: the repeated calls started
  // nothing.
  EXPECT_EQ(pids().size(), 3u);
}

TEST_F(RecordingTest, ARegionIsJoinedWholeThenCut) {
  Recording recording = take(good_recorder(), {100, 100, 800, 600});
  ASSERT_TRUE(recording.resume());
  ASSERT_TRUE(recording.pause());
  ASSERT_TRUE(recording.resume());
  const fs::path folder = recording.folder();
  std::vector<std::vector<fs::path>> joins;
  std::vector<std::pair<fs::path, Rect>> cuts;
  Cut cut = [&](const fs::path& input, const fs::path& output, const Rect& crop) -> std::expected<void, std::string> {
    cuts.emplace_back(input, crop);
    std::ofstream(output) << "cut of " << read_text(input);
    return {};
  };
  const fs::path destination = dir / "region.mov";
  ASSERT_TRUE(std::move(recording).finish(destination, recording_join(joins), cut));
  ASSERT_EQ(joins.size(), 1u);
  ASSERT_EQ(cuts.size(), 1u);
  // The parts are joined into one file inside the take's folder first, and the cut runs once on
  // that file rather than on each part.
  EXPECT_EQ(cuts[0].first, folder / "whole.mov");
  // The crop is given in fractions of the screen, not in pixels: x is 100 / 1440, about 0.069, and
  // the width is 800 / 1440, about 0.556.
  EXPECT_EQ(cuts[0].second, (Rect{100.0 / 1440, 100.0 / 900, 800.0 / 1440, 600.0 / 900}));
  EXPECT_EQ(read_text(destination), "cut of frames-part-0.mov+frames-part-1.mov+");
}

TEST_F(RecordingTest, AFailedCutNeverSavesTheWholeScreenAndKeepsTheParts) {
  Recording recording = take(good_recorder(), {100, 100, 800, 600});
  ASSERT_TRUE(recording.resume());
  const fs::path folder = recording.folder();
  std::vector<std::vector<fs::path>> joins;
  // Refuses without writing an output, so whatever stood at the destination afterwards would be
  // the uncut screen.
  Cut cut = [](const fs::path&, const fs::path&, const Rect&) -> std::expected<void, std::string> {
    return std::unexpected("the video is too small to crop");
  };
  const fs::path destination = dir / "region.mov";
  const auto finished = std::move(recording).finish(destination, recording_join(joins), cut);
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().kind, Kind::failed);
  // The message names the folder because the parts left there are all that remains of the take.
  EXPECT_EQ(finished.error().detail, "cannot cut the video to the region: the video is too small to crop; "
                                     "the recording is kept in " + folder.string());
  EXPECT_FALSE(fs::exists(destination));
  EXPECT_EQ(read_text(folder / "part-0.mov"), "frames-part-0.mov");
}

TEST_F(RecordingTest, AFailedJoinKeepsThePartsToo) {
  Recording recording = take(good_recorder());
  ASSERT_TRUE(recording.resume());
  ASSERT_TRUE(recording.pause());
  ASSERT_TRUE(recording.resume());
  const fs::path folder = recording.folder();
  Join join = [](std::span<const fs::path>, const fs::path&) -> std::expected<void, std::string> {
    return std::unexpected("no space left");
  };
  // The second part is still being recorded at this point. finish must end and keep it before the
  // join is tried, which is why part-1.mov is expected below as well.
  const auto finished = std::move(recording).finish(dir / "take.mov", join, refused_cut());
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().detail, "cannot join the recording: no space left; the recording is kept in " +
                                         folder.string());
  EXPECT_TRUE(fs::exists(folder / "part-0.mov"));
  EXPECT_TRUE(fs::exists(folder / "part-1.mov"));
}

TEST_F(RecordingTest, ARecorderThatEndsAtOnceDidNotStart) {
  // The output mixes plain lines, a line of blanks, a CRLF ending and empty lines. The error must
  // keep the three lines that say something, trimmed and joined with " / ".
  const fs::path quick = script("quick", "echo 'first' >&2\necho 'x11grab: cannot open display' >&2\necho '  ' >&2\n"
                                         "printf 'Input/output error\\r\\n' >&2\nprintf '\\n\\n' >&2\n"
                                         "sleep 0.3\nexit 1\n");
  Recording recording = take(quick, {0, 0, 1440, 900}, {700ms, 700ms, 2000ms, 50ms});
  const auto started = std::chrono::steady_clock::now();
  const auto resumed = recording.resume();
  ASSERT_FALSE(resumed);
  // The script ends after about 0.3 s, and resume must notice that instead of sitting out its
  // whole 700ms wait.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 700ms);
  EXPECT_EQ(resumed.error().kind, Kind::failed);
  EXPECT_EQ(resumed.error().detail,
            "ffmpeg stopped as soon as it started: first / x11grab: cannot open display / Input/output error");
  EXPECT_TRUE(recording.parts().empty());
  std::vector<std::vector<fs::path>> joins;
  const auto finished = std::move(recording).finish(dir / "take.mov", recording_join(joins), refused_cut());
  ASSERT_FALSE(finished);
  // Only the first 24 characters are compared, exactly the length of "ffmpeg produced no video";
  // what follows them is left open.
  EXPECT_EQ(finished.error().detail.substr(0, 24), "ffmpeg produced no video");
}

TEST_F(RecordingTest, ARecorderThatIgnoresTheInterruptIsKilledAfterTheLimit) {
  // With INT ignored the script can be ended only by force. It has written a byte, so its segment
  // is not empty.
  const fs::path stubborn = script("stubborn", "trap '' INT\nprintf x > \"$out\"\nwhile :; do sleep 0.02; done\n");
  Recording recording = take(stubborn, {0, 0, 1440, 900}, {100ms, 300ms, 300ms, 10ms});
  ASSERT_TRUE(recording.resume());
  const auto asked = std::chrono::steady_clock::now();
  const auto paused = recording.pause();
  ASSERT_FALSE(paused);
  // The lower bound shows that the recorder was given its full 300ms to finish before it was
  // killed.
  EXPECT_GE(std::chrono::steady_clock::now() - asked, 300ms);
  EXPECT_EQ(paused.error().detail, "ffmpeg did not finish the video");
  EXPECT_FALSE(recording.is_recording());
  // A movie whose recorder had to be killed is not counted as a part, although its file has
  // content.
  EXPECT_TRUE(recording.parts().empty());
  ASSERT_EQ(pids().size(), 1u);
  EXPECT_TRUE(gone_within(pids()[0], 100ms));
}

TEST_F(RecordingTest, AnEmptyOrMissingMovieIsNotKeptAndItsNumberIsUsedAgain) {
  const fs::path empty = script("empty", "trap 'exit 0' INT\n: > \"$out\"\necho 'nothing to write' >&2\n"
                                         "while :; do sleep 0.02; done\n");
  const fs::path none = script("none", "trap 'exit 0' INT\nwhile :; do sleep 0.02; done\n");
  for (const fs::path& program : {empty, none}) {
    SCOPED_TRACE(program.filename());
    Recording recording = take(program);
    // resume() succeeds even though no frame ever shows up: a recorder that is merely slow is not
    // an error yet. The missing movie comes to light at pause().
    ASSERT_TRUE(recording.resume());
    const auto paused = recording.pause();
    ASSERT_FALSE(paused);
    EXPECT_EQ(paused.error().detail.substr(0, 24), "ffmpeg produced no video");
    // The failed pause leaves the take usable, so another segment can be started at once.
    ASSERT_TRUE(recording.resume());
    ASSERT_FALSE(recording.pause());
    EXPECT_TRUE(recording.parts().empty());
  }
}

TEST_F(RecordingTest, ADiskThatFillsEndsTheRecorderButKeepsTheEarlierParts) {
  // Segment 0 is recorded as usual; segment 1 finds the disk full after a while, as ffmpeg reports it.
  const fs::path filling = script(
      "filling", "trap 'exit 255' INT\nprintf 'frames' > \"$out\"\n"
                 "case \"$out\" in *part-0.mov) while :; do sleep 0.02; done ;; esac\n"
                 "sleep 0.4\necho '[mov @ 0x55] av_interleaved_write_frame(): No space left on device' >&2\n"
                 "echo 'Error writing trailer: No space left on device' >&2\nexit 1\n");
  Recording recording = take(filling);
  ASSERT_TRUE(recording.resume());
  ASSERT_TRUE(recording.pause());
  ASSERT_TRUE(recording.resume());
  // The script gives up after about 0.4 s; the 3 s only keep the test from hanging if the exit is
  // never noticed.
  const auto until = std::chrono::steady_clock::now() + 3s;
  while (!recording.has_exited() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(recording.has_exited());
  // The caller's words follow "ffmpeg ", and then come the recorder's own lines, joined with " /
  // ".
  EXPECT_EQ(recording.failure("stopped recording").detail,
            "ffmpeg stopped recording: [mov @ 0x55] av_interleaved_write_frame(): No space left on device / "
            "Error writing trailer: No space left on device");
  // What the full disk left of the last part is kept too, and the take can still be saved.
  std::vector<std::vector<fs::path>> joins;
  const fs::path destination = dir / "take.mov";
  ASSERT_TRUE(std::move(recording).finish(destination, recording_join(joins), refused_cut()));
  // The second recorder ended by itself with an error but left a segment with content, so both
  // parts are joined. Being killed for not finishing would have lost the part.
  EXPECT_EQ(read_text(destination), "frames+frames+");
}

TEST_F(RecordingTest, ALostLastPartStillSavesTheEarlierOnes) {
  const fs::path flaky = script("flaky", "trap 'exit 255' INT\n"
                                         "case \"$out\" in *part-0.mov) printf 'frames' > \"$out\" ;; esac\n"
                                         "while :; do sleep 0.02; done\n");
  Recording recording = take(flaky);
  ASSERT_TRUE(recording.resume());
  ASSERT_TRUE(recording.pause());
  ASSERT_TRUE(recording.resume());
  std::vector<std::vector<fs::path>> joins;
  const fs::path destination = dir / "take.mov";
  // The second recorder runs but never writes a file. finish drops that part without failing, and
  // the one that remains is moved into place, so its text has no '+'.
  ASSERT_TRUE(std::move(recording).finish(destination, recording_join(joins), refused_cut()));
  EXPECT_EQ(read_text(destination), "frames");
}

TEST_F(RecordingTest, NothingRecordedProducesNoVideoAndLeavesNoFolder) {
  Recording recording = take(good_recorder());
  const fs::path folder = recording.folder();
  std::vector<std::vector<fs::path>> joins;
  const auto finished = std::move(recording).finish(dir / "take.mov", recording_join(joins), refused_cut());
  ASSERT_FALSE(finished);
  // Compared whole here: no recorder ever ran, so there is no output of its own to add.
  EXPECT_EQ(finished.error().detail, "ffmpeg produced no video");
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(dir / "take.mov"));
}

TEST_F(RecordingTest, DroppingATakeKillsItsRecorderAndRemovesItsFolder) {
  fs::path folder;
  {
    // INT and TERM are both ignored, so only SIGKILL can end this recorder when the take goes out
    // of scope.
    Recording recording = take(script("deaf", "trap '' INT TERM\nprintf x > \"$out\"\nwhile :; do sleep 0.02; done\n"));
    ASSERT_TRUE(recording.resume());
    folder = recording.folder();
  }
  ASSERT_EQ(pids().size(), 1u);
  // Checked without any waiting: by the time the destructor returns, the recorder must already be
  // dead.
  EXPECT_TRUE(process_gone(pids()[0]));
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(RecordingTest, AMissingProgramOrBadAreaIsRefusedClearly) {
  {
    // A path that leads nowhere is accepted by start() and found out only when resume() tries to
    // run it. No path at all, the first case below, is refused by start() itself.
    auto missing = Recording::start({0, 0, 100, 100}, true, screen(dir / "no-such-ffmpeg"), fast());
    ASSERT_TRUE(missing);
    const auto resumed = missing->resume();
    ASSERT_FALSE(resumed);
    EXPECT_EQ(resumed.error(), (CaptureError{Kind::unavailable, "ffmpeg is missing"}));
  }

  // Each case spoils one thing: no program, no display, an area to the right of the 1440 pixel
  // wide screen, a side of 1 or 0 pixels, and a width that is not a number.
  struct Case {
    Rect wanted;
    std::optional<fs::path> ffmpeg;
    std::string display;
    CaptureError error;
  } cases[] = {
      {{0, 0, 100, 100}, std::nullopt, ":0", {Kind::unavailable, "ffmpeg is missing"}},
      {{0, 0, 100, 100}, good_recorder(), "", {Kind::unavailable, "no X display"}},
      {{2000, 0, 100, 100}, good_recorder(), ":0", {Kind::unavailable, "no screen found"}},
      {{10, 10, 1, 300}, good_recorder(), ":0", {Kind::failed, "the area of 1x300 pixels is too small to record"}},
      {{10, 10, 300, 0}, good_recorder(), ":0", {Kind::failed, "the area of 300x0 pixels is too small to record"}},
      {{10, 10, NAN, 300}, good_recorder(), ":0", {Kind::failed, "the area of nanx300 pixels is too small to record"}},
  };
  for (const Case& c : cases) {
    const auto refused = Recording::start(c.wanted, true, {c.ffmpeg, c.display, {{0, 0, 1440, 900}}}, fast());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), c.error);
  }
  // fs::is_empty throws if the path does not exist, so this needs the parent folder to have been
  // made and then emptied.
  EXPECT_TRUE(fs::is_empty(dir / "run" / "lorvane"));  // a refused take leaves no folder
}

TEST_F(RecordingTest, HidingThePointerTakesEffectAtTheNextSegment) {
  // The script writes its own arguments into the segment, so each part's text is the command line
  // that recorded it.
  const fs::path noting = script("noting", "trap 'exit 255' INT\nprintf '%s' \"$*\" > \"$out\"\n"
                                           "while :; do sleep 0.02; done\n");
  Recording recording = take(noting);
  ASSERT_TRUE(recording.resume());
  // Called in the middle of a segment: the running recorder keeps the pointer, so the first part
  // still shows "-draw_mouse 1" and only the second has 0.
  recording.set_pointer(false);
  EXPECT_FALSE(recording.shows_pointer());
  ASSERT_TRUE(recording.pause());
  ASSERT_TRUE(recording.resume());
  ASSERT_TRUE(recording.pause());
  ASSERT_EQ(recording.parts().size(), 2u);
  EXPECT_NE(read_text(recording.parts()[0]).find("-draw_mouse 1"), std::string::npos);
  EXPECT_NE(read_text(recording.parts()[1]).find("-draw_mouse 0"), std::string::npos);
}

TEST_F(RecordingTest, ARecorderDiesWithALorvaneThatCrashed) {
  const fs::path recorder = good_recorder();
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  // The take runs in a separate program, so that it can be killed without a destructor getting the
  // chance to stop the recorder.
  const pid_t probe = ::fork();
  ASSERT_GE(probe, 0);
  if (probe == 0) {
    ::dup2(out[1], 1);
    ::execl(LV_ORPHAN_PROBE, LV_ORPHAN_PROBE, recorder.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  char said[16] = {};
  // Blocks until the probe speaks or ends. The write end had to be closed in this process first:
  // while it stays open here, a probe that dies silently gives no end of file. One byte is left
  // unread so that the text stays terminated.
  ASSERT_GT(::read(out[0], said, sizeof said - 1), 0);
  ::close(out[0]);
  EXPECT_STREQ(said, "recording\n");
  ASSERT_EQ(pids().size(), 1u);
  // The recorder must be alive before the probe is killed, or the last check would pass without
  // showing anything.
  EXPECT_FALSE(process_gone(pids()[0]));
  ::kill(probe, SIGKILL);
  int status;
  ::waitpid(probe, &status, 0);
  // The recorder is not this process's child and cannot be waited for, so it is watched through
  // /proc.
  EXPECT_TRUE(gone_within(pids()[0], 2s));
}

TEST(RecordDestination, TakenNamesGetANumber) {
  lv_test::ScratchDir dir;
  const std::string stem = "Screen Recording 2024-05-01 at 10.00.00";
  EXPECT_EQ(free_path(dir.path(), stem, "mov"), dir / (stem + ".mov"));
  std::ofstream(dir / (stem + ".mov"));
  EXPECT_EQ(free_path(dir.path(), stem, "mov"), dir / (stem + " (2).mov"));
  // fs::exists follows links and would call this name free, so free_path has to look at the link
  // itself. Numbering starts at 2, for the second file of that name.
  fs::create_symlink(dir / "nowhere", dir / (stem + " (2).mov"));  // a dangling link is something too
  EXPECT_EQ(free_path(dir.path(), stem, "mov"), dir / (stem + " (3).mov"));
}

TEST(RecordSave, RenamesOrSaysWhyNot) {
  lv_test::ScratchDir dir;
  std::ofstream(dir / "part-0.mov") << "movie";
  ASSERT_TRUE(save(dir / "part-0.mov", dir / "saved.mov"));
  EXPECT_EQ(read_text(dir / "saved.mov"), "movie");
  EXPECT_FALSE(fs::exists(dir / "part-0.mov"));
  // The source does not exist, so the rename fails. Only the fixed 23 characters at the front are
  // checked, not the reason after them.
  const auto refused = save(dir / "gone.mov", dir / "saved-again.mov");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().detail.substr(0, 23), "cannot save the video: ");
}

}  // namespace
}  // namespace lv_record
