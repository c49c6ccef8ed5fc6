// The capture commands as the front end calls them, with a shell script standing in for the
// screen-grab helper: registration, the window hidden and brought back, one capture at a time, the
// cancel, and the crop of the app window against the monitor that was actually shot.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "capture/window_crop.hpp"
#include "front_end_calls.hpp"
#include "lv_base/json_read.hpp"
#include "test_files.hpp"

namespace lv_app_lib {
namespace {

using lv_base::json::Json;
using namespace std::chrono_literals;
using windows::WindowRequest;
namespace fs = std::filesystem;

using testing::failure;

class CaptureCommands : public testing::FrontEndCalls {
 protected:
  CaptureCommands() {
    previous_runtime_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    fs::create_directory(scratch / "run");
    ::chmod((scratch / "run").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (scratch / "run").c_str(), 1);
    testing::write_file(scratch / "shot.png", testing::png_bytes(300, 200, testing::gradient_rgba(300, 200)));
    fake_windows->windows["main"] = testing::FakeWindow{};
    use_helper("cp \"$known\" \"$out\"");
  }
  ~CaptureCommands() override {
    if (previous_runtime_.empty()) {
      ::unsetenv("XDG_RUNTIME_DIR");
    } else {
      ::setenv("XDG_RUNTIME_DIR", previous_runtime_.c_str(), 1);
    }
  }

  // The helper runs `body` with $out its output path and $known a 300 × 200 gradient; it marks its
  // start by creating "started".
  void use_helper(const std::string& body, lv_capture::ScreenLayout layout = {}) {
    const fs::path script = scratch / "helper";
    // A mark left by an earlier helper would say this one started before it has.
    fs::remove(scratch / "started");
    std::ofstream(script) << "#!/bin/sh\nfor out; do :; done\nknown='" << (scratch / "shot.png").string()
                          << "'\n: > '" << (scratch / "started").string() << "'\n" << body << "\n";
    fs::permissions(script, fs::perms::owner_all);
    capture_state->tool = {script, [layout] { return layout; }};
  }
  bool helper_started() const { return fs::exists(scratch / "started"); }

  // Sends a call without waiting for its answer; `answer_of` waits.
  std::size_t send(std::string command, std::string json) {
    const std::size_t index = next_++;
    EXPECT_TRUE(dispatcher->handle(Call{std::move(command), Payload::json(std::move(json)), "main", answers.responder(index)}));
    return index;
  }
  // Waits for that call's answer, whatever the calls still running before it do.
  Reply answer_of(std::size_t index) {
    while (answers.of(index).empty()) answers.wait_for(answers.total() + 1);
    EXPECT_EQ(answers.of(index).size(), 1u);
    return answers.of(index).front();
  }
  Reply ask(std::string command, std::string json) { return answer_of(send(std::move(command), std::move(json))); }
  // Runs the UI thread's work meanwhile: a capture that hides its window waits for it.
  void wait_until_started() {
    std::atomic<bool> started = false;
    std::thread watch([&] {
      while (!helper_started()) std::this_thread::sleep_for(5ms);
      started = true;
      ui.poke();
    });
    ui.pump_until([&] { return started.load(); });
    watch.join();
  }

  Json picture_of(const Reply& reply) {
    EXPECT_EQ(reply.kind, Reply::Kind::json) << reply.body;
    auto summary = lv_base::json::parse_strict(reply.body);
    return summary ? *summary : Json();
  }
  lv_engine::Raster stored(const Json& summary) {
    auto picture = state->store.full_image(summary["docId"].get<std::uint64_t>());
    EXPECT_TRUE(picture);
    return picture ? *picture : lv_engine::Raster{};
  }

