// The clipboard against other X clients: what the commands copy, xclip reads, and what xclip offers,
// the commands read. Runs under Xvfb (see CMakeLists.txt); the toolkit's loop runs on a thread of its
// own, as the UI thread does in the program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "clipboard/shell_clipboard.hpp"
#include "front_end_calls.hpp"
#include "lv_base/json_read.hpp"
#include "lv_capture/clipboard.hpp"
#include "lv_engine/encode.hpp"
#include "outside_decoders.hpp"
#include "pictures_in_store.hpp"

// POSIX leaves it to the program to declare this. Handing it to posix_spawn gives xclip the test's
// own environment, DISPLAY included.
extern char** environ;

namespace lv_app_lib {
namespace {

namespace fs = std::filesystem;
using lv_base::json::Json;
// A full path, since posix_spawn, unlike posix_spawnp, does not search PATH.
const std::string xclip = "/usr/bin/xclip";

// A GLib main loop with GTK on its own thread, for the whole test program.
class UiThread {
 public:
  // The thread starts at the first call, and the static's destructor stops it at program exit.
  static UiThread& get() {
    static UiThread thread;
    return thread;
  }
  bool ready() const { return ready_; }
  // The returned function only queues a task: success means it was handed to GLib, not that it
  // ran. The task moves to the heap because GLib carries a bare pointer. G_SOURCE_REMOVE makes it
  // run once, and the destroy callback then frees it.
  lv_shell::PostToUi poster() {
    return [](std::function<void()> task) -> std::expected<void, lv_shell::ShellError> {
      g_idle_add_full(
          G_PRIORITY_DEFAULT,
          [](gpointer data) {
            (*static_cast<std::function<void()>*>(data))();
            return gboolean{G_SOURCE_REMOVE};
          },
          new std::function<void()>(std::move(task)),
          [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
      return {};
    };
  }

 private:
  // Blocks until GTK has been initialised on the new thread, the same one that runs the loop. The
  // thread is started in the body, not in the initialiser list, because loop_ and ready_ are
  // declared after thread_ and must be initialised before it runs.
  UiThread() {
    std::promise<bool> started;
    auto result = started.get_future();
    thread_ = std::thread([this, &started] {
      const bool display = gtk_init_check(nullptr, nullptr);
      // Reported before the loop exists, so the constructor can return while loop_ is still null;
      // the destructor allows for that.
      started.set_value(display);
      if (!display) return;
      loop_ = g_main_loop_new(nullptr, FALSE);
      g_main_loop_run(loop_);
    });
    ready_ = result.get();
    if (!ready_) thread_.join();
  }
  ~UiThread() {
    // Without a display the constructor has already joined the thread, and there is no loop to
    // quit.
    if (!ready_) return;
    while (loop_ == nullptr || !g_main_loop_is_running(loop_)) std::this_thread::yield();
    // Quitting is posted to the loop's own thread, and only once the loop runs: g_main_loop_run
    // would undo a quit that came before it, and join() would then wait forever.
    g_idle_add(
        [](gpointer loop) {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return gboolean{G_SOURCE_REMOVE};
        },
        loop_);
    thread_.join();
    g_main_loop_unref(loop_);
  }
  std::thread thread_;
  // Atomic because the UI thread writes it while the destructor polls it from another thread.
  std::atomic<GMainLoop*> loop_{nullptr};
  bool ready_ = false;
};

// xclip serving one file on the clipboard until it is stopped or something else is copied.
class XclipOffer {
 public:
  XclipOffer(const fs::path& file, const std::string& target) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // With -quiet xclip stays in the foreground. Otherwise it would fork and pid_ would name a
    // parent that has already exited, leaving the real owner of the clipboard running.
    std::vector<std::string> args{xclip, "-quiet", "-selection", "clipboard",
                                  "-t",  target,   "-i",         file.string()};
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must not change or go away before the
    // spawn.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, xclip.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~XclipOffer() {
    // A failed spawn leaves -1, and kill(-1) would signal every process the user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// Asks until `done` holds: another client needs a moment to take the clipboard. The bound only
// stops a broken test; it is never reached when the clipboard works.
template <class Check>
bool eventually(Check done) {
  // The check runs at least once, then about every 20 ms. It may have side effects, as in the
  // picture test, which stores what it read.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class ClipboardWithOtherClients : public testing::FrontEndCalls {
 protected:
  // The UI thread is started here, before SetUp asks whether it found a display.
  ClipboardWithOtherClients() : FrontEndCalls(std::make_shared<clipboard::ShellClipboard>(UiThread::get().poster())) {}
  void SetUp() override {
    if (!UiThread::get().ready()) GTEST_SKIP() << "no X display";
    LV_REQUIRE_TOOL(xclip);
  }
  // The test thread blocks while xclip runs. When the program itself owns the clipboard, xclip's
  // request is answered by the UI thread, so a loop on the test thread would deadlock here.
  std::string xclip_out(const std::string& target) {
    return testing::run_tool({xclip, "-selection", "clipboard", "-t", target, "-o"}).output;
  }

  // The same clipboard the commands use, for tests that call lv_capture directly. The base class
  // is constructed first, so states is ready by now.
  clipboard::Clipboard& board = *states.get<clipboard::Clipboard>();
  testing::ScratchDir dir;
};

TEST_F(ClipboardWithOtherClients, ACopiedPictureIsReadAsPng) {
  const std::uint64_t doc_id = testing::store_picture(*state, testing::gradient(40, 30));
  const Reply reply = call("copy_flattened", Json{{"docId", doc_id}, {"annotations", Json::array()}}.dump());
  ASSERT_EQ(reply.kind, Reply::Kind::json) << reply.body;
  const fs::path png = dir / "copied.png";
  std::ofstream(png, std::ios::binary) << xclip_out("image/png");
  EXPECT_EQ(testing::identify(png), "PNG 40 30");
  const auto rgba = testing::gradient_rgba(40, 30);
  EXPECT_EQ(testing::decoded_rgba(png), std::string(rgba.begin(), rgba.end()));
}

TEST_F(ClipboardWithOtherClients, TextGoesBothWays) {
  const std::string theirs = "from xclip: caf\xC3\xA9";
  const fs::path file = dir / "text.txt";
  std::ofstream(file, std::ios::binary) << theirs;
  {
    XclipOffer offer(file, "UTF8_STRING");
    // Replies are JSON, so the expected text is serialised the same way, with its quotes, before
    // comparing.
    EXPECT_TRUE(eventually([&] { return call("read_clipboard_text", "{}").body == Json(theirs).dump(); }));
    EXPECT_EQ(call("clipboard_image_layer", "{}").body, "null");  // text, no picture
  }
  const std::string ours = "from us\nsecond line";
  ASSERT_EQ(call("write_clipboard_text", Json{{"text", ours}}.dump()).body, "null");
  EXPECT_EQ(xclip_out("UTF8_STRING"), ours);
}

TEST_F(ClipboardWithOtherClients, APictureOfferedAsPngComesBackPixelForPixel) {
  // Alpha values of 128, 1 and 200 stand beside opaque pixels, so a path that drops or flattens
  // transparency fails the comparison.
  const lv_engine::Raster picture{3, 2, {255, 0,  0,  255, 0,  255, 0,  128, 0,  0,  255, 1,  //
                                         10,  20, 30, 255, 40, 50,  60, 200, 70, 80, 90,  255}};
  auto png = lv_engine::encode::encode(picture, {lv_engine::encode::ExportKind::Png});
  ASSERT_TRUE(png);
  const fs::path file = dir / "offered.png";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  XclipOffer offer(file, "image/png");
  std::optional<lv_capture::Picture> read;
  EXPECT_TRUE(eventually([&] {
    auto image = lv_capture::clipboard_image(board);
    // Both a failed read and a clipboard without a picture leave `read` empty, so the polling goes
    // on.
    if (image && *image) read = std::move(**image);
    return read.has_value();
  }));
  // The check above lets the test continue after a timeout; this one stops it before an empty
  // optional is dereferenced.
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 3u);
  EXPECT_EQ(read->height, 2u);
  EXPECT_EQ(read->rgba, picture.rgba);
}

}  // namespace
}  // namespace lv_app_lib
