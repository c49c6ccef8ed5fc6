// The media commands as the front end calls them: probing and opening, loading animations into the
// store of the newest three and fetching their frames, turned copies in fresh folders, and cuts.

#include <gif_lib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "front_end_calls.hpp"
#include "lv_app_lib/protocol.hpp"
#include "lv_base/private_temp.hpp"
#include "lv_test/scratch_dir.hpp"
#include "scratch_folders.hpp"

namespace lv_app_lib::testing {
namespace {

using lv_base::json::Json;

// giflib's write callback. UserData is the string handed to EGifOpen, and the full length is
// returned because giflib takes a smaller count for a failed write.
int append_bytes(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::string*>(gif->UserData);
  out->append(reinterpret_cast<const char*>(bytes), std::size_t(length));
  return length;
}

// A GIF of `frames` frames of one colour each, 10 hundredths of a second apiece.
void write_gif(const std::filesystem::path& path, int width, int height, int frames) {
  // The GIF is built in memory and written out in one go at the end. The ASSERTs return from this
  // helper alone, so after a failure the calling test still goes on.
  std::string bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, append_bytes, &error);
  ASSERT_NE(gif, nullptr);
  // This has to come before the screen descriptor, which writes the version into the header;
  // graphics control blocks belong to GIF89a.
  EGifSetGifVersion(gif, true);
  ASSERT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, nullptr), GIF_OK);
  // One row of colour index 1, reused for every row of every frame; what differs between frames is
  // the colour behind that index.
  std::vector<GifPixelType> line(std::size_t(width), 1);
  for (int i = 0; i < frames; ++i) {
    // No disposal, no wait for input, a delay of 10 hundredths and no transparent colour. The
    // block goes before its image because it applies to the image that follows; the commands
    // report the delay as 100 milliseconds.
    GraphicsControlBlock control{0, false, 10, -1};
    GifByteType block[4];
    EGifGCBToExtension(&control, block);
    ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block), GIF_OK);
    // Index 1 tells the frames apart by its red part: 0, 40 and 80 for frames 0, 1 and 2. It fits
    // a byte up to frame 6 (240) and wraps from frame 7 on.
    GifColorType colors[2] = {{0, 0, 0}, {GifByteType(40 * i), 90, 200}};
    ColorMapObject* map = GifMakeMapObject(2, colors);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, width, height, false, map), GIF_OK);
    // giflib took its own copy of the map for the image, so this one is ours to free.
    GifFreeMapObject(map);
    for (int y = 0; y < height; ++y) ASSERT_EQ(EGifPutLine(gif, line.data(), width), GIF_OK);
  }
  // Closing writes the trailer and frees gif, so bytes is a whole file only from here on.
  ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
}

Json json_of(const Reply& reply) {
  // An EXPECT does not stop the test, so an unexpected refusal is shown with its text and the body
  // is still parsed.
  EXPECT_EQ(reply.kind, Reply::Kind::json) << reply.body;
  return Json::parse(reply.body);
}

// The path as a quoted and escaped JSON string, ready to be joined into the hand-written
// arguments.
std::string json_text(const std::filesystem::path& path) { return Json(path.string()).dump(); }

class MediaCommands : public FrontEndCalls {
 protected:
  // The scratch base follows the runtime folder, so each test has folders of its own.
  MediaCommands() {
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    // The value is copied at once, because the setenv below may invalidate the pointer getenv
    // gave.
    if (before != nullptr) runtime_before_ = before;
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
  }
  ~MediaCommands() override {
    // This runs before the scratch folders are destroyed, so the variable never names a folder
    // that is gone. A variable that was unset is unset again, which is not the same as empty.
    if (runtime_before_)
      ::setenv("XDG_RUNTIME_DIR", runtime_before_->c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
  }
  std::filesystem::path animations() const { return runtime_.path() / "lorvane" / "Lorvane-animations"; }

  lv_test::ScratchDir runtime_;
  lv_test::ScratchDir files_;
  std::optional<std::string> runtime_before_;
};

TEST_F(MediaCommands, FourLoadsKeepTheNewestThreeAndTheirFramesAreServed) {
  const auto gif = files_ / "three.gif";
  write_gif(gif, 6, 4, 3);
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < 4; ++i) {
    const Json info = json_of(call("load_animation", R"({"path":)" + json_text(gif) + "}"));
    // Ids count from 1 in load order, and the same file loaded again gets a new one. The exact
    // text also pins the order of the fields.
    EXPECT_EQ(info.dump(), R"({"id":)" + std::to_string(i + 1) +
                               R"(,"width":6,"height":4,"frameWidth":6,"frameHeight":4,"delays":[100,100,100]})");
    ids.push_back(info["id"].get<std::uint64_t>());
  }
  const auto frame = [&](std::uint64_t id, int index) {
    return protocol::answer("/frame/" + std::to_string(id) + "/" + std::to_string(index), *state);
  };
  // Four loads gave ids 1 to 4 and the store keeps 2, 3 and 4, so id 1 is gone.
  const SchemeReply evicted = frame(ids[0], 0);
  EXPECT_EQ(evicted.status, 404);
  EXPECT_EQ(std::string(evicted.body.begin(), evicted.body.end()), "no such animation");
  const SchemeReply last = frame(ids[3], 2);
  ASSERT_EQ(last.status, 200);
  EXPECT_EQ(last.content_type, "application/octet-stream");
  // Frames come as raw RGBA, four bytes a pixel: 6 x 4 x 4 = 96. Frame 2 has red 40 x 2 = 80,
  // which gives the first pixel 80, 90, 200, 255.
  ASSERT_EQ(last.body.size(), 6u * 4 * 4);
  EXPECT_EQ(std::vector<std::uint8_t>(last.body.begin(), last.body.begin() + 4),
            (std::vector<std::uint8_t>{80, 90, 200, 255}));
  // Id 2 is still in the store but has frames 0 to 2, so index 3 is answered with the frame's own
  // message and not the animation's.
  const SchemeReply past = frame(ids[1], 3);
  EXPECT_EQ(past.status, 404);
  EXPECT_EQ(std::string(past.body.begin(), past.body.end()), "no such frame");
}

