/*
 * Checks that the watch_paths command gives a window its own file watching, with changes coming
 * back to that window as "fs-change" events. A test sends a JSON list of paths through call(),
 * writes files into a scratch directory and polls the events recorded by the fake UI. Watching
 * runs in real time, so a test waits for the event it expects before it compares the whole list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "files/watch_state.hpp"
#include "front_end_calls.hpp"
#include "test_files.hpp"

namespace lv_app_lib {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;
using Event = testing::FakeUi::Event;

class WatchCommands : public testing::FrontEndCalls {
 protected:
  WatchCommands() {
    states.manage(watches);
    fs::create_directory(dir / "pics");
    fs::create_directory(dir / "other");
  }
  // The watchers send through the fake shell, which goes before the states do.
  ~WatchCommands() override { watches->clear(); }

  void watch(const std::string& window, const Json& paths) {
    Reply reply = call("watch_paths", Json{{"paths", paths}}.dump(), window);
    EXPECT_EQ(reply.kind, Reply::Kind::json) << reply.body;
    EXPECT_EQ(reply.body, "null");
  }

  static Event change(const std::string& window, const fs::path& path, const char* kind) {
    return {window, "fs-change", Json{{"path", path.string()}, {"kind", kind}}.dump()};
  }

  // Waits (generously) until `event` has been sent, then answers every event sent so far.
  std::vector<Event> events_until(const Event& event) {
    // Only the sleeps are counted, up to ten seconds. On a timeout the events so far come back as
    // they are, so the caller's comparison fails and shows what did arrive.
    for (auto waited = 0ms; waited < 10s; waited += 10ms) {
      auto events = ui.events();
      if (std::find(events.begin(), events.end(), event) != events.end()) return events;
      std::this_thread::sleep_for(10ms);
    }
    return ui.events();
  }

  std::shared_ptr<files::WatchState> watches = std::make_shared<files::WatchState>();
  testing::ScratchDir dir;
};

TEST_F(WatchCommands, EachWindowHearsOfItsOwnWatchedPaths) {
  watch("w1", {(dir / "pics").string()});
  watch("w2", {(dir / "pics").string(), (dir / "missing" / "x.png").string()});
  watch("w3", {(dir / "other").string()});
  EXPECT_EQ(watches->count(), 3u);
  testing::write_file(dir / "pics/new.png", "x");
  // The first wait is there for its delay alone. The second answers every event so far, so by then
  // both windows' events are in one list, and sorting by window removes the chance order of
  // arrival.
  events_until(change("w1", dir / "pics", "created"));
  auto events = events_until(change("w2", dir / "pics", "created"));
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.window < b.window; });
  // The event names the watched path, pics, and not the file that was created in it.
  EXPECT_EQ(events, (std::vector<Event>{change("w1", dir / "pics", "created"), change("w2", dir / "pics", "created")}));
}

TEST_F(WatchCommands, ANewListReplacesTheWindowsWatcherAndNoneEndsIt) {
  watch("w1", {(dir / "pics").string()});
  watch("w1", {(dir / "other").string()});
  EXPECT_EQ(watches->count(), 1u);
  // The file in the dropped directory is written first, to give a leftover watcher on pics the
  // chance to report before the awaited event ends the wait.
  testing::write_file(dir / "pics/old.png", "x");
  testing::write_file(dir / "other/new.png", "x");
  auto events = events_until(change("w1", dir / "other", "created"));
  EXPECT_EQ(events, (std::vector<Event>{change("w1", dir / "other", "created")}));

  watch("w1", Json::array());
  EXPECT_EQ(watches->count(), 0u);
  // Ending a watch that never began is answered like any other call, with null.
  watch("never-watched", Json::array());

  Reply not_texts = call("watch_paths", R"({"paths":[7]})", "w1");
  EXPECT_EQ(not_texts.kind, Reply::Kind::refusal);
  // The explicit length 3 keeps the NUL inside the text; without it the string would end after
  // "a".
  Reply nul = call("watch_paths", Json{{"paths", {std::string("a\0b", 3)}}}.dump(), "w1");
  EXPECT_EQ(nul.kind, Reply::Kind::refusal);
  EXPECT_EQ(watches->count(), 0u);
}

TEST_F(WatchCommands, AWindowThatGoesStopsItsWatching) {
  watch("w1", {(dir / "pics").string()});
  watch("w2", {(dir / "pics").string()});
  files::on_window_event(*watches, {"w1", lv_shell::WindowEventKind::focused});
  // Neither focus nor a replaced page ends the watching, so the count stays at 2 until the window
  // is destroyed.
  files::on_window_event(*watches, {"w1", lv_shell::WindowEventKind::page_replaced});
  EXPECT_EQ(watches->count(), 2u);
  files::on_window_event(*watches, {"w1", lv_shell::WindowEventKind::destroyed});
  EXPECT_EQ(watches->count(), 1u);
  testing::write_file(dir / "pics/new.png", "x");
  EXPECT_EQ(events_until(change("w2", dir / "pics", "created")),
            (std::vector<Event>{change("w2", dir / "pics", "created")}));
}

}  // namespace
}  // namespace lv_app_lib
