// The lv: scheme: routing of request paths, the answers of each route, and the response headers.

#include "lv_app_lib/protocol.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/lv_scheme.hpp"
#include "lv_base/launch_trace.hpp"
#include "lv_engine/encode.hpp"
#include "test_files.hpp"

namespace lv_app_lib {
namespace {

// Turns the body's bytes into a string, for answers whose body is a message.
std::string text_of(const SchemeReply& reply) { return {reply.body.begin(), reply.body.end()}; }

TEST(Nums, TakeExactlyTheCountOfUnsignedNumbers) {
  using Segments = std::vector<std::string_view>;
  using Values = std::vector<std::uint64_t>;
  // A plus sign and leading zeros are accepted, and so is the largest 64-bit value.
  EXPECT_EQ(protocol::nums(Segments{"+3", "007"}, 2), (Values{3, 7}));
  EXPECT_EQ(protocol::nums(Segments{"18446744073709551615", "0"}, 2), (Values{18446744073709551615u, 0}));
  // In turn: too few, too many, an empty part, a sign without digits, a negative number, one more
  // than 64 bits hold, a trailing letter, a leading space, and a percent escape, which is not
  // decoded.
  for (const Segments& bad : {Segments{"1"}, Segments{"1", "2", "3"}, Segments{"1", ""}, Segments{"+", "1"},
                              Segments{"-1", "1"}, Segments{"1", "18446744073709551616"}, Segments{"1", "2x"},
                              Segments{"1", " 2"}, Segments{"1", "%32"}}) {
    EXPECT_FALSE(protocol::nums(bad, 2)) << bad.size();
  }
}

class LvRoutes : public ::testing::Test {
 protected:
  LvRoutes() : state(1u << 30) {
    // A 1000 x 700 picture: level 0 has 2 x 2 tiles, level 1 (500 x 350) one.
    auto summary = state.store.insert_derived({1000, 700, testing::gradient_rgba(1000, 700)}, "Edited");
    // A non-fatal check, because gtest's fatal ones return from the function and cannot be used in
    // a constructor.
    EXPECT_TRUE(summary);
    // Kept as text because the tests paste it into request paths.
    doc = std::to_string(summary->doc_id);
  }

  SchemeReply get(const std::string& path) { return protocol::answer(path, state); }

  AppState state;
  std::string doc;
};

TEST_F(LvRoutes, TilesAreCutFromThePyramidAndCounted) {
  SchemeReply first = get("/tile/" + doc + "/0/0/0");
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.content_type, "application/octet-stream");
  // The tile is sent as bare RGBA bytes without a header, so its size is exactly width x height x
  // 4.
  ASSERT_EQ(first.body.size(), 512u * 512 * 4);
  EXPECT_EQ(std::vector<std::uint8_t>(first.body.begin(), first.body.begin() + 8),
            (std::vector<std::uint8_t>{0, 0, 7, 255, 1, 0, 7, 255}));

  // The bottom-right edge tile is 488 x 188; its first pixel is (512, 512).
  SchemeReply edge = get("//tile/+" + doc + "/0/1/001");
  // This path also has a doubled leading slash, a plus sign and leading zeros, and still names the
  // tile in column 1 and row 1. What remains there is 1000 - 512 = 488 by 700 - 512 = 188.
  ASSERT_EQ(edge.body.size(), 488u * 188 * 4);
  EXPECT_EQ(std::vector<std::uint8_t>(edge.body.begin(), edge.body.begin() + 4),
            (std::vector<std::uint8_t>{0, 0, 7, 255}));
  EXPECT_EQ(get("/tile/" + doc + "/1/0/0").body.size(), 500u * 350 * 4);