TEST_F(MediaCommands, ProbingAndOpeningTellMoviesFromOtherFiles) {
  // The file is never made. Probing still calls it a video, so the name is enough there, in
  // capitals too, while opening needs the file itself.
  const auto missing_movie = files_ / "clip.MP4";
  EXPECT_EQ(call("probe_media", R"({"path":)" + json_text(missing_movie) + "}"),
            (Reply{Reply::Kind::json, R"({"kind":"video","format":"mp4","save":"matrix"})"}));
  EXPECT_EQ(call("open_media", R"({"path":)" + json_text(missing_movie) + "}"),
            failure("not_found", "No such file or directory"));

  // One frame is not an animation: probing answers null, opening is refused, and the refused file
  // must not be admitted.
  const auto still = files_ / "still.gif";
  write_gif(still, 2, 2, 1);
  EXPECT_EQ(call("probe_media", R"({"path":)" + json_text(still) + "}"), (Reply{Reply::Kind::json, "null"}));
  EXPECT_EQ(call("open_media", R"({"path":)" + json_text(still) + "}"),
            failure("unsupported", "not an animation or a video"));
  EXPECT_TRUE(ui.admitted().empty());

  const auto moving = files_ / "moving.gif";
  write_gif(moving, 2, 2, 2);
  const Json info = json_of(call("open_media", R"({"path":)" + json_text(moving) + "}"));
  EXPECT_EQ(info.dump(), R"({"path":)" + json_text(moving) + R"(,"fileName":"moving.gif","fileSize":)" +
                             std::to_string(std::filesystem::file_size(moving)) +
                             R"(,"kind":"animated","format":"gif","save":"frames"})");
  EXPECT_EQ(ui.admitted(), (std::vector<std::filesystem::path>{moving}));
}

TEST_F(MediaCommands, ATurnedCopyGoesIntoAFreshFolderUnderItsOwnName) {
  const auto wide = files_ / "wide.gif";
  write_gif(wide, 300, 200, 2);
  const Json path = json_of(call("transform_animation", R"({"path":)" + json_text(wide) + R"(,"transform":[90,false]})"));
  const std::filesystem::path made = path.get<std::string>();
  EXPECT_EQ(made.filename(), "wide.gif");
  // The reply gives a resolved path, so the expected folder is made canonical too before they are
  // compared.
  EXPECT_EQ(made.parent_path().parent_path(), std::filesystem::canonical(animations()));
  // rfind from position 0 matches at the start or not at all: the folder's name must begin with
  // this process's id and a dash.
  EXPECT_EQ(made.parent_path().filename().string().rfind(std::to_string(::getpid()) + "-", 0), 0u);
  const Json info = json_of(call("load_animation", R"({"path":)" + json_text(made) + "}"));
  // A quarter turn swaps the sides: 300 x 200 becomes 200 x 300.
  EXPECT_EQ(info["width"], 200);
  EXPECT_EQ(info["height"], 300);

  // 45 passes as a number and is turned down as a rotation. 65536, one more than 16 bits hold, and
  // a field given twice are refusals of the arguments themselves, so "a" and "b" need not exist.
  EXPECT_EQ(call("save_media", R"({"path":)" + json_text(wide) + R"(,"outPath":)" + json_text(files_ / "o.gif") +
                                   R"(,"transform":{"rotate":45,"flip":false}})"),
            failure("unsupported", "unsupported format: rotation 45"));
  const Reply too_far = call("save_media", R"({"path":"a","outPath":"b","transform":{"rotate":65536,"flip":false}})");
  EXPECT_EQ(too_far.kind, Reply::Kind::refusal);
  const Reply twice = call("save_media", R"({"path":"a","outPath":"b","transform":{"rotate":0,"rotate":0,"flip":false}})");
  EXPECT_EQ(twice.kind, Reply::Kind::refusal);
  EXPECT_NE(twice.body.find("duplicate field `rotate`"), std::string::npos) << twice.body;
}

