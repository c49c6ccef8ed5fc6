// The recording commands as the front end calls them, with a recorder that only notes what it is asked
// and a window host without a display: a whole take from the command to the saved file, the pickers'
// answers, the steering commands with and without a studio, and every way a take ends.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "front_end_calls.hpp"
#include "lv_base/json_read.hpp"
#include "lv_test/scratch_dir.hpp"
#include "record/record_host.hpp"
#include "record/recording_state.hpp"

namespace lv_app_lib {
namespace {

using lv_base::json::Json;
using namespace std::chrono_literals;
using testing::failure;
namespace fs = std::filesystem;

// Floating windows as entries of the fake window host, with what was asked of each.
class FakeRecordHost final : public record::RecordHost {
 public:
  // Shares the window map of the FakeWindowHost it is given, so a window opened here is at once
  // visible through fake_windows. The reference must stay valid as long as this host is used.
  explicit FakeRecordHost(testing::FakeWindowHost& windows) : windows_(windows) {}

  std::expected<void, record::ShellError> open_floating(const std::string& label, const std::string& title,
                                                        const std::vector<std::string>& classes) override {
    // A refused label fails before anything is noted, so it appears neither among the windows nor
    // in opened.
    if (refuse.contains(label)) return std::unexpected(record::ShellError{"the display went away"});
    testing::FakeWindow window;
    // A new window starts hidden and takes the host's current scale. Changing scale later does not
    // touch windows that are already open.
    window.hidden = true;
    window.scale = scale;
    windows_.windows[label] = window;
    titles[label] = title;
    root_classes[label] = classes;
    opened.push_back(label);
    return {};
  }
  // Removes the window but keeps what was noted under its label, so titles and kept_over can still
  // be read afterwards. No window event is sent.
  void close(const std::string& label) override { windows_.windows.erase(label); }
  std::expected<void, record::ShellError> set_ignores_cursor(const std::string& label, bool ignore) override {
    ignores_cursor[label] = ignore;
    return {};
  }
  std::expected<void, record::ShellError> set_focusable(const std::string& label, bool on) override {
    focusable[label] = on;
    return {};
  }
  std::expected<void, record::ShellError> raise(const std::string& label) override {
    raised.push_back(label);
    return {};
  }
  std::expected<void, record::ShellError> keep_over(const std::string& label,
                                                    const std::optional<std::string>& base) override {
    // Holds the last base given for each label. An empty optional is stored too, which sets a
    // window placed over no other apart from one that was never asked about.
    kept_over[label] = base;
    return {};
  }

  double scale = 1;
  std::set<std::string> refuse;
  // Both lists keep the order of the calls and grow through a test, so a test that looks at one
  // step clears them first.
  std::vector<std::string> opened, raised;
  std::map<std::string, std::string> titles;
  std::map<std::string, std::vector<std::string>> root_classes;
  std::map<std::string, bool> ignores_cursor, focusable;
  std::map<std::string, std::optional<std::string>> kept_over;

 private:
  testing::FakeWindowHost& windows_;
};

// A recorder that records nothing: a segment is a flag, the saved movie a file that names its parts.
class NotingEngine final : public lv_record::TakeEngine {
 public:
  // The counter belongs to the fixture and is atomic, because the take's job raises it while the
  // test is waiting on it.
  explicit NotingEngine(std::atomic<int>& segments) : segments_(segments) {}
  bool is_recording() const override { return recording_; }
  // A segment still running counts as recorded. An engine that was never resumed has nothing,
  // which is how a take stopped early comes to save no file.
  bool has_recorded() const override { return recording_ || kept_ > 0; }
  std::expected<void, lv_capture::CaptureError> pause() override {
    // Only a running segment becomes a part, so a second pause in a row adds nothing.
    if (recording_) ++kept_;
    recording_ = false;
    return {};
  }
  std::expected<void, lv_capture::CaptureError> resume() override {
    recording_ = true;
    // Counts every resume, across all engines that share the counter. Tests wait on it to know
    // that recording has really begun.
    ++segments_;
    return {};
  }
  // Answers the present moment at each call, so a segment never appears to have lasted any time.
  std::optional<lv_record::Instant> segment_started() const override { return std::chrono::steady_clock::now(); }
  std::optional<std::chrono::nanoseconds> last_part_length() const override { return std::nullopt; }
  void set_sound(const lv_record::Sound&) override {}
  void set_pointer(bool show) override { pointer_ = show; }
  bool shows_pointer() const override { return pointer_; }
  bool draws_pointer() const override { return false; }
  void set_big_pointer(bool) override {}
  void set_blur(std::span<const lv_record::Rect>) override {}
  bool has_exited() override { return false; }
  lv_capture::CaptureError failure(const std::string& message) const override {
    return lv_capture::CaptureError::failed(message);
  }
  std::expected<void, lv_capture::CaptureError> finish(const fs::path& destination) override {
    // A segment still running is closed as a part first: one resume followed directly by finish
    // writes "1 parts".
    if (recording_) ++kept_;
    recording_ = false;
    // The folder is made here, while the fixture's destination only names a path. A test can
    // therefore check that the folder is absent to show that nothing was saved.
    fs::create_directories(destination.parent_path());
    std::ofstream(destination) << kept_ << " parts";
    return {};
  }

