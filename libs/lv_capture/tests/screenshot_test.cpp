// The road around the screen-grab helper, with shell scripts standing in for it: the argument vector,
// what each way of ending means, the cancel, and that the private folder never stays behind.

#include "lv_capture/screenshot.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace lv_capture {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = CaptureError::Kind;

// A 3 × 2 picture whose every pixel differs.
std::vector<std::uint8_t> known_rgba() {
  std::vector<std::uint8_t> rgba;
  for (int i = 0; i < 6; ++i) rgba.insert(rgba.end(), {std::uint8_t(40 * i), std::uint8_t(255 - 40 * i), 7, 255});
  return rgba;
}

class Screenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_runtime_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    root_ = fs::temp_directory_path() / ("lv-screenshot-test-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "run");
    ::chmod((root_ / "run").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 2;
    image.format = PNG_FORMAT_RGBA;
    const auto rgba = known_rgba();
    ASSERT_TRUE(png_image_write_to_file(&image, (root_ / "known.png").c_str(), 0, rgba.data(), 0, nullptr));
  }
  void TearDown() override {
    if (previous_runtime_.empty()) {
      ::unsetenv("XDG_RUNTIME_DIR");
    } else {
      ::setenv("XDG_RUNTIME_DIR", previous_runtime_.c_str(), 1);
    }
    fs::remove_all(root_);
  }

  // A stand-in helper: records its arguments one a line, then runs `body` with $out the output path.
  ScreenshotTool stub(const std::string& body, ScreenLayout layout = {}) {
    const fs::path script = root_ / "stub";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (root_ / "args").string()
                          << "'\nfor out; do :; done\nknown='" << (root_ / "known.png").string() << "'\n"
                          << body << "\n";
    fs::permissions(script, fs::perms::owner_all);
    return {script, [layout] { return layout; }};
  }
  std::vector<std::string> recorded_args() const {
    std::ifstream in(root_ / "args");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // What is left in the private base besides nothing.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_ / "run" / "lorvane")) names.push_back(entry.path().filename());
    return names;
  }

  fs::path root_;
  std::string previous_runtime_;
  std::atomic<bool> cancel = false;
};

TEST_F(Screenshot, PassesTheDisplayUnderThePointerAndReadsThePicture) {
  const DisplayRect first{0, 0, 1920, 1080, true}, second{1920, 300, 1280, 1024, false};
  const auto shot = capture(CaptureMode::screen, cancel, stub("cp \"$known\" \"$out\"", {{{2000, 400}}, {first, second}}));
  ASSERT_TRUE(shot) << shot.error().text();
  ASSERT_TRUE(*shot);
  EXPECT_EQ((*shot)->picture.width, 3u);
  EXPECT_EQ((*shot)->picture.height, 2u);
  EXPECT_EQ((*shot)->picture.rgba, known_rgba());
  EXPECT_EQ((*shot)->display, second);
  const auto args = recorded_args();
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 3), (std::vector<std::string>{"-x", "-D", "2"}));
  const fs::path out = args.back();
  EXPECT_EQ(out.filename(), "capture.png");
  EXPECT_EQ(out.parent_path().parent_path(), root_ / "run" / "lorvane");
  EXPECT_TRUE(out.parent_path().filename().string().starts_with("lv-capture-"));
  EXPECT_EQ(out.parent_path().filename().string().size(), 17u);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(Screenshot, ArgumentVectors) {
  const fs::path out = "/some folder/capture.png";
  using V = std::vector<std::string>;
  EXPECT_EQ(screencapture_args(CaptureMode::screen, 2, out), (V{"-x", "-D", "2", out}));
  EXPECT_EQ(screencapture_args(CaptureMode::screen, std::nullopt, out), (V{"-x", "-m", out}));
  EXPECT_EQ(screencapture_args(CaptureMode::window, std::nullopt, out), (V{"-x", "-i", "-W", "-o", out}));
  EXPECT_EQ(screencapture_args(CaptureMode::region, 3, out), (V{"-x", "-i", "-s", out}));
}

TEST_F(Screenshot, TheDisplayUnderThePointer) {
  const DisplayRect a{0, 0, 100, 100}, b{100, 0, 100, 100};
  std::vector<DisplayRect> seventeen(17, DisplayRect{-1000, -1000, 10, 10});
  seventeen.back() = a;
  struct Case {
    std::optional<PointerPosition> pointer;
    std::vector<DisplayRect> displays;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {{{150, 50}}, {a, b}, 2},
      {{{100, 0}}, {a, b}, 2},  // the right edge of the first is outside it
      {{{99.5, 99.5}}, {a, b}, 1},
      {{{200, 50}}, {a, b}, std::nullopt},
      {{{50, -1}}, {a, b}, std::nullopt},
      {std::nullopt, {a, b}, std::nullopt},
      {{{50, 50}}, {}, std::nullopt},
      {{{std::nan(""), 50}}, {a, b}, std::nullopt},
      {{{50, 50}}, seventeen, std::nullopt},  // only the first 16 count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display_under({c.pointer, c.displays}), c.expected)
        << (c.pointer ? c.pointer->x : -1) << "," << (c.pointer ? c.pointer->y : -1);
  }
}