  lv_test::ScratchDir scratch;
  std::string previous_runtime_;
};

TEST_F(CaptureCommands, AScreenshotBecomesAnOpenPicture) {
  const Json summary = picture_of(ask("capture_screen", R"({"mode":"screen","hideWindow":false})"));
  EXPECT_TRUE(summary["fileName"].get<std::string>().starts_with("Screenshot 20")) << summary.dump();
  const lv_engine::Raster picture = stored(summary);
  EXPECT_EQ(picture.width, 300u);
  EXPECT_EQ(picture.rgba, testing::gradient_rgba(300, 200));
  // Without hiding, the window is left alone.
  EXPECT_TRUE(fake_windows->requests.empty());
}

TEST_F(CaptureCommands, ADismissedChoiceAnswersNull) {
  use_helper("exit 1");
  for (const char* mode : {"\"window\"", "{\"region\":null}"}) {
    EXPECT_EQ(ask("capture_screen", std::string(R"({"hideWindow":false,"mode":)") + mode + "}"),
              (Reply{Reply::Kind::json, "null"}))
        << mode;
  }
  EXPECT_EQ(state->store.stats().open_images, 0u);
}

// The window leaves the screen for the shot and comes back, also when the capture is cancelled.
TEST_F(CaptureCommands, AHiddenWindowComesBackWhateverHappens) {
  EXPECT_EQ(picture_of(ask("capture_screen", R"({"mode":"screen","hideWindow":true})"))["width"], 300);
  using R = WindowRequest;
  const std::vector<std::pair<std::string, R>> round_trip = {
      {"main", R::hide}, {"main", R::show}, {"main", R::unminimize}, {"main", R::focus}};
  EXPECT_EQ(fake_windows->requests, round_trip);

  fake_windows->requests.clear();
  use_helper("exec sleep 600");
  const std::size_t capture = send("capture_screen", R"({"mode":"region","hideWindow":true})");
  wait_until_started();
  EXPECT_EQ(ask("cancel_capture", "{}"), (Reply{Reply::Kind::json, "null"}));
  EXPECT_EQ(answer_of(capture), failure("cancelled", "cancelled"));
  EXPECT_EQ(fake_windows->requests, round_trip);
}

// One capture at a time in the whole process: the second gets "busy" and leaves the first alone,
// which a cancel then ends quickly. A cancel with nothing running does not spoil the next capture.
TEST_F(CaptureCommands, OneCaptureAtATime) {
  use_helper("exec sleep 600");
  const std::size_t first = send("capture_screen", R"({"mode":"window","hideWindow":false})");
  wait_until_started();
  const Reply busy = failure("busy", "a capture is already in progress");
  EXPECT_EQ(ask("capture_screen", R"({"mode":"screen","hideWindow":true})"), busy);
  EXPECT_EQ(ask("capture_app_window", "{}"), busy);
  EXPECT_TRUE(fake_windows->requests.empty());  // the refused one hid nothing

  const auto cancelled_at = std::chrono::steady_clock::now();
  ask("cancel_capture", "{}");
  EXPECT_EQ(answer_of(first), failure("cancelled", "cancelled"));
  const auto took = std::chrono::steady_clock::now() - cancelled_at;
  std::cout << "cancel took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
  EXPECT_LT(took, 5s);  // 50 ms polls: the bound only guards against a cancel that never comes

  ask("cancel_capture", "{}");
  use_helper("cp \"$known\" \"$out\"");
  EXPECT_EQ(picture_of(ask("capture_screen", R"({"mode":"screen","hideWindow":false})"))["width"], 300);
}

TEST_F(CaptureCommands, TwoCapturesAtTheSameMomentGiveOneBusy) {
  use_helper("sleep 0.5; cp \"$known\" \"$out\"");
  const std::size_t a = send("capture_screen", R"({"mode":"screen","hideWindow":false})");
  const std::size_t b = send("capture_app_window", "{}");
  const Reply answers[] = {answer_of(a), answer_of(b)};
  int busy = 0, pictures = 0;
  for (const Reply& reply : answers) {
    busy += reply == failure("busy", "a capture is already in progress");
    pictures += reply.kind == Reply::Kind::json;
  }
  EXPECT_EQ(busy, 1);
  EXPECT_EQ(pictures, 1);
}

// The window lies on a monitor other than the one under the pointer. The crop is measured against the
// monitor the helper shot, so it cuts the window's part of that shot.
TEST_F(CaptureCommands, TheAppWindowIsCutFromTheMonitorThatWasShot) {
  const lv_capture::DisplayRect left{0, 0, 1920, 1080, true}, right{1920, 300, 300, 200, false};
  use_helper("cp \"$known\" \"$out\"", {lv_capture::PointerPosition{2000, 400}, {left, right}});
  testing::FakeWindow& window = fake_windows->windows["main"];
  window.position = {1950, 320};
  window.size = {100, 50};
  window.monitor = lv_shell::Monitor{"left", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1080}}, 1.0};
  const Json summary = picture_of(ask("capture_app_window", "{}"));
  EXPECT_TRUE(summary["fileName"].get<std::string>().starts_with("Bug report 20")) << summary.dump();
  const lv_engine::Raster picture = stored(summary);
  ASSERT_EQ(picture.width, 100u);
  ASSERT_EQ(picture.height, 50u);
  // The gradient tells where each pixel came from: (x mod 256, y mod 256).
  EXPECT_EQ(picture.rgba[0], 30);
  EXPECT_EQ(picture.rgba[1], 20);
  EXPECT_EQ(picture.rgba[(49 * 100 + 99) * 4], 129);
  EXPECT_EQ(picture.rgba[(49 * 100 + 99) * 4 + 1], 69);
  EXPECT_TRUE(fake_windows->requests.empty());
}

