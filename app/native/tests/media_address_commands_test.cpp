// The address a page plays an opened file from: the loopback media server's, or a clear refusal.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "front_end_calls.hpp"
#include "lv_test/scratch_dir.hpp"
#include "media/media_serving.hpp"

namespace lv_app_lib {
namespace {

using testing::failure;

// Each test chooses the media server the command will find, a running one or none, by calling
// serve() before media_url.
class MediaAddressCommands : public testing::FrontEndCalls {
 protected:
  void serve(std::shared_ptr<media::MediaServing> serving) { states.manage(std::move(serving)); }
  lv_test::ScratchDir dir;
};

TEST_F(MediaAddressCommands, AnOpenedFileGetsItsAddressOnTheServer) {
  auto serving = media::start_media_serving();
  ASSERT_TRUE(serving->server) << serving->failure;
  serve(serving);
  std::filesystem::path clip = dir.path() / "clip.mp4";
  std::ofstream(clip) << "video";
  Reply reply = call("media_url", nlohmann::json{{"path", clip.string()}}.dump());
  ASSERT_EQ(reply.kind, Reply::Kind::json) << reply.body;
  std::string url = nlohmann::json::parse(reply.body).get<std::string>();
  // The two ends of the address are checked and whatever stands between them is left open.
  EXPECT_TRUE(url.starts_with(serving->server->origin() + "/")) << url;
  EXPECT_TRUE(url.ends_with("/clip.mp4")) << url;
}

TEST_F(MediaAddressCommands, RefusesWhatIsNotAFile) {
  serve(media::start_media_serving());
  // A folder can exist and still has no address: the reply carries the system's own wording for
  // it.
  EXPECT_EQ(call("media_url", nlohmann::json{{"path", dir.path().string()}}.dump()), failure("io", "Is a directory"));
  // The length 3 is needed, since a string built from the bare literal would stop at the NUL and
  // be just "a".
  Reply nul = call("media_url", nlohmann::json{{"path", std::string("a\0b", 3)}}.dump());
  EXPECT_NE(nul.kind, Reply::Kind::json);
  EXPECT_NE(nul.body.find("without NUL bytes"), std::string::npos) << nul.body;
}

TEST_F(MediaAddressCommands, SaysWhyWhenNoServerRuns) {
  auto none = std::make_shared<media::MediaServing>();
  // The server pointer stays empty and the reason is filled in. The reply puts its own words
  // before that reason, and it speaks of the server although the test never made the file it asks
  // for.
  none->failure = "the media server cannot listen: no port";
  serve(none);
  EXPECT_EQ(call("media_url", R"({"path":"/v/a.mp4"})"),
            failure("unavailable", "media playback is unavailable: the media server cannot listen: no port"));
}

}  // namespace
}  // namespace lv_app_lib
