// Layered documents and movies opened through the engine once start-up has connected their readers.

#include "startup/picture_readers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>

#include "lv_engine/decode.hpp"
#include "lv_engine/encode.hpp"
#include "lv_engine/thumbnail.hpp"
#include "test_files.hpp"

namespace lv_app_lib {
namespace {

// Made a path before the slash, so that the slash joins path parts.
const std::filesystem::path kOra = std::filesystem::path(LV_FIXTURES_DIR) / "ora";

TEST(PictureReaders, LayeredDocumentsOpenAsPictures) {
  // Each test connects the readers itself and so can run alone or in any order. The call is
  // therefore repeated within one process.
  install_picture_readers();
  const auto picture = lv_engine::decode_file(kOra / "smallimage.ora", {});
  ASSERT_TRUE(picture) << picture.error().text();
  EXPECT_EQ(picture->raster.width, 128u);
  EXPECT_EQ(picture->raster.height, 128u);
  EXPECT_EQ(picture->source.format, "ora");
}

TEST(PictureReaders, ArchiveFaultsKeepTheirKind) {
  install_picture_readers();
  testing::ScratchDir scratch;
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before it is decoded.
  std::ofstream(scratch / "text.ora") << "not an archive";
  const auto damaged = lv_engine::decode_file(scratch / "text.ora", {});
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().text(), "decode failed: ora: ZIP error: Not a zip archive");

  // An input or output error must stay one on its way into the engine's error, so callers can
  // still ask whether the file was missing. Other faults become decode failures with text.
  const lv_base::IoError gone{std::make_error_code(std::errc::no_such_file_or_directory), "gone"};
  const auto io = engine_error(lv_ora::OraError::io(gone));
  ASSERT_TRUE(std::holds_alternative<lv_engine::EngineError::Io>(io.value()));
  EXPECT_TRUE(std::get<lv_engine::EngineError::Io>(io.value()).error.is_not_found());
  EXPECT_EQ(engine_error(lv_ora::OraError::limit("more than 256 layers")).text(),
            "decode failed: ora: limit exceeded: more than 256 layers");
}

// Its canvas size known from stack.xml, a small document's thumbnail does not wait its turn behind
// huge pictures; a size the engine cannot tell would make it wait.
TEST(PictureReaders, ASmallDocumentsThumbnailKnowsItsSize) {
  install_picture_readers();
  // Stands in for a huge picture being decoded elsewhere, by holding the lock such work takes.
  std::unique_lock<std::mutex> other_huge_thumbnail(lv_engine::encode::HUGE_DECODE);
  // The launch policy matters: a deferred task would not start by itself, and the timed wait below
  // would never report it ready.
  auto made = std::async(std::launch::async,
                         [] { return lv_engine::encode::thumbnail(kOra / "smallimage.ora", 64); });
  const bool waited = made.wait_for(std::chrono::seconds(30)) != std::future_status::ready;
  // Released before the result is fetched. A thumbnail that did wait for the lock could otherwise
  // never finish, and the test would hang instead of failing.
  other_huge_thumbnail.unlock();
  EXPECT_FALSE(waited);
  const auto thumb = made.get();
  ASSERT_TRUE(thumb) << thumb.error().text();
  EXPECT_EQ(thumb->width, 64u);
  EXPECT_EQ(thumb->height, 64u);
}

TEST(PictureReaders, AMovieOpensAsItsPosterFrame) {
  if (!std::filesystem::exists("/usr/bin/ffmpeg")) GTEST_SKIP() << "no ffmpeg program";
  install_picture_readers();
  testing::ScratchDir scratch;
  const auto clip = scratch / "clip.mp4";
  // One second of a generated 64 x 48 test picture. The quotes keep a path with spaces in one
  // piece for the shell.
  const std::string make = "/usr/bin/ffmpeg -v error -nostdin -f lavfi -i testsrc=size=64x48:rate=10:duration=1 -pix_fmt yuv420p '" +
                           clip.string() + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const auto picture = lv_engine::decode_file(clip, {});
  ASSERT_TRUE(picture) << picture.error().text();
  EXPECT_EQ(picture->raster.width, 64u);
  EXPECT_EQ(picture->raster.height, 48u);
}

}  // namespace
}  // namespace lv_app_lib