 private:
  std::atomic<int>& segments_;
  bool recording_ = false;
  bool pointer_ = true;
  int kept_ = 0;
};

// Replaces what a take would ask of the desktop with fixed answers and notes, then drives it
// through the real dispatcher. A take runs as a job beside the test, so tests wait with pump for a
// state to be reached before they go on.
class RecordCommands : public testing::FrontEndCalls {
 protected:
  RecordCommands() {
    // The pointer is converted to the interface type first, so the host is managed as a
    // record::RecordHost and not as the fake class.
    states.manage(std::shared_ptr<record::RecordHost>(host));
    fake_windows->windows["main"] = testing::FakeWindow{};
    // One screen of 2880x1800 pixels at scale 2, which is 1440x900 points. Many expected numbers
    // below follow from this; a test that needs other screens replaces the list before it sends
    // its command.
    fake_windows->screens = {monitor("A", 0, 0, 2880, 1800, 2)};
    host->scale = 2;
    recording->start_engine = [this](const record::EngineStart& start) -> record::EngineAnswer {
      // Noted before a failure is returned, so started counts attempts and not only engines that
      // came up.
      started.push_back(start);
      if (start_fails) return std::unexpected(*start_fails);
      return std::make_unique<NotingEngine>(segments);
    };
    recording->destination = [this] { return dir.path() / "Lorvane" / "Screen Recording.mov"; };
    recording->microphones = [] {
      return std::vector<lv_record::AudioInput>{{"alsa_input.usb", "USB microphone"}};
    };
    recording->big_pointer = [this](bool on) {
      big.push_back(on);
      return true;
    };
    recording->pointer = [] { return lv_record::PointerAt{100, 100}; };
    // Three shapes of title: one that differs from the program's name, an empty one, and one that
    // already begins with the name. The window pick test shows how each is labelled.
    recording->other_windows = [] {
      return std::vector<lv_capture::WindowInfo>{{1, 10, "Editor", "Draft", 100, 200, 640, 480},
                                                  {2, 11, "Terminal", "", 0, 0, 300, 200},
                                                  {3, 12, "Files", "Files — Home", 50, 50, 400, 300}};
    };
    recording->recorder_program = [] { return fs::path("/usr/bin/ffmpeg"); };
    recording->size_window = [this](std::uint64_t id, std::uint32_t width, std::uint32_t height,
                                    const std::vector<lv_record::PhysRect>& monitors)
        -> std::expected<record::SizedWindow, CmdError> {
      // Id 7 is the one window that can be sized; any other fails as a window that has gone. The
      // last member of the answer is the call that gives the old size back, counted in restored.
      if (id != 7) return std::unexpected(CmdError{ErrorCode::not_found, "the window is no longer on screen"});
      return record::SizedWindow{{100, 100, double(width), double(height), 2}, monitors.front(), [this] { ++restored; }};
    };
    // Very short waits, so that a whole take passes within a few milliseconds of the test.
    recording->settle = 1ms;
    recording->period = 2ms;
  }
  // This body runs before the fixture's members are destroyed. The lambdas set above reach those
  // members through this, so no job may outlive it.
  ~RecordCommands() override {
    // A take still running is stopped, so that its job ends before the states go.
    recording->take.discard.store(true);
    // Each call sent is waited for, even one whose answer a test never read. Every wait is bounded
    // by pump's limit, so a stuck take cannot hang the run.
    for (std::size_t index = 0; index < next_; ++index) pump([&] { return !answers.of(index).empty(); });
  }