TEST_F(CaptureCommands, WithoutAKnownMonitorTheWholeShotStays) {
  const Json summary = picture_of(ask("capture_app_window", "{}"));
  EXPECT_EQ(stored(summary).rgba, testing::gradient_rgba(300, 200));
}

TEST_F(CaptureCommands, FailuresOfTheHelperReachTheFrontEnd) {
  use_helper("exit 0");
  EXPECT_EQ(ask("capture_screen", R"({"mode":"screen","hideWindow":false})"),
            failure("io", "capture failed: screencapture produced no image"));
  use_helper("exit 2");
  EXPECT_EQ(ask("capture_app_window", "{}"), failure("io", "capture failed: screencapture failed"));
  // The guard was given back each time.
  use_helper("cp \"$known\" \"$out\"");
  EXPECT_EQ(picture_of(ask("capture_app_window", "{}"))["height"], 200);
}

TEST_F(CaptureCommands, PermissionAndSettingsNeedNothingOnX11) {
  EXPECT_EQ(ask("capture_permission", "{}"), (Reply{Reply::Kind::json, R"("notNeeded")"}));
  EXPECT_EQ(ask("open_capture_settings", "{}"), (Reply{Reply::Kind::json, "null"}));
  EXPECT_EQ(ask("cancel_capture", "{}"), (Reply{Reply::Kind::json, "null"}));
}

TEST(WindowCrop, CutsTheWindowOutOfTheShot) {
  using capture::Crop;
  using capture::ScreenRect;
  struct Case {
    std::uint32_t width, height;
    ScreenRect monitor, window;
    std::optional<Crop> expected;
  };
  const Case cases[] = {
      {2880, 1800, {0, 0, 2880, 1800}, {100, 50, 800, 600}, Crop{100, 50, 800, 600}},
      {2880, 1800, {0, 0, 1440, 900}, {100, 50, 800, 600}, Crop{200, 100, 1600, 1200}},
      {1920, 1080, {0, 0, 1440, 900}, {100, 50, 800, 600}, std::nullopt},  // scales 1.33 and 1.2
      {1000, 1000, {0, 0, 100, 100}, {10, 10, 50, 50}, std::nullopt},     // scale 10
      {1920, 1080, {0, 0, 1920, 1080}, {-300, 10, 800, 600}, Crop{0, 10, 500, 600}},
      {1920, 1080, {0, 0, 1920, 1080}, {100, 10, 15, 600}, std::nullopt},  // 15 px wide
      {1920, 1080, {0, 0, 1920, 1080}, {100, 10, 16, 16}, Crop{100, 10, 16, 16}},
      {1920, 1080, {1920, 300, 1920, 1080}, {1820, 280, 200, 100}, Crop{0, 0, 100, 80}},
      {0, 1080, {0, 0, 1920, 1080}, {0, 0, 100, 100}, std::nullopt},
      {1920, 1080, {0, 0, 0, 1080}, {0, 0, 100, 100}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(capture::window_crop(c.width, c.height, c.monitor, c.window), c.expected)
        << c.window.x << "," << c.window.y << " " << c.window.width << "x" << c.window.height;
  }
}

}  // namespace
}  // namespace lv_app_lib
