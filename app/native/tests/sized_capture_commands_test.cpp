// Windows offered for capture at a chosen size and the commands that list and capture them, with a
// table standing in for the X server's window list, a recording window manager, and a shell script
// standing in for the screen-grab helper.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "capture/offered_windows.hpp"
#include "capture/own_windows.hpp"
#include "front_end_calls.hpp"
#include "lv_base/json_read.hpp"
#include "test_files.hpp"

namespace lv_app_lib {
namespace {

using lv_base::json::Json;
using namespace std::chrono_literals;
using lv_capture::RawWindow;
using lv_capture::WindowInfo;
using windows::WindowRequest;
namespace fs = std::filesystem;

// The tests run inside the process whose windows count as own, so rows for own windows carry its
// real id.
const std::uint32_t kOwnPid = std::uint32_t(::getpid());

TEST(WindowTitle, JoinsTheApplicationAndTheTitle) {
  // A title that already has the application's name at its front stands alone, as in Notes —
  // Shopping. The match is on the exact name, so Note and notes are both joined to Notes. When
  // either part is empty the other is shown without a dash.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Safari", "Apple", "Safari — Apple"},
      {"Notes", "Notes — Shopping", "Notes — Shopping"},
      {"Notes", "Note", "Notes — Note"},
      {"Notes", "notes", "Notes — notes"},
      {"Finder", "", "Finder"},
      {"", "Untitled", "Untitled"},
      {"", "", ""},
  };
  for (const auto& [app, title, shown] : cases) EXPECT_EQ(capture::window_title(app, title), shown) << app << "|" << title;
}

TEST(OfferedWindows, LeavesOutTheCallerAndRecordingWindows) {
  // The dash decides: rec-1 is a recording window, while rec and record are ordinary labels. The
  // order given is kept.
  EXPECT_EQ(capture::other_workspaces({"doc-2", "main", "rec-1", "rec", "record"}, "main"),
            (std::vector<std::string>{"doc-2", "rec", "record"}));
}

TEST(OfferedWindows, KeepsOtherProcessesAndOwnDocumentWindowsInOrder) {
  std::vector<WindowInfo> windows{{1, 77, "A", "a", 0, 0, 100, 100},
                                  {2, kOwnPid, "Lorvane", "caller", 0, 0, 100, 100},
                                  {3, 0, "", "", 0, 0, 100, 100},
                                  {4, kOwnPid, "Lorvane", "other document", 0, 0, 100, 100}};
  // Filters the list in place. Windows 2 and 4 both belong to this process, and only 4 passes the
  // test for document windows.
  capture::keep_offered(windows, kOwnPid, [](std::uint64_t id) { return id == 4; });
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[0].id, 1u);
  EXPECT_EQ(windows[1].id, 3u) << "a window without a process counts as another application's";
  EXPECT_EQ(windows[2].id, 4u);
}

TEST(OwnLabel, NamesTheOwnDocumentWindowOnlyForThisProcess) {
  const std::vector<capture::OwnWindow> own{{"doc-2", 21}, {"doc-3", 30}};
  // Both the window id and the process must match: the second case has a known id in another
  // process, the third this process with an unknown id.
  EXPECT_EQ(capture::own_label(own, {30, kOwnPid, "Lorvane", "x", 0, 0, 100, 100}), "doc-3");
  EXPECT_EQ(capture::own_label(own, {30, 4242, "Other", "x", 0, 0, 100, 100}), std::nullopt);
  EXPECT_EQ(capture::own_label(own, {31, kOwnPid, "Lorvane", "x", 0, 0, 100, 100}), std::nullopt);
}

// The X server's list and the window manager, as the command's window system.
class FakeWindowSystem final : public lv_capture::WindowSource, public lv_capture::Resizer {
 public:
  std::vector<RawWindow> rows;
  // Notes the resizes asked of the window manager, so an empty list shows that no window was sized
  // this way.
  std::vector<std::string> calls;
  std::vector<RawWindow> on_screen() override { return rows; }
  std::optional<RawWindow> by_id(std::uint64_t id) override {
    for (const RawWindow& r : rows) {
      if (r.id == id) return r;
    }
    return std::nullopt;
  }
  // Writes the new size into the rows, so that a later look at the window finds it changed. An id
  // with no row is still noted and succeeds.
  std::expected<void, lv_capture::CaptureError> set_size(const WindowInfo& w, double width, double height) override {
    calls.push_back("size " + std::to_string(w.id));
    for (RawWindow& r : rows) {
      if (r.id == w.id) r.w = width, r.h = height;
    }
    return {};
  }
  // No window is ever full screen here. The full-screen and position calls succeed without being
  // noted.
  bool full_screen(const WindowInfo&) override { return false; }
  std::expected<void, lv_capture::CaptureError> set_full_screen(const WindowInfo&, bool) override { return {}; }
  std::expected<void, lv_capture::CaptureError> set_position(const WindowInfo&, double, double) override { return {}; }
};