  // The same rectangle is given twice, in desktop pixels, so these screens differ only in name,
  // place, size and scale.
  static lv_shell::Monitor monitor(std::string name, int x, int y, int w, int h, double scale) {
    return {std::move(name), {{x, y}, {w, h}}, {{x, y}, {w, h}}, scale};
  }

  // Sends a command without waiting and returns the index under which its answer will arrive. A
  // take is sent this way because its answer comes only when it ends, with other calls made in
  // between.
  std::size_t send(std::string command, std::string json, std::string window = "main") {
    const std::size_t index = next_++;
    EXPECT_TRUE(dispatcher->handle(Call{std::move(command), Payload::json(std::move(json)), std::move(window),
                                        answers.responder(index)}));
    return index;
  }
  // Runs the UI loop's tasks until `done` holds (the take's job changes what it reads); false after
  // 10 s. `done` is asked outside the loop's lock, so it may read what the loop recorded.
  template <class Done>
  bool pump(Done done) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      bool drained = false;
      // std::exchange gives false at the first question and true from the second on, so the loop
      // is left after one round and done() is asked again outside it.
      ui.pump_until([&] { return std::exchange(drained, true); });
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  Reply reply(std::size_t index) {
    EXPECT_TRUE(pump([&] { return !answers.of(index).empty(); })) << "no answer";
    auto got = answers.of(index);
    // After a timeout an empty Reply is returned, so the test goes on to fail on its own
    // comparison instead of reading past the end.
    return got.empty() ? Reply{} : got.front();
  }
  // A call answered while a take may still be running: its own answer is waited for, not the count.
  Reply call(std::string command, std::string json, std::string window = "main") {
    return reply(send(std::move(command), std::move(json), std::move(window)));
  }
  bool take_is_ready() {
    return pump([&] { return recording->take.started.load(); });
  }
  bool window_open(const std::string& label) {
    return pump([&] { return fake_windows->windows.contains(label); });
  }
  // The phases of the record-state events since the test began, in the order they were announced;
  // other events are skipped.
  std::vector<std::string> phases() {
    std::vector<std::string> out;
    for (const auto& [event, payload] : ui.emitted())
      if (event == "record-state") out.push_back(Json::parse(payload)["phase"].get<std::string>());
    return out;
  }
  static Reply json(std::string text) { return {Reply::Kind::json, std::move(text)}; }