TEST_F(Screenshot, WithoutADisplayUnderThePointerShootsTheMainOne) {
  const DisplayRect first{0, 0, 100, 100, false}, main{100, 0, 100, 100, true};
  const auto shot = capture(CaptureMode::screen, cancel, stub("cp \"$known\" \"$out\"", {std::nullopt, {first, main}}));
  ASSERT_TRUE(shot && *shot);
  EXPECT_EQ((*shot)->display, main);
  EXPECT_EQ(recorded_args()[1], "-m");
}

TEST_F(Screenshot, OutcomeTable) {
  struct Case {
    CaptureMode mode;
    std::string body;
    std::optional<CaptureError> error;  // none with `picture` false: nothing captured
    bool picture;
  };
  const CaptureError no_image = CaptureError::failed("screencapture produced no image");
  const CaptureError failed = CaptureError::failed("screencapture failed");
  const Case cases[] = {
      {CaptureMode::screen, "exit 0", no_image, false},
      {CaptureMode::screen, ": > \"$out\"; exit 0", no_image, false},
      {CaptureMode::screen, "exit 3", failed, false},
      {CaptureMode::screen, "kill -KILL $$", failed, false},
      {CaptureMode::screen, "cp \"$known\" \"$out\"; exit 1", std::nullopt, true},
      {CaptureMode::window, "exit 1", std::nullopt, false},
      {CaptureMode::window, ": > \"$out\"", std::nullopt, false},
      {CaptureMode::region, "exit 0", std::nullopt, false},
      {CaptureMode::region, "cp \"$known\" \"$out\"", std::nullopt, true},
      {CaptureMode::window, "mkdir \"$out\"", std::nullopt, false},  // not a file: nothing written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(name(c.mode)) + ": " + c.body);
    const auto shot = capture(c.mode, cancel, stub(c.body));
    if (c.error) {
      ASSERT_FALSE(shot);
      EXPECT_EQ(shot.error(), *c.error);
    } else {
      ASSERT_TRUE(shot) << shot.error().text();
      EXPECT_EQ(shot->has_value(), c.picture);
      if (*shot) {
        EXPECT_EQ((*shot)->picture.rgba, known_rgba());
        EXPECT_EQ((*shot)->display, std::nullopt);
      }
    }
    EXPECT_TRUE(leftovers().empty());
  }
}

TEST_F(Screenshot, AFileThatIsNoPictureFails) {
  for (const char* body : {"printf 'not a png' > \"$out\"", "head -c 40 \"$known\" > \"$out\""}) {
    SCOPED_TRACE(body);
    const auto shot = capture(CaptureMode::region, cancel, stub(body));
    ASSERT_FALSE(shot);
    EXPECT_EQ(shot.error().kind, Kind::failed);
    EXPECT_TRUE(shot.error().text().starts_with("capture failed: cannot read the capture: ")) << shot.error().text();
    EXPECT_GT(shot.error().text().size(), std::string("capture failed: cannot read the capture: ").size());
    EXPECT_TRUE(leftovers().empty());
  }
}

TEST_F(Screenshot, AMissingOrUnstartableHelper) {
  const auto missing = capture(CaptureMode::screen, cancel, {root_ / "no-such-helper", {}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (CaptureError{Kind::unavailable, "screencapture is missing"}));
  std::ofstream(root_ / "not-executable") << "#!/bin/sh\n";
  const auto refused = capture(CaptureMode::screen, cancel, {root_ / "not-executable", {}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Kind::failed);
  EXPECT_TRUE(refused.error().detail.starts_with("cannot start screencapture: ")) << refused.error().detail;
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(Screenshot, AnUnusablePrivateBaseFailsBeforeTheHelperStarts) {
  fs::create_directories(root_ / "elsewhere");
  fs::create_directory_symlink(root_ / "elsewhere", root_ / "run" / "lorvane");
  const auto shot = capture(CaptureMode::screen, cancel, stub("cp \"$known\" \"$out\""));
  ASSERT_FALSE(shot);
  EXPECT_TRUE(shot.error().detail.starts_with("cannot create a temporary folder: ")) << shot.error().detail;
  EXPECT_FALSE(fs::exists(root_ / "args"));
  EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
}

// A cancel during the selection ends the helper within a poll or two; a flag already set when the
// capture starts still starts the helper, then kills it at the first look.
TEST_F(Screenshot, CancelKillsTheHelper) {
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before ? "set before" : "set during");
    cancel = before;
    std::thread canceller([&] {
      if (before) return;
      while (!fs::exists(root_ / "args")) std::this_thread::sleep_for(5ms);
      cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const auto shot = capture(CaptureMode::region, cancel, stub("exec sleep 600"));
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    ASSERT_FALSE(shot);
    EXPECT_EQ(shot.error(), (CaptureError{Kind::cancelled, {}}));
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_TRUE(leftovers().empty());
    fs::remove(root_ / "args");
  }
}

}  // namespace
}  // namespace lv_capture