  // One for each of the three tiles answered above.
  EXPECT_EQ(state.counters.tiles_served.load(), 3u);
  EXPECT_GT(state.counters.tile_ns.load(), 0u);
}

TEST_F(LvRoutes, FailuresAreTextAnswers) {
  struct Case {
    std::string path;
    std::uint16_t status;
    const char* message;
  };
  const std::string tile = "/tile/" + doc;
  // The rows show the order of the checks: first the form of the path, then the range of the
  // coordinates, then the document and last the tile. 4294967296 no longer fits 32 bits and is out
  // of range, while 4294967295 fits and is merely a tile that does not exist. A trailing slash
  // adds an empty part and so breaks the form. Route names must match whole and in case.
  const Case cases[] = {
      {tile + "/0/0/0/", 400, "expected /tile/{docId}/{level}/{col}/{row}"},
      {tile + "/0/0", 400, "expected /tile/{docId}/{level}/{col}/{row}"},
      {"/tile/-" + doc + "/0/0/0", 400, "expected /tile/{docId}/{level}/{col}/{row}"},
      {tile + "/0/4294967296/0", 400, "tile coordinates out of range"},
      {tile + "/0/0/4294967296", 400, "tile coordinates out of range"},
      {"/tile/999/0/0/0", 404, "no such document"},
      {tile + "/2/0/0", 404, "no such tile"},
      {tile + "/0/2/0", 404, "no such tile"},
      {tile + "/0/4294967295/0", 404, "no such tile"},
      {"/thumb/1", 400, "expected /thumb/{listingId}/{index}"},
      {"/thumb/1/0", 404, "no such listing"},
      {"/thumb", 400, "expected /thumb/{listingId}/{index}"},
      {"/frame/2/0/", 400, "expected /frame/{animationId}/{index}"},
      {"/frame/2/0", 404, "no such animation"},
      {"/Tile/" + doc + "/0/0/0", 404, "unknown route"},
      {"/", 404, "unknown route"},
      {"", 404, "unknown route"},
      {"/tiles", 404, "unknown route"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SchemeReply reply = get(c.path);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.content_type, "text/plain; charset=utf-8");
    EXPECT_EQ(text_of(reply), c.message);
  }
  // Refused requests must not count as served tiles.
  EXPECT_EQ(state.counters.tiles_served.load(), 0u);
}

TEST_F(LvRoutes, MomentsOfThePageReachTheLaunchTraceOnlyWithPlainShortNames) {
  std::vector<std::string> written;
  // The writer is shared by the whole process and holds a reference to the local list, so it has
  // to be taken out before the test returns. The checks up to that point are non-fatal, so none of
  // them can skip the removal.
  lv_base::launch_trace::set_writer([&](std::string_view stage, double) { written.emplace_back(stage); });
  SchemeReply noted = get("/moment/picture-7-on-screen");
  EXPECT_EQ(noted.status, 200);
  // Exactly the longest name allowed; the same with one more letter is refused.
  const std::string longest(48, 'a');
  EXPECT_EQ(get("/moment/" + longest).status, 200);
  for (const std::string& bad : std::vector<std::string>{"/moment/Picture", "/moment/a%0Ab", "/moment/a b", "/moment/",
                                                         "/moment", "/moment/a/b", "/moment/" + longest + "a"}) {
    SCOPED_TRACE(bad);
    SchemeReply refused = get(bad);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(text_of(refused), "expected /moment/{name}: up to 48 of a-z, 0-9 and -");
  }
  lv_base::launch_trace::set_writer(nullptr);
  // Counts single names instead of comparing the whole list, so other stages that reach the writer
  // do not disturb the test.
  EXPECT_EQ(std::count(written.begin(), written.end(), "picture-7-on-screen"), 1);
  EXPECT_EQ(std::count(written.begin(), written.end(), longest), 1);
  // The list has the escaped line break both as sent and as decoded, since neither form may reach
  // the trace.
  for (const std::string refused : {"Picture", "a%0Ab", "a\nb", "a b", "a/b"}) {
    EXPECT_EQ(std::count(written.begin(), written.end(), refused), 0) << refused;
  }
  EXPECT_EQ(std::count(written.begin(), written.end(), longest + "a"), 0);
}

TEST_F(LvRoutes, TheFirstViewGoesOnceToTheFirstWhoAsksWithItsFactsBeforeItsPixels) {
  EXPECT_EQ(text_of(get("/first-view")), "no first view");
  auto jpeg = lv_engine::encode::encode({2000, 1000, testing::gradient_rgba(2000, 1000)},
                                        {lv_engine::encode::ExportKind::Jpeg, 90});
  ASSERT_TRUE(jpeg);
  // The process id keeps test programs that run at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("lv_first_view_" + std::to_string(::getpid()) + ".jpg");
  testing::write_file(path, std::string(jpeg->begin(), jpeg->end()));
  state.first_view.make(path.string(), {});
  // A malformed request must not use up the view: the proper one after it still receives it.
  EXPECT_EQ(get("/first-view/1").status, 400);

  SchemeReply view = get("/first-view");
  // The file is removed before the fatal checks, so a failing one does not leave it behind.
  std::filesystem::remove(path);
  ASSERT_EQ(view.status, 200);
  EXPECT_EQ(view.content_type, "application/octet-stream");
  ASSERT_GE(view.body.size(), 4u);
  // The body opens with the length of the facts in four bytes, lowest first. The top byte is
  // widened before its shift, because 128 or more shifted by 24 would not fit an int.
  const std::size_t head = view.body[0] | view.body[1] << 8 | view.body[2] << 16 | std::size_t{view.body[3]} << 24;
  // Checked before the parse, which would otherwise read past the end on a wrong length.
  ASSERT_LE(4 + head, view.body.size());
  const auto facts = nlohmann::json::parse(view.body.begin() + 4, view.body.begin() + 4 + std::ptrdiff_t(head));
  EXPECT_EQ(facts["path"], path.string());
  EXPECT_EQ(facts["fullWidth"], 2000);
  EXPECT_EQ(facts["fullHeight"], 1000);
  EXPECT_EQ(facts["exifOrientation"], 1);
  EXPECT_TRUE(facts["iccProfile"].is_null());
  EXPECT_EQ(facts["colorConverted"], false);
  const std::size_t width = facts["width"], height = facts["height"];
  // The view is a reduced picture, while the full size is told apart from it in the facts.
  EXPECT_LT(width, 2000u);
  // Length field, facts and pixels fill the body completely, with no padding between or after
  // them.
  EXPECT_EQ(view.body.size(), 4 + head + width * height * 4);
  // The first request took the view, so a second one finds nothing.
  EXPECT_EQ(get("/first-view").status, 404);
}

TEST(LvScheme, ThumbnailPathsGoToTheThumbnailWorkers) {
  EXPECT_TRUE(protocol::is_thumbnail_path("/thumb/1/2"));
  EXPECT_TRUE(protocol::is_thumbnail_path("/thumb/"));
  // This is a plain test of how the path begins, so a doubled slash does not pass, although the
  // routes themselves tolerate one.
  EXPECT_FALSE(protocol::is_thumbnail_path("//thumb/1/2"));
  EXPECT_FALSE(protocol::is_thumbnail_path("/thumb"));
  EXPECT_FALSE(protocol::is_thumbnail_path("/tile/1/0/0/0"));
}

TEST(LvScheme, ResponsesNameOnlyTheAppOriginAndAreNotCached) {
  for (SchemeReply reply :
       {SchemeReply{200, "application/octet-stream", {1, 2, 3}}, SchemeReply::text(404, "no such tile")}) {
    // Status, type and body are copied first because the reply is moved away by the conversion.
    const int status = reply.status;
    const std::string type(reply.content_type);
    const auto body = reply.body;
    lv_shell::SchemeReply response = into_response(std::move(reply));
    EXPECT_EQ(response.status, status);
    EXPECT_EQ(response.content_type, type);
    EXPECT_EQ(response.body, body);
    // The whole list is compared, so an additional header would fail the test just as a missing
    // one would.
    EXPECT_EQ(response.headers, (lv_shell::Headers{{"Access-Control-Allow-Origin", "lorvane://localhost"},
                                                   {"Cache-Control", "no-store"}}));
  }
}

}  // namespace
}  // namespace lv_app_lib
