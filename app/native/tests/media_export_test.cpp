// Annotated animations and videos as the front end saves and drags them: the edit slot a video holds,
// the crop's pixels, frames as a still export would draw them, the progress a window sees and what
// cancelling leaves, the drag cache, and the copies dragged out.

#include <sys/stat.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "commands/edit_progress.hpp"
#include "front_end_calls.hpp"
#include "lv_annotate/render.hpp"
#include "lv_base/private_temp.hpp"
#include "lv_test/child_run.hpp"
#include "pictures_in_store.hpp"

namespace lv_app_lib::testing {
namespace {

namespace fs = std::filesystem;
using lv_base::json::Json;
using Pixels = std::vector<std::uint8_t>;

// Runs a program for at most 60 seconds and returns its output byte for byte, which also serves
// for raw pixels. A bad exit code is recorded as a failure, but the caller still gets whatever
// came.
std::string program_output(const std::vector<std::string>& argv) {
  const lv_test::ChildRun ran = lv_test::run_child(argv, std::chrono::seconds(60));
  EXPECT_EQ(ran.exit_code, 0) << argv.front() << " " << argv.back();
  return std::string(ran.output.begin(), ran.output.end());
}

// A test picture movie made by the ffmpeg program.
void make_clip(const fs::path& path, const std::string& size, int frames) {
  // The 30 frames a second turn counts into times, so 15 frames last half a second. yuv420p shares
  // colour between blocks of 2 x 2 pixels, so sizes should be even.
  program_output({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
       "testsrc=size=" + size + ":rate=30", "-frames:v", std::to_string(frames), "-pix_fmt", "yuv420p",
       path.string()});
}

void make_gif(const fs::path& path) {
  program_output({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=40x30:rate=10",
       "-frames:v", "4", path.string()});
}

Pixels frame_at(const fs::path& path, int index) {
  // Frames count from 0. The backslash reaches ffmpeg and keeps the comma inside eq(), where it
  // would otherwise end the filter. The result is width x height x 4 bytes of RGBA, or empty when
  // the movie has no such frame.
  const std::string out =
      program_output({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-i", path.string(), "-vf",
           "select=eq(n\\," + std::to_string(index) + ")", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
           "rgba", "-"});
  return Pixels(out.begin(), out.end());
}

Json video_of(const fs::path& path) {
  return Json::parse(program_output({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=codec_name,width,height,nb_frames:format=duration", "-of", "json",
                          path.string()}));
}

// A set, because a directory is listed in no particular order.
std::set<std::string> files_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The scratch base follows the runtime folder, so each test has drag folders of its own.
class OwnRuntimeDir {
 public:
  explicit OwnRuntimeDir(const fs::path& folder) {
    // Copied before setenv, which may invalidate the pointer.
    if (const char* before = std::getenv("XDG_RUNTIME_DIR")) before_ = before;
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  }
  ~OwnRuntimeDir() {
    if (before_)
      ::setenv("XDG_RUNTIME_DIR", before_->c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
  }

 private:
  std::optional<std::string> before_;
};

// The exports are checked by running ffmpeg and ffprobe on the files they leave. Annotations and
// crop are passed to the helpers as ready JSON text, with "null" for no crop, while paths are
// escaped by the helpers.
class MediaExport : public FrontEndCalls {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running at all.
    if (!fs::exists("/usr/bin/ffmpeg")) GTEST_SKIP() << "no ffmpeg program";
  }
  fs::path at(const std::string& name) const { return files_.path() / name; }
  fs::path drag_root() const { return runtime_.path() / "lorvane" / "Lorvane-drag"; }

  Reply export_animated(const fs::path& source, const std::string& annotations, const std::string& crop,
                        const fs::path& out) {
    return call("export_animated", R"({"sourcePath":)" + Json(source.string()).dump() +
                                       R"(,"annotations":)" + annotations + R"(,"crop":)" + crop +
                                       R"(,"outPath":)" + Json(out.string()).dump() + "}");
  }
  Reply animated_drag(const fs::path& source, const std::string& annotations, const std::string& file_name) {
    return call("prepare_animated_drag", R"({"sourcePath":)" + Json(source.string()).dump() +
                                             R"(,"annotations":)" + annotations +
                                             R"(,"crop":null,"fileName":)" + Json(file_name).dump() + "}");
  }
  Json answer(const Reply& reply) {
    EXPECT_EQ(reply.kind, Reply::Kind::json) << reply.body;
    return Json::parse(reply.body);
  }
  // The "edit-progress" fractions the window was sent, in order.
  std::vector<double> fractions() const {
    std::vector<double> sent;
    for (const auto& event : ui.events())
      if (event.event == "edit-progress") sent.push_back(Json::parse(event.payload)["fraction"].get<double>());
    return sent;
  }