  lv_test::ScratchDir dir;
  // A second pointer to the state the commands use, so a change made through it is seen by them.
  std::shared_ptr<record::RecordingState> recording = recording_state;
  std::shared_ptr<FakeRecordHost> host = std::make_shared<FakeRecordHost>(*fake_windows);
  std::vector<record::EngineStart> started;
  std::optional<lv_capture::CaptureError> start_fails;
  std::atomic<int> segments{0};
  std::vector<bool> big;
  int restored = 0;
};


TEST_F(RecordCommands, AWholeScreenTakeRunsPausesAndIsSavedWithItsWindowsGone) {
  const std::size_t take = send("record_screen", R"({"mode":"screen","hideWindow":true,"options":{"pointer":"big"}})");
  ASSERT_TRUE(take_is_ready());
  ASSERT_TRUE(window_open("rec-bar"));
  // Taken before any pause_recording call: the take is ready but waits for the first
  // {"paused":false} to record.
  EXPECT_EQ(call("record_status", "{}"), json(R"({"phase":"paused","recordedMs":0,"canPause":true})"));
  EXPECT_TRUE(phases().empty()) << "a take starts paused, without a word";
  EXPECT_EQ(segments.load(), 0);
  // The bar: centred, 40 points from the top of the 2880x1800 screen at scale 2.
  EXPECT_EQ(host->titles["rec-bar"], "Recording");
  // Centred means (2880 - 800) / 2 = 1040 for a bar 800 pixels wide, and 40 points at scale 2 are
  // 80 pixels.
  EXPECT_EQ(fake_windows->windows["rec-bar"].position, (lv_shell::PixelPoint{1040, 80}));
  EXPECT_EQ(host->root_classes["rec-bar"], std::vector<std::string>{"rec-window"});
  EXPECT_EQ(host->titles["rec-draw"], "Drawing");
  EXPECT_EQ(host->titles["rec-ui"], "Selection");
  EXPECT_TRUE(host->ignores_cursor["rec-draw"]);
  EXPECT_EQ(host->raised, (std::vector<std::string>{"rec-draw", "rec-ui", "rec-bar"}));
  using Beneath = std::map<std::string, std::optional<std::string>>;
  // Each window names the one directly beneath it: the drawing layer at the bottom, the selection
  // over it and the bar on top. They were raised in that same order, from the bottom up.
  EXPECT_EQ(host->kept_over, (Beneath{{"rec-bar", "rec-ui"}, {"rec-draw", std::nullopt}, {"rec-ui", "rec-draw"}}));
  EXPECT_EQ(call("studio_info", "{}"),
            json(R"({"area":{"x":0.0,"y":0.0,"w":1440.0,"h":900.0},"scale":2.0,"audio":false,"canAudio":true,)"
                 R"("micDevice":null,"systemAudio":false,"canSystemAudio":true,"camera":false,"pointer":"big",)"
                 R"("canHidePointer":true})"));

  EXPECT_EQ(call("pause_recording", R"({"paused":false})"), json("null"));
  // A resume announces two phases, "resuming" and then "recording". Both are waited for before the
  // pause is sent, since otherwise the order checked at the end would depend on timing. The pause
  // below is treated the same way.
  ASSERT_TRUE(pump([&] { return phases().size() >= 2; }));
  EXPECT_EQ(call("pause_recording", R"({"paused":true})"), json("null"));
  ASSERT_TRUE(pump([&] { return phases().size() >= 4; }));
  EXPECT_EQ(call("stop_recording", "{}"), json("null"));
  const Reply saved = reply(take);
  ASSERT_EQ(saved.kind, Reply::Kind::json) << saved.body;
  EXPECT_EQ(fs::path(Json::parse(saved.body).get<std::string>()), dir.path() / "Lorvane" / "Screen Recording.mov");
  EXPECT_TRUE(fs::exists(dir.path() / "Lorvane" / "Screen Recording.mov"));
  EXPECT_EQ(phases(), (std::vector<std::string>{"resuming", "recording", "pausing", "paused", "stopping", "stopping"}))
      << "the stop is announced at once, and again as the take is saved";

  ASSERT_EQ(started.size(), 1u);
  // The engine gets the area in pixels, while studio_info above gives the same screen in points,
  // 2880 / 2 = 1440 wide.
  EXPECT_EQ(started[0].area, (lv_record::Rect{0, 0, 2880, 1800}));
  for (const char* label : {"rec-bar", "rec-draw", "rec-ui", "rec-camera"})
    EXPECT_FALSE(fake_windows->windows.contains(label)) << label;
  EXPECT_EQ(big, (std::vector<bool>{true, false})) << "the pointer is enlarged for the take and put back after";
  EXPECT_EQ(call("record_status", "{}"), json("null"));
  EXPECT_EQ(call("studio_info", "{}"), json("null"));
  // The hidden calling window comes back.
  const auto& asked = fake_windows->requests;
  EXPECT_NE(std::ranges::find(asked, std::pair<std::string, windows::WindowRequest>{"main", windows::WindowRequest::hide}),
            asked.end());
  // The focus has to be the last request, so nothing done after the window's return may hide it
  // again.
  EXPECT_EQ(asked.back(), (std::pair<std::string, windows::WindowRequest>{"main", windows::WindowRequest::focus}));
}

TEST_F(RecordCommands, ASecondTakeIsBusyAndLeavesTheFirstAlone) {
  const std::size_t first = send("record_screen", R"({"mode":"screen","hideWindow":false})");
  ASSERT_TRUE(take_is_ready());
  EXPECT_EQ(reply(send("record_screen", R"({"mode":"screen","hideWindow":false})")),
            failure("busy", "a recording is already in progress"));
  // The refused call must not reset the state it shares with the first take, nor close that take's
  // bar.
  EXPECT_TRUE(recording->take.started.load());
  EXPECT_TRUE(fake_windows->windows.contains("rec-bar"));
  EXPECT_EQ(call("pause_recording", R"({"paused":false})"), json("null"));
  // Waiting for the segment matters: a stop before anything is recorded would answer null and not
  // the path of a file.
  ASSERT_TRUE(pump([&] { return segments.load() == 1; }));
  call("stop_recording", "{}");
  EXPECT_EQ(reply(first).kind, Reply::Kind::json);
  EXPECT_EQ(started.size(), 1u);
}

// Two ways to end with null. The stop comes while nothing has been recorded; the cancel comes
// after a segment has run, and drops it.
TEST_F(RecordCommands, StopBeforeTheTakeRanAndCancelSaveNothing) {
  for (const char* ending : {"stop_recording", "cancel_recording"}) {
    SCOPED_TRACE(ending);
    const std::size_t take = send("record_screen", R"({"mode":"screen","hideWindow":false})");
    ASSERT_TRUE(take_is_ready());
    if (std::string(ending) == "cancel_recording") {
      call("pause_recording", R"({"paused":false})");
      ASSERT_TRUE(pump([&] { return segments.load() > 0; }));
    }
    EXPECT_EQ(call(ending, "{}"), json("null"));
    EXPECT_EQ(reply(take), json("null"));
    EXPECT_FALSE(fs::exists(dir.path() / "Lorvane"));
    EXPECT_FALSE(fake_windows->windows.contains("rec-bar"));
    EXPECT_EQ(big.back(), false);
    // The counter outlives each take's engine, so it is cleared for the next round, whose wait for
    // a segment must not be met by an earlier take.
    segments = 0;
  }
}

TEST_F(RecordCommands, ARegionPickedOnTheSecondScreenIsRecordedThere) {
  // Screen B begins where A ends, at x = 1440, and has another scale. A mix-up of the two screens'
  // origins or scales would show in the numbers below.
  fake_windows->screens = {monitor("A", 0, 0, 1440, 900, 1), monitor("B", 1440, 0, 2880, 1800, 2)};
  const std::size_t take = send("record_screen", R"({"mode":"region","hideWindow":false,"options":[true,"alsa_input.usb"]})");
  ASSERT_TRUE(window_open("rec-region-1"));
  EXPECT_TRUE(window_open("rec-region-0"));
  EXPECT_EQ(host->titles["rec-region-1"], "Record a region");
  EXPECT_EQ(host->root_classes["rec-region-1"], (std::vector<std::string>{"rec-window", "rec-dim"}));
  EXPECT_EQ(call("record_windows", "{}", "rec-region-1"), json("null")) << "a region pick lists no windows";
  // The fake host opens windows without placing them, so the overlay is put on screen B by hand
  // before it answers.
  fake_windows->windows["rec-region-1"].position = {1440, 0};
  fake_windows->windows["rec-region-1"].scale = 2;
  EXPECT_EQ(call("record_region_picked", R"({"rect":{"x":10,"y":20,"w":100,"h":50}})", "rec-region-1"), json("null"));
  // A second answer finds the pick answered already.
  EXPECT_EQ(call("record_region_picked", R"({"rect":[0,0,5,5]})", "rec-region-0"), json("null"));
  ASSERT_TRUE(take_is_ready());
  ASSERT_EQ(started.size(), 1u);
  // The overlay's origin plus the picked rectangle at scale 2: x = 1440 + 10 * 2 = 1460, y = 0 +
  // 20 * 2 = 40, and 100x50 becomes 200x100.
  EXPECT_EQ(started[0].area, (lv_record::Rect{1460, 40, 200, 100}));
  EXPECT_EQ(started[0].sound, (lv_record::Sound{false, "alsa_input.usb"}));
  EXPECT_FALSE(fake_windows->windows.contains("rec-region-0")) << "the overlays go once the pick is answered";
  // The studio lies over the region; the bar above it would leave the top 40 points, so it goes below,
  // and 12 points inside the screen's left edge.
  ASSERT_TRUE(window_open("rec-draw"));
  EXPECT_EQ(fake_windows->windows["rec-draw"].position, (lv_shell::PixelPoint{1460, 40}));
  EXPECT_EQ(fake_windows->windows["rec-draw"].size, (lv_shell::PixelSize{200, 100}));
  // Centred over the region, the 800 pixel bar would start at 1460 + 100 - 400 = 1160, on the
  // other screen, so it is held at 1440 + 24 = 1464. The region ends at 40 + 100 = 140, and 12
  // points below that is 164.
  EXPECT_EQ(fake_windows->windows["rec-bar"].position, (lv_shell::PixelPoint{1464, 164}));
  call("stop_recording", "{}");
  // Never resumed, so the stop has nothing to save.
  EXPECT_EQ(reply(take), json("null"));
}

TEST_F(RecordCommands, APickEndsWithoutATakeOnEscapeCancelOrATooSmallRegion) {
  struct Case {
    const char* name;
    std::function<void()> answer;
  };
  const Case cases[] = {
      {"cancelled", [&] { call("cancel_recording", "{}"); }},
      {"no choice", [&] { call("record_region_picked", R"({"rect":null})", "rec-region-0"); }},
      {"half a pixel at scale 2",
       [&] {
         // Half a CSS pixel at scale 2 is a single desktop pixel each way, which is too small to
         // record.
         fake_windows->windows["rec-region-0"].scale = 2;
         call("record_region_picked", R"({"rect":[5,5,0.5,0.5]})", "rec-region-0");
       }},
      {"an overlay whose label names no monitor", [&] { call("record_region_picked", R"({"rect":[5,5,50,50]})", "rec-region-x"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A window pick uses the same overlays and the same record_region_picked answer as a region
    // pick, so these endings are tested in window mode.
    const std::size_t take = send("record_screen", R"({"mode":"window","hideWindow":false})");
    ASSERT_TRUE(window_open("rec-region-0"));
    c.answer();
    EXPECT_EQ(reply(take), json("null"));
    EXPECT_FALSE(fake_windows->windows.contains("rec-region-0"));
    // Each of these endings comes before an engine is asked for.
    EXPECT_TRUE(started.empty());
  }
}

TEST_F(RecordCommands, AWindowPickListsOtherWindowsInTheOverlaysPixels) {
  const std::size_t take = send("record_screen", R"({"mode":"window","hideWindow":false})");
  ASSERT_TRUE(window_open("rec-region-0"));
  // The overlay starts 50 pixels down at scale 2, which is 25 points. That is taken off each
  // window's y: 200 gives 175, 50 gives 25, and 0 gives -25, which is kept although it lies above
  // the overlay.
  fake_windows->windows["rec-region-0"].position = {0, 50};
  fake_windows->windows["rec-region-0"].scale = 2;
  EXPECT_EQ(host->titles["rec-region-0"], "Record a window");
  // An empty window title leaves the program's name alone, and a title that already begins with
  // that name is not given it twice.
  EXPECT_EQ(reply(send("record_windows", "{}", "rec-region-0")),
            json(R"([{"rect":{"x":100.0,"y":175.0,"w":640.0,"h":480.0},"title":"Editor — Draft"},)"
                 R"({"rect":{"x":0.0,"y":-25.0,"w":300.0,"h":200.0},"title":"Terminal"},)"
                 R"({"rect":{"x":50.0,"y":25.0,"w":400.0,"h":300.0},"title":"Files — Home"}])"));
  call("cancel_recording", "{}");
  EXPECT_EQ(reply(take), json("null"));
  EXPECT_EQ(call("record_windows", "{}", "rec-region-0"), json("null")) << "after the pick";
}

TEST_F(RecordCommands, SettersWithoutAStudioOnlySetTheTakesFlags) {
  EXPECT_EQ(call("studio_audio", R"({"on":true})"), json("null"));
  EXPECT_EQ(call("studio_system_audio", R"({"on":true})"), json("null"));
  EXPECT_EQ(call("studio_audio_input", R"({"id":"alsa_input.usb"})"), json("null"));
  EXPECT_EQ(call("studio_pointer", R"({"pointer":"hidden"})"), json("null"));
  // The values are kept in the take's own state even though no studio window is there to show
  // them.
  EXPECT_TRUE(recording->take.audio.load());
  EXPECT_TRUE(recording->take.system_audio.load());
  EXPECT_EQ(recording->take.mic.get(), std::optional<std::string>("alsa_input.usb"));
  EXPECT_EQ(recording->take.pointer.get(), lv_record::Pointer::hidden);
  EXPECT_EQ(call("studio_info", "{}"), json("null"));
  EXPECT_EQ(call("studio_camera", R"({"show":true})"), json("null"));
  EXPECT_FALSE(fake_windows->windows.contains("rec-camera"));
  // The blur call tells by false that there was no studio to place the boxes in; with one open,
  // the next test gets true.
  EXPECT_EQ(call("studio_blur", R"({"boxes":[[0,0,10,10]]})"), json("false"));
  EXPECT_EQ(call("studio_draw", R"({"on":true})"), json("null"));
  EXPECT_EQ(call("stop_recording", "{}"), json("null"));
  EXPECT_TRUE(ui.emitted().empty()) << "a stop with no take running announces nothing";
  // An unknown word for the pointer is a refusal, a kind of reply apart from the command_error
  // that a command's own failure gives.
  EXPECT_EQ(call("studio_pointer", R"({"pointer":"giant"})").kind, Reply::Kind::refusal);
}

TEST_F(RecordCommands, TheStudioFollowsItsSettersCameraAndDrawing) {
  const std::size_t take = send("record_screen", R"({"mode":"screen","hideWindow":false,"options":{"camera":true}})");
  ASSERT_TRUE(take_is_ready());
  ASSERT_TRUE(window_open("rec-camera"));
  // A 424 x 424 bubble 16 pixels in from the bottom-left corner of the 2880 x 1800 screen.
  EXPECT_EQ(fake_windows->windows["rec-camera"].position, (lv_shell::PixelPoint{16, 1360}));
  EXPECT_EQ(fake_windows->windows["rec-camera"].size, (lv_shell::PixelSize{424, 424}));
  call("studio_audio", R"({"on":true})");
  // A null id clears the chosen device, which studio_info then reports as a null micDevice.
  call("studio_audio_input", R"({"id":null})");
  auto info = Json::parse(call("studio_info", "{}").body);
  EXPECT_EQ(info["audio"], true);
  EXPECT_EQ(info["camera"], true);
  EXPECT_TRUE(info["micDevice"].is_null());

  using Beneath = std::map<std::string, std::optional<std::string>>;
  // The small bubble sits between the drawing layer and the selection, so the selection now lies
  // over the camera and no longer directly over the drawing.
  EXPECT_EQ(host->kept_over, (Beneath{{"rec-bar", "rec-ui"}, {"rec-camera", "rec-draw"}, {"rec-draw", std::nullopt},
                                      {"rec-ui", "rec-camera"}}));
  // Cleared so that the check sees only what the second show opens: a camera already on screen is
  // not opened again.
  host->opened.clear();
  EXPECT_EQ(reply(send("studio_camera", R"({"show":true})")), json("null"));
  EXPECT_TRUE(host->opened.empty()) << "one bubble";
  host->raised.clear();
  EXPECT_EQ(call("studio_camera_full", R"({"full":true})"), json("null"));
  EXPECT_EQ(host->raised, (std::vector<std::string>{"rec-camera", "rec-draw", "rec-ui", "rec-bar"}));
  // At full size the camera moves to the bottom, with the drawing layer over it, so that strokes
  // stay visible on the picture.
  EXPECT_EQ(host->kept_over, (Beneath{{"rec-bar", "rec-ui"}, {"rec-camera", std::nullopt}, {"rec-draw", "rec-camera"},
                                      {"rec-ui", "rec-draw"}}));
  EXPECT_EQ(reply(send("studio_camera", R"({"show":false})")), json("null"));
  EXPECT_FALSE(fake_windows->windows.contains("rec-camera"));
  info = Json::parse(call("studio_info", "{}").body);
  EXPECT_EQ(info["camera"], false);
  // The fake host keeps its note after a window closes, so the camera's entry is taken out by
  // hand. The rest must show the selection back directly over the drawing layer.
  host->kept_over.erase("rec-camera");
  EXPECT_EQ(host->kept_over, (Beneath{{"rec-bar", "rec-ui"}, {"rec-draw", std::nullopt}, {"rec-ui", "rec-draw"}}));

  EXPECT_EQ(call("studio_draw", R"({"on":true})"), json("null"));
  // While drawing, the layer takes the mouse and can have the focus. Once drawing is off, clicks
  // pass through it to the desktop again.
  EXPECT_FALSE(host->ignores_cursor["rec-draw"]);
  EXPECT_TRUE(host->focusable["rec-draw"]);
  EXPECT_EQ(call("studio_draw", R"({"on":false})"), json("null"));
  EXPECT_TRUE(host->ignores_cursor["rec-draw"]);
  EXPECT_FALSE(host->focusable["rec-draw"]);

  // Boxes in the drawing layer's CSS pixels, kept in desktop pixels; an empty one is left out.
  EXPECT_EQ(call("studio_blur", R"({"boxes":[{"x":10,"y":20,"w":30,"h":40},[0,0,0,5]]})"), json("true"));
  // At scale 2, with the area starting at 0,0, the box 10,20,30,40 becomes 20,40,60,80. The second
  // box has no width and is dropped. A box may come as an object or as an array.
  EXPECT_EQ(recording->take.blur.get(), (std::vector<lv_record::Rect>{{20, 40, 60, 80}}));
  call("stop_recording", "{}");
  reply(take);
}

TEST_F(RecordCommands, TheBarClosedUnderARunningTakeStopsAndSavesIt) {
  const std::size_t take = send("record_screen", R"({"mode":"screen","hideWindow":false})");
  ASSERT_TRUE(take_is_ready());
  call("pause_recording", R"({"paused":false})");
  ASSERT_TRUE(pump([&] { return segments.load() == 1; }));
  // The event is handed over directly because the fake host sends none when a window goes. A
  // recorded segment exists by now, so the take is saved as if stop had been called.
  record::on_window_event(recording, window_host, {"rec-bar", lv_shell::WindowEventKind::destroyed});
  const Reply saved = reply(take);
  EXPECT_EQ(saved.kind, Reply::Kind::json);
  EXPECT_TRUE(fs::exists(dir.path() / "Lorvane" / "Screen Recording.mov"));
}

TEST_F(RecordCommands, ARecorderThatCannotStartFailsTheTakeAndClosesItsWindows) {
  start_fails = lv_capture::CaptureError{lv_capture::CaptureError::Kind::unavailable, "ffmpeg is missing"};
  EXPECT_EQ(reply(send("record_screen", R"({"mode":"screen","hideWindow":true})")),
            failure("unavailable", "capture unavailable: ffmpeg is missing"));
  // The window hidden for the take comes back even though the recorder never started.
  EXPECT_EQ(fake_windows->requests.back(),
            (std::pair<std::string, windows::WindowRequest>{"main", windows::WindowRequest::focus}));
  // A start that ends as cancelled is not an error for the caller: it answers null, like a take
  // the user gave up.
  start_fails = lv_capture::CaptureError{lv_capture::CaptureError::Kind::cancelled, {}};
  EXPECT_EQ(reply(send("record_screen", R"({"mode":"screen","hideWindow":false})")), json("null"));
  // The flag has to be cleared on both failures. If the first had left it set, the second command
  // would have been answered with busy.
  EXPECT_FALSE(recording->take.busy.load());
}

TEST_F(RecordCommands, AWindowAtASetSizeIsRecordedWithoutAPickAndGetsItsSizeBack) {
  // Id 8 is not known to size_window, so the take fails before any engine is started, and the
  // hidden window is given back.
  EXPECT_EQ(reply(send("record_screen", R"({"mode":"window","hideWindow":true,"sized":{"id":8,"width":800,"height":600,"restore":true}})")),
            failure("not_found", "the window is no longer on screen"));
  EXPECT_EQ(fake_windows->requests.back(),
            (std::pair<std::string, windows::WindowRequest>{"main", windows::WindowRequest::focus}));
  // The same fields as the object above, given as an array in the order id, width, height,
  // restore.
  const std::size_t take = send("record_screen", R"({"mode":"window","hideWindow":false,"sized":[7,800,600,true]})");
  ASSERT_TRUE(take_is_ready());
  EXPECT_FALSE(fake_windows->windows.contains("rec-region-0")) << "no pick";
  ASSERT_EQ(started.size(), 1u);
  // The sized window's rectangle is already in pixels, so it is recorded as it stands and not
  // multiplied by its scale of 2.
  EXPECT_EQ(started[0].area, (lv_record::Rect{100, 100, 800, 600}));
  call("pause_recording", R"({"paused":false})");
  ASSERT_TRUE(pump([&] { return segments.load() == 1; }));
  call("stop_recording", "{}");
  EXPECT_EQ(reply(take).kind, Reply::Kind::json);
  // Given back exactly once, and already done when the take's answer arrives.
  EXPECT_EQ(restored, 1);
}

TEST_F(RecordCommands, SetupNamesTheMissingRecorderAndItsPackage) {
  EXPECT_EQ(call("record_setup", "{}"), json(R"({"missing":[],"command":null,"canInstall":false,"downloadUrl":null})"));
  // An empty optional stands for a recorder that was not found. It is set between two calls, so
  // the second answer shows that the program is looked up anew each time.
  recording->recorder_program = [] { return std::optional<fs::path>(); };
  EXPECT_EQ(call("record_setup", "{}"),
            json(R"({"missing":["ffmpeg"],"command":"sudo apt install ffmpeg","canInstall":false,)"
                 R"("downloadUrl":"https://ffmpeg.org/download.html"})"));
  // canInstall is false above, and the install command agrees with it: it fails and points to the
  // package manager.
  EXPECT_EQ(call("install_record_tools", "{}"),
            failure("unavailable", "capture unavailable: install the tools with your package manager"));
  EXPECT_EQ(call("studio_audio_inputs", "{}"), json(R"([{"id":"alsa_input.usb","name":"USB microphone"}])"));
}

}  // namespace
}  // namespace lv_app_lib