TEST_F(MediaCommands, AnEditAppliesToEveryFrameAndItsFailureNamesTheEdit) {
  const auto gif = files_ / "moving.gif";
  write_gif(gif, 6, 4, 3);
  const Json made = json_of(call("edit_animation", R"({"path":)" + json_text(gif) + R"(,"op":["rotate",1]})"));
  const Json info = json_of(call("load_animation", R"({"path":)" + json_text(made.get<std::string>()) + "}"));
  // One quarter turn makes 6 x 4 into 4 x 6, and the three delays show that no frame was lost.
  EXPECT_EQ(info["width"], 4);
  EXPECT_EQ(info["height"], 6);
  EXPECT_EQ(info["delays"].size(), 3u);

  EXPECT_EQ(call("edit_animation", R"({"path":)" + json_text(gif) + R"(,"op":["rotate",0]})"),
            failure("io", "encode failed: invalid edit: quarterTurns must be 1, 2 or 3 (got 0)"));
  // clip.webm is not there either, yet the answer is about the format and not about a missing
  // file.
  EXPECT_EQ(call("edit_animation", R"({"path":)" + json_text(files_ / "clip.webm") + R"(,"op":["rotate",1]})"),
            failure("unsupported", "unsupported format: not an animated GIF, PNG or WebP"));
}

TEST_F(MediaCommands, PathsThatAreNoFilesAreNoAnimations) {
  // Opening a pipe for reading normally blocks until someone writes, and nobody does here. A
  // command that simply opened the path would hang this test instead of failing it.
  const auto pipe = files_ / "pipe.gif";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const Reply not_animation = failure("unsupported", "unsupported format: not an animated GIF, PNG or WebP");
  EXPECT_EQ(call("load_animation", R"({"path":)" + json_text(pipe) + "}"), not_animation);
  EXPECT_EQ(call("load_animation", R"({"path":"a\u0000b.gif"})").kind, Reply::Kind::refusal);
  EXPECT_EQ(call("load_animation", R"({"path":)" + json_text(files_.path()) + "}"), not_animation);
  EXPECT_EQ(call("open_media", R"({"path":)" + json_text(pipe) + "}"),
            failure("unsupported", "not an animation or a video"));
}

TEST_F(MediaCommands, ATrimWithNothingToKeepLeavesItsNewFolderEmpty) {
  const auto gif = files_ / "moving.gif";
  write_gif(gif, 2, 2, 2);
  // Just the text is compared here, not the kind of the reply.
  EXPECT_EQ(call("trim_video", R"({"path":)" + json_text(files_ / "none.mp4") + R"(,"start":0,"end":1})").body,
            failure("not_found", "io error: No such file or directory").body);
  // The animation is two frames of 100 ms, 0.2 seconds in all, so a cut from 5 to 5.01 lies wholly
  // after its end.
  EXPECT_EQ(call("trim_video", R"({"path":)" + json_text(gif) + R"(,"start":5,"end":5.01})"),
            failure("unsupported", "unsupported format: nothing left to keep"));
  std::vector<std::filesystem::path> folders;
  for (const auto& entry : std::filesystem::directory_iterator(animations())) folders.push_back(entry.path());
  // One folder for each of the two trims: a failed trim leaves its folder behind, but nothing in
  // it.
  ASSERT_EQ(folders.size(), 2u);
  for (const auto& folder : folders) EXPECT_TRUE(std::filesystem::is_empty(folder)) << folder;
}

TEST_F(MediaCommands, StartRemovesTheFoldersOfEndedRunsOnly) {
  // This call makes the base folders and must stay ahead of create_directories, which would make
  // them with the ordinary mode and fail the permission check at the end.
  ASSERT_TRUE(commands::animation_copy_path("a.gif"));
  const auto base = animations();
  const auto ours = base / (std::to_string(::getpid()) + "-900");
  // Linux process ids stay below 4194304, so no running process can have this one. The file put
  // inside it means that the removal has to take contents along.
  const auto ended = base / "999999999-3";
  // A name without a process id in front is nobody's run and has to be left alone.
  const auto other = base / "notes";
  for (const auto& folder : {ours, ended, other}) std::filesystem::create_directories(folder);
  std::ofstream(ended / "left.gif") << "x";
  commands::purge_animation_folders();
  EXPECT_TRUE(std::filesystem::exists(ours));
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_FALSE(std::filesystem::exists(ended));
  const auto mode = std::filesystem::status(runtime_.path() / "lorvane").permissions();
  EXPECT_EQ(mode & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace lv_app_lib::testing