// Time passes only when someone sleeps.
class FakeTimer final : public lv_capture::Timer {
 public:
  // Starts at the clock's zero and moves by the time slept, so a wait with a deadline ends after
  // counted sleeps and takes no real time.
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::time_point{} + slept; }
  void sleep(std::chrono::milliseconds time) override { slept += time; }
  std::chrono::milliseconds slept{0};
};

class SizedCaptureCommands : public testing::FrontEndCalls {
 protected:
  SizedCaptureCommands() {
    // The environment belongs to the whole process, so the old value is kept for the destructor to
    // put back. An empty text stands for a variable that was not set.
    previous_runtime_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    // Made before the variable points at it and closed to other users, as a runtime directory has
    // to be.
    fs::create_directory(scratch / "run");
    ::chmod((scratch / "run").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (scratch / "run").c_str(), 1);
    // The helper shoots every window as a 300 × 200 gradient.
    testing::write_file(scratch / "shot.png", testing::png_bytes(300, 200, testing::gradient_rgba(300, 200)));
    const fs::path script = scratch / "helper";
    // The empty loop leaves the last argument in out, so the picture is copied there whatever
    // options come before it. The stream is a temporary, closed at the end of this statement, so
    // the script is complete before anything runs it.
    std::ofstream(script) << "#!/bin/sh\nfor out; do :; done\ncp '" << (scratch / "shot.png").string() << "' \"$out\"\n";
    // Gives the owner the execute right, without which the script could not be started.
    fs::permissions(script, fs::perms::owner_all);
    capture_state->tool = {script, {}};

    // These ids tie the shell's labels to the rows below: 20 is main, 21 is doc-2 and 22 is rec-1.
    fake_windows->windows["main"].native_id = 20;
    fake_windows->windows["doc-2"].native_id = 21;
    fake_windows->windows["rec-1"].native_id = 22;
    // One row for each case: 10 is another application's window, 11 has neither name nor title, 20
    // to 22 are own windows with labels, and 23 belongs to this process but to no label.
    system->rows = {{10, 4242, "Editor", "notes.txt", std::nullopt, 50, 60, 300, 200},
                    {11, 4243, "", "", std::nullopt, 400, 60, 300, 200},
                    {20, kOwnPid, "Lorvane", "caller", std::nullopt, 0, 0, 800, 600},
                    {21, kOwnPid, "Lorvane", "Lorvane — shot.png", std::nullopt, 0, 0, 300, 200},
                    {22, kOwnPid, "Lorvane", "recording", std::nullopt, 0, 0, 640, 480},
                    {23, kOwnPid, "Lorvane", "a dialog", std::nullopt, 0, 0, 640, 480}};
    // Reads allowed each time it is called, so a test can change it after the set-up. The one fake
    // serves as both the window list and the resizer.
    capture_state->window_system = [this] { return capture::WindowSystem{system, system, allowed}; };
    // A plain pointer to a member, good only while the fixture lives.
    capture_state->timer = &timer;
  }
  ~SizedCaptureCommands() override {
    if (previous_runtime_.empty()) {
      ::unsetenv("XDG_RUNTIME_DIR");
    } else {
      ::setenv("XDG_RUNTIME_DIR", previous_runtime_.c_str(), 1);
    }
  }

  Reply failure(std::string_view code, std::string_view message) {
    return {Reply::Kind::command_error, Json{{"code", code}, {"message", message}}.dump()};
  }
  // Restore is always asked for, so a window that was resized should afterwards be asked back to
  // its old size.
  Reply capture(std::uint64_t id, std::uint32_t w, std::uint32_t h, bool hide = false) {
    return call("capture_window_at_size", Json{{"id", id}, {"width", w}, {"height", h}, {"restore", true},
                                                {"hideWindow", hide}}.dump());
  }

  lv_test::ScratchDir scratch;
  std::string previous_runtime_;
  std::shared_ptr<FakeWindowSystem> system = std::make_shared<FakeWindowSystem>();
  bool allowed = true;
  FakeTimer timer;
};

TEST_F(SizedCaptureCommands, OffersOtherWindowsWithATitleAndTheOtherDocumentWindowOnly) {
  // Window 11 is left out for want of a title, 20 as the caller, 22 as a recording and 23 because
  // it has no label. The title of 21 already begins with the application's name, which is not
  // repeated.
  EXPECT_EQ(call("sizable_windows", "{}"),
            (Reply{Reply::Kind::json, R"([{"id":10,"title":"Editor — notes.txt"},{"id":21,"title":"Lorvane — shot.png"}])"}));
  // From the other document window, the first one is offered instead.
  const Reply from_other = call("sizable_windows", "{}", "doc-2");
  EXPECT_EQ(from_other.body, R"([{"id":10,"title":"Editor — notes.txt"},{"id":20,"title":"Lorvane — caller"}])");
}

TEST_F(SizedCaptureCommands, AnEmptyDesktopOffersNothing) {
  system->rows.clear();
  EXPECT_EQ(call("sizable_windows", "{}"), (Reply{Reply::Kind::json, "[]"}));
}