  lv_test::ScratchDir files_;
  lv_test::ScratchDir runtime_;
  // Declared after runtime_, whose path it needs. Members are destroyed in reverse, so the
  // variable is restored before the folder goes.
  OwnRuntimeDir own_runtime_{runtime_.path()};
};

// One drawn box, for the tests that need something to draw; an empty list is handled as a plain
// copy when dragged.
const std::string kBox = "[" + red_box(4, 4, 12, 10) + "]";

TEST_F(MediaExport, AVideoWaitsForTheEditSlotAndAnAnimationDoesNot) {
  make_clip(at("clip.mp4"), "64x48", 3);
  make_gif(at("flat.gif"));
  // The test holds the slot itself, so both video commands find it taken, while the two GIF
  // commands succeed in the meantime.
  auto running = state->edit_slot.try_begin();  // an image edit
  ASSERT_TRUE(running);
  const Reply busy = failure("busy", "another edit is still running");
  EXPECT_EQ(export_animated(at("clip.mp4"), kBox, "null", at("out.mp4")), busy);
  EXPECT_EQ(animated_drag(at("clip.mp4"), kBox, "clip.mp4"), busy);
  EXPECT_EQ(export_animated(at("flat.gif"), kBox, "null", at("out.gif")), (Reply{Reply::Kind::json, "null"}));
  EXPECT_TRUE(fs::exists(at("out.gif")));
  EXPECT_EQ(answer(animated_drag(at("flat.gif"), kBox, "flat.gif"))["path"].get<std::string>().substr(0, 1), "/");
  EXPECT_FALSE(fs::exists(at("out.mp4")));
  // The test took the slot, so the test has to give it back.
  state->edit_slot.finish();
}

TEST_F(MediaExport, ACropSnapsOutwardToWholePixelsOfTheFrame) {
  make_clip(at("clip.mp4"), "200x100", 15);
  // The crop runs from 10.5 to 109.7 across. Its left edge goes down to 10 and its right edge up
  // to 110, which makes 100 columns; 0 to 50 is whole already.
  ASSERT_EQ(export_animated(at("clip.mp4"), "[]", R"({"x":10.5,"y":0,"width":99.2,"height":50})", at("cut.mov")),
            (Reply{Reply::Kind::json, "null"}));
  const Json probed = video_of(at("cut.mov"));
  const Json& video = probed["streams"][0];
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["width"], 100);
  EXPECT_EQ(video["height"], 50);
  // ffprobe writes the duration as a string. 15 frames at 30 a second are 0.5 seconds, give or
  // take one frame.
  EXPECT_NEAR(std::stod(probed["format"]["duration"].get<std::string>()), 0.5, 1.0 / 30);
  // Columns 10 to 110 of the source's first frame, as the still export would cut them.
  const Pixels source = frame_at(at("clip.mp4"), 0), cut = frame_at(at("cut.mov"), 0);
  ASSERT_EQ(cut.size(), 100u * 50 * 4);
  // The mean difference per byte, since the movie is compressed again and cannot match exactly. A
  // row is 100 x 4 = 400 bytes in the cut and 200 x 4 = 800 in the source, and 40 skips the
  // source's first 10 columns.
  double sum = 0;
  for (std::uint32_t y = 0; y < 50; ++y)
    for (std::uint32_t x = 0; x < 100 * 4; ++x)
      sum += std::abs(int(cut[y * 400 + x]) - int(source[y * 800 + 40 + x]));
  EXPECT_LT(sum / double(cut.size()), 2.0);
}

TEST_F(MediaExport, FramesMatchTheStillExportOfTheSameFrame) {
  // Colour is kept at half resolution in the movie: the sharp coloured edges of the drawing blur a
  // little, the more so the larger a part of the frame they are.
  make_clip(at("clip.mp4"), "320x240", 10);
  const std::string marks = "[" + red_box(20, 30, 50, 40) +
                            R"(,{"kind":"arrow","id":"a","start":[100,20],"end":[150,100],"stroke":[[0,0,255,255],6]}])";
  ASSERT_EQ(export_animated(at("clip.mp4"), marks, "null", at("marked.mp4")), (Reply{Reply::Kind::json, "null"}));
  // The first and the last of the ten frames, so drawings have to stay through to the end.
  for (const int index : {0, 9}) {
    Pixels still = frame_at(at("clip.mp4"), index);
    ASSERT_EQ(still.size(), 320u * 240 * 4);
    // render draws onto the pixels it is given, so still turns from the bare source frame into the
    // expected picture.
    ASSERT_TRUE(lv_annotate::raster::render(320, 240, still, annotations(marks), state->font_set()));
    const Pixels exported = frame_at(at("marked.mp4"), index);
    ASSERT_EQ(exported.size(), still.size());
    double sum = 0;
    for (std::size_t i = 0; i < still.size(); ++i) sum += std::abs(int(still[i]) - int(exported[i]));
    EXPECT_LT(sum / double(still.size()), 2.0) << index;
  }
  // The last event tells the window the video is whole; none came closer than 50 ms before it.
  ASSERT_FALSE(fractions().empty());
  EXPECT_EQ(fractions().back(), 1.0);
}

TEST_F(MediaExport, BadInputIsRefusedAndTheDestinationKept) {
  make_clip(at("clip.mp4"), "64x48", 5);
  make_gif(at("flat.gif"));
  // Both destinations exist beforehand, so a failure that emptied or replaced one would show.
  for (const char* name : {"kept.mp4", "kept.gif"}) std::ofstream(at(name)) << "the user's file";
  const struct {
    fs::path source;
    std::string annotations;
    std::string crop;
    fs::path out;
    Reply refusal;
  } cases[] = {
      {at("clip.mp4"), "[]", R"({"x":500,"y":500,"width":10,"height":10})", at("kept.mp4"),
       failure("io", "encode failed: crop is empty or outside the image")},
      {at("flat.gif"), "[]", R"({"x":-90,"y":0,"width":10,"height":10})", at("kept.gif"),
       failure("io", "encode failed: crop is empty or outside the image")},
      {at("clip.mp4"), "[" + unverifiable_redaction() + "]", "null", at("kept.mp4"),
       failure("io", "encode failed: a redaction could not be verified; nothing was written")},
      {at("flat.gif"), "[" + unverifiable_redaction() + "]", "null", at("kept.gif"),
       failure("io", "encode failed: a redaction could not be verified; nothing was written")},
      {at("clip.mp4"), R"([{"kind":"rect"}])", "null", at("kept.mp4"), {}},
      {at("missing.mp4"), "[]", "null", at("kept.mp4"), failure("not_found", "io error: No such file or directory")},
      {at("clip.mp4"), "[]", "null", at("kept.mp4").string() + std::string(1, '\0') + ".mov", {}},
  };
  for (const auto& c : cases) {
    const Reply reply = export_animated(c.source, c.annotations, c.crop, c.out);
    EXPECT_NE(reply.kind, Reply::Kind::json) << c.annotations;
    // An empty refusal stands for a case whose wording is left open; that it is refused is still
    // checked above.
    if (!c.refusal.body.empty()) {
      EXPECT_EQ(reply, c.refusal) << c.annotations;
    }
    // For the path with a NUL this opens kept.mp4 as well, the very file that must not have been
    // touched.
    EXPECT_EQ(read_text(c.out), "the user's file");
  }
  // No half-written or temporary file may be left beside the destinations.
  EXPECT_EQ(files_in(files_.path()), (std::set<std::string>{"clip.mp4", "flat.gif", "kept.mp4", "kept.gif"}));
  EXPECT_TRUE(state->edit_slot.try_begin());  // released after every failure
  state->edit_slot.finish();
}

// Acts once the window has seen its first progress event, while the export runs on.
class OnFirstEvent {
 public:
  // The watcher is a second thread that looks every millisecond, so act runs there while the
  // test's own thread is busy in the export.
  OnFirstEvent(FakeUi& ui, std::function<void()> act)
      : watcher_([&ui, act = std::move(act), this] {
          while (!stop_ && ui.events().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          if (!stop_) act();
        }) {}
  ~OnFirstEvent() {
    // Without the flag, an export that ends before sending an event would leave the join waiting
    // for ever. If nothing was seen by then, act is not run.
    stop_ = true;
    watcher_.join();
  }

 private:
  // Declared before the thread, so it is set up by the time the thread first reads it.
  std::atomic<bool> stop_ = false;
  std::thread watcher_;
};

TEST_F(MediaExport, CancellingOrLosingTheFolderMidwayWritesNothing) {
  // 300 frames are ten seconds of video, to give the export enough work that it can be stopped
  // before it ends.
  make_clip(at("long.mp4"), "320x240", 300);
  fs::create_directory(at("out"));
  std::ofstream(at("out") / "kept.mp4") << "the user's file";
  {
    // The braces matter: the watcher is joined at their end, before the files and events are
    // looked at.
    OnFirstEvent cancel(ui, [this] { state->edit_slot.cancel(); });
    EXPECT_EQ(export_animated(at("long.mp4"), kBox, "null", at("out") / "kept.mp4"),
              failure("cancelled", "saving was cancelled"));
  }
  EXPECT_EQ(read_text(at("out") / "kept.mp4"), "the user's file");
  EXPECT_EQ(files_in(at("out")), (std::set<std::string>{"kept.mp4"}));
  ASSERT_FALSE(fractions().empty());
  // A cancelled export must not tell the window that the video is whole.
  EXPECT_LT(fractions().back(), 1.0);

  fs::create_directory(at("gone"));
  {
    OnFirstEvent remove(ui, [this] { fs::remove_all(at("gone")); });
    const Reply reply = export_animated(at("long.mp4"), kBox, "null", at("gone") / "new.mp4");
    // The wording is left open here; it has to be an error of the command, and the folder must not
    // be made again.
    EXPECT_EQ(reply.kind, Reply::Kind::command_error) << reply.body;
  }
  EXPECT_FALSE(fs::exists(at("gone")));
  EXPECT_TRUE(state->edit_slot.try_begin());
  state->edit_slot.finish();
}

TEST(ExportProgress, ThrottlesToOneEventIn50MsSendsTheLastAndNothingOnceCancelled) {
  using namespace std::chrono_literals;
  // The clock is this variable, so the test sets the time between events exactly and never sleeps.
  std::chrono::steady_clock::time_point now{};
  // Handed over by reference, as an atomic cannot be copied, so setting it later reaches the
  // progress object.
  std::atomic<bool> cancel = false;
  std::vector<std::string> sent;
  commands::ExportProgress progress(cancel, [&](std::string_view payload) { sent.emplace_back(payload); },
                                    [&] { return now; });
  EXPECT_TRUE(progress(0.1f));  // the first always goes out
  now += 49ms;
  // At 49 ms the event is held back, but the answer is still true: a skipped event does not stop
  // the export. At 50 ms the next one goes out, and 1.0 follows just 1 ms later.
  EXPECT_TRUE(progress(0.2f));
  now += 1ms;
  EXPECT_TRUE(progress(0.3f));
  now += 1ms;
  EXPECT_TRUE(progress(1.0f));  // the last goes out however soon
  cancel = true;
  now += 1s;
  // False is the sign to stop. A full second has passed, so it is the cancelling and not the
  // throttle that holds these two back, even the final 1.0.
  EXPECT_FALSE(progress(0.5f));
  EXPECT_FALSE(progress(1.0f));
  EXPECT_EQ(sent, (std::vector<std::string>{R"({"fraction":0.1,"stage":"Saving video"})",
                                            R"({"fraction":0.3,"stage":"Saving video"})",
                                            R"({"fraction":1.0,"stage":"Saving video"})"}));
}

TEST_F(MediaExport, ADragIsRememberedUntilItsSourceOrItsFileChanges) {
  make_gif(at("flat.gif"));
  const Json first = answer(animated_drag(at("flat.gif"), kBox, "marked.gif"));
  // The same answer, and still one folder: the second drag made nothing new.
  EXPECT_EQ(answer(animated_drag(at("flat.gif"), kBox, "marked.gif")), first);
  EXPECT_EQ(files_in(drag_root()).size(), 1u);

  // Only the time stamp moves and the contents stay the same, which is enough to count as a
  // changed source. Setting it outright spares the test a wait for the clock.
  fs::last_write_time(at("flat.gif"), fs::last_write_time(at("flat.gif")) + std::chrono::seconds(2));
  const Json touched = answer(animated_drag(at("flat.gif"), kBox, "marked.gif"));
  EXPECT_NE(touched["path"], first["path"]);
  // The source is unchanged now but the remembered file is gone, so the entry must not be handed
  // out again.
  fs::remove(touched["path"].get<std::string>());
  const Json remade = answer(animated_drag(at("flat.gif"), kBox, "marked.gif"));
  EXPECT_NE(remade["path"], touched["path"]);
  EXPECT_TRUE(fs::is_regular_file(remade["path"].get<std::string>()));

  // Four other drags push the first out of the cache.
  for (const char* name : {"b.gif", "c.gif", "d.gif", "e.gif"}) animated_drag(at("flat.gif"), kBox, name);
  EXPECT_EQ(answer(animated_drag(at("flat.gif"), kBox, "d.gif")), answer(animated_drag(at("flat.gif"), kBox, "d.gif")));
  EXPECT_NE(answer(animated_drag(at("flat.gif"), kBox, "marked.gif"))["path"], remade["path"]);
}

TEST_F(MediaExport, WithNothingToDrawTheDropGetsACopyApartFromTheOriginal) {
  make_gif(at("flat.gif"));
  const std::string original = read_text(at("flat.gif"));
  const fs::path dropped = answer(animated_drag(at("flat.gif"), "[]", "copy.gif"))["path"].get<std::string>();
  struct stat source_info {}, dropped_info {};
  ASSERT_EQ(::stat(at("flat.gif").c_str(), &source_info), 0);
  ASSERT_EQ(::stat(dropped.c_str(), &dropped_info), 0);
  // Different inodes mean that the drop is not a hard link to the original.
  EXPECT_NE(source_info.st_ino, dropped_info.st_ino);
  EXPECT_EQ(read_text(dropped), original);
  // Opened for reading and writing, the file is not truncated or replaced: the first bytes are
  // overwritten in place. Through a link, that would have changed the original too.
  std::ofstream(dropped, std::ios::in | std::ios::out | std::ios::binary) << "edited where it was dropped";
  EXPECT_EQ(read_text(at("flat.gif")), original);

  // The drag folders are the user's alone.
  auto base = lv_base::private_temp_base();
  ASSERT_TRUE(base);
  // The file lies two levels down, in a folder of its own within Lorvane-drag.
  EXPECT_EQ(dropped.parent_path().parent_path(), *base / "Lorvane-drag");
  struct stat base_info {};
  ASSERT_EQ(::stat(base->c_str(), &base_info), 0);
  // The mask 077 picks the bits of the group and of others, so a mode such as 0700 passes and 0750
  // does not.
  EXPECT_EQ(base_info.st_mode & 077, 0u);
}

TEST_F(MediaExport, ADraggedFileIsNamedAfterItsKindWhenNoNameIsGiven) {
  make_clip(at("clip.MOV"), "64x48", 3);
  make_gif(at("flat.gif"));
  const struct {
    fs::path source;
    std::string file_name;
    std::string named;
  } cases[] = {
      {at("clip.MOV"), "", "video.mov"},       {at("clip.MOV"), ".hidden.mov", "video.mov"},
      {at("flat.gif"), "", "animation.gif"},   {at("flat.gif"), "folder/", "animation.gif"},
      {at("flat.gif"), "a/b/kept.gif", "kept.gif"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fs::path(answer(animated_drag(c.source, "[]", c.file_name))["path"].get<std::string>()).filename(),
              c.named)
        << c.file_name;
}

TEST_F(MediaExport, AMediaDragTurnsIntoItsFolderOrHandsOverTheFileItself) {
  make_gif(at("flat.gif"));
  const auto media_drag = [&](int rotate) {
    return answer(call("prepare_media_drag", R"({"path":)" + Json(at("flat.gif").string()).dump() +
                                                 R"(,"transform":{"rotate":)" + std::to_string(rotate) +
                                                 R"(,"flip":false}})"));
  };
  // Nothing to turn, so the original's own path is handed over and the icon lies somewhere else. A
  // turned copy shares its folder with its icon.
  const Json unchanged = media_drag(0);
  EXPECT_EQ(unchanged["path"], at("flat.gif").string());
  const Json turned = media_drag(90);
  EXPECT_EQ(fs::path(turned["path"].get<std::string>()).filename(), "flat.gif");
  EXPECT_EQ(fs::path(turned["path"].get<std::string>()).parent_path(),
            fs::path(turned["icon"].get<std::string>()).parent_path());
  EXPECT_NE(unchanged["icon"], turned["icon"]);
  const Json dragged = answer(animated_drag(at("flat.gif"), kBox, "x.gif"));
  for (const Json& drag : {unchanged, turned, dragged}) {
    EXPECT_EQ(fs::path(drag["icon"].get<std::string>()).filename(), ".drag-preview.png");
    // The icon has the same bytes in all three drags, although one shows the plain file, one a
    // turned copy and one a drawing: it is not made from the media.
    EXPECT_EQ(read_text(drag["icon"].get<std::string>()), read_text(unchanged["icon"].get<std::string>()));
  }
  // The 40 x 30 animation comes out as 30 x 40 after the quarter turn; p=0 keeps the section name
  // out of the line.
  EXPECT_EQ(program_output({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                 "stream=width,height", "-of", "csv=p=0", turned["path"].get<std::string>()}),
            "30,40\n");
}

}  // namespace
}  // namespace lv_app_lib::testing