TEST_F(SizedCaptureCommands, AWindowOfTheRightSizeIsCapturedAndOpened) {
  // Row 10 is already 300 × 200, so nothing has to be resized and the answer is exact.
  const Reply reply = capture(10, 300, 200);
  ASSERT_EQ(reply.kind, Reply::Kind::json) << reply.body;
  const Json answer = *lv_base::json::parse_strict(reply.body);
  EXPECT_TRUE(answer["exact"].get<bool>());
  EXPECT_TRUE(answer["summary"]["fileName"].get<std::string>().starts_with("Screenshot 20")) << reply.body;
  // The id in the answer must open the stored picture, whose pixels must equal the ones the helper
  // delivered.
  auto picture = state->store.full_image(answer["summary"]["docId"].get<std::uint64_t>());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->rgba, testing::gradient_rgba(300, 200));
  EXPECT_TRUE(system->calls.empty());
  EXPECT_TRUE(fake_windows->requests.empty());
}

TEST_F(SizedCaptureCommands, WindowsNotOfferedAreNotFound) {
  // The caller, a recording window, an own window without a label and an id in no row all get the
  // same answer. Hiding is asked for, so that the check after the loop means something.
  for (std::uint64_t id : {20u, 22u, 23u, 99u}) {
    EXPECT_EQ(capture(id, 300, 200, true), failure("not_found", "the window is no longer on screen")) << id;
  }
  EXPECT_TRUE(fake_windows->requests.empty()) << "nothing hidden";
}

TEST_F(SizedCaptureCommands, WithoutAResizingWindowManagerOnlyOwnWindowsAreCaptured) {
  allowed = false;
  // Window 10 already has the size asked for, and it is refused all the same.
  EXPECT_EQ(capture(10, 300, 200, true), failure("resize_denied", "this app may not resize other apps' windows"));
  EXPECT_TRUE(fake_windows->requests.empty()) << "refused before hiding";
  // The other document window is resized through the shell, not the window manager. The fake list
  // never shows the new size, so the wait gives up and the shot is taken as the window is.
  const Reply own = capture(21, 250, 200);
  ASSERT_EQ(own.kind, Reply::Kind::json) << own.body;
  EXPECT_FALSE(lv_base::json::parse_strict(own.body)->at("exact").get<bool>());
  ASSERT_EQ(fake_windows->sizes_asked.size(), 2u);
  // The first request is the size asked for, the second the 300 × 200 of the row from before.
  EXPECT_EQ(fake_windows->sizes_asked[0], std::make_tuple(std::string("doc-2"), 250.0, 200.0));
  EXPECT_EQ(fake_windows->sizes_asked[1], std::make_tuple(std::string("doc-2"), 300.0, 200.0)) << "restored";
  // The exact sum of the pretended sleeps, so a change to the waits in the command shows up here.
  EXPECT_EQ(timer.slept, 1500ms + 350ms);
  EXPECT_TRUE(system->calls.empty());
}

TEST_F(SizedCaptureCommands, AnOwnWindowOnADoubledScreenIsSizedInPoints) {
  fake_windows->windows["doc-2"].scale = 2;
  const Reply own = capture(21, 250, 200);
  ASSERT_EQ(own.kind, Reply::Kind::json) << own.body;
  ASSERT_EQ(fake_windows->sizes_asked.size(), 2u);
  // The command takes pixels and the shell takes points: at scale 2, 250 × 200 becomes 125 × 100,
  // and the old 300 × 200 goes back as 150 × 100.
  EXPECT_EQ(fake_windows->sizes_asked[0], std::make_tuple(std::string("doc-2"), 125.0, 100.0));
  EXPECT_EQ(fake_windows->sizes_asked[1], std::make_tuple(std::string("doc-2"), 150.0, 100.0)) << "restored";
}

TEST_F(SizedCaptureCommands, ABadSizeIsRefusedBeforeTheWindowIsHidden) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
  };
  // Each side is tried just below and just above the allowed range, with the other side valid.
  for (const Case c : {Case{0, 200}, Case{300, 0}, Case{16385, 200}, Case{300, 16385}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(capture(10, c.width, c.height, true),
              failure("invalid", "the size must be between 1 and 16384 pixels"));
  }
  EXPECT_TRUE(fake_windows->requests.empty());
  // A refusal must leave the flag clear, or later captures would be answered as busy.
  EXPECT_FALSE(capture_state->busy.load());
}

TEST_F(SizedCaptureCommands, OneCaptureAtATime) {
  // Held until the test ends, standing in for a capture still running.
  auto guard = capture::CaptureGuard::take(*capture_state);
  ASSERT_TRUE(guard);
  EXPECT_EQ(capture(10, 300, 200), failure("busy", "a capture is already in progress"));
  EXPECT_TRUE(capture_state->busy.load()) << "the refused call leaves the running one's flag";
}

TEST_F(SizedCaptureCommands, AskingForTheResizePermissionAnswersNull) {
  EXPECT_EQ(call("request_resize_access", "{}"), (Reply{Reply::Kind::json, "null"}));
}

}  // namespace
}  // namespace lv_app_lib
