/*
 * Pins the exact JSON text of image summaries and engine statistics, so a renamed key, a changed
 * order or a different number format fails here. The pictures are assembled in memory, with source
 * details and timings filled in by hand and only the pyramid really built. Each test changes a
 * fresh copy, takes its summary and compares the text or a field.
 */
#include "lv_engine/summary.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lv_base/json_write.hpp"
#include "lv_engine/engine_commands.hpp"
#include "lv_engine/store.hpp"

namespace lv_engine {
namespace {

using lv_base::json::to_compact_text;

OpenImage picture_1000x700() {
  OpenImage image;
  image.path = "/pictures/holiday.jpg";
  image.source.format = "jpeg";
  image.source.icc_profile = "Display P3";
  image.source.file_size = 123456;
  image.source.color_converted = true;
  image.source.exif_orientation = 6;
  // The zeroed pixels only supply sizes: 1000 x 700 x 4 plus 500 x 350 x 4 bytes is the 3500000
  // expected as memoryBytes.
  image.pyramid = Pyramid::build(Raster{1000, 700, std::vector<std::uint8_t>(1000 * 700 * 4)});
  image.doc_id = 7;
  // The total is 21.75 although the four steps add up to 20.75, so a total computed from the steps
  // would be noticed.
  image.timings = {12.5, 1.0, 3.25, 4.0, 21.75};
  return image;
}

TEST(ImageSummary, JsonOfAnOpenedFile) {
  const ImageSummary summary = picture_1000x700().summary(true);
  EXPECT_EQ(
      to_compact_text(to_json(summary)),
      R"({"docId":7,"path":"/pictures/holiday.jpg","fileName":"holiday.jpg","format":"jpeg",)"
      R"("fileSize":123456,"width":1000,"height":700,"tileSize":512,)"
      R"("levels":[{"width":1000,"height":700,"cols":2,"rows":2},{"width":500,"height":350,"cols":1,"rows":1}],)"
      R"("exifOrientation":6,"iccProfile":"Display P3","colorConverted":true,"sourceBitDepth":8,)"
      R"("hasAlpha":false,"timings":{"decodeMs":12.5,"orientMs":1.0,"colorMs":3.25,"pyramidMs":4.0,)"
      R"("totalMs":21.75},"memoryBytes":3500000,"fromCache":true,"derived":false})");
}

TEST(ImageSummary, DerivedPictureUsesItsDisplayNameAndNullProfile) {
  OpenImage image = picture_1000x700();
  image.display_name = "Capture 1";
  image.source = SourceInfo{"png", std::nullopt, 99, false, true, 1, 8};
  const std::string text = to_compact_text(to_json(image.summary(false)));
  EXPECT_NE(text.find(R"("fileName":"Capture 1","format":"png")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("iccProfile":null,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("fromCache":false,"derived":true})"), std::string::npos) << text;
}

TEST(ImageSummary, PathWithoutFinalComponentGivesEmptyFileName) {
  OpenImage image = picture_1000x700();
  image.path = "/";
  EXPECT_EQ(image.summary(false).file_name, "");
}

TEST(EngineStats, JsonWithAveragesAndNoDivisionByZero) {
  ImageStore store(1 << 20, {}, nullptr);
  ServiceCounters counters;
  // With nothing served both averages must come out as 0.0.
  EXPECT_EQ(to_compact_text(to_json(engine_stats(store, counters))),
            R"({"openImages":0,"residentBytes":0,"budgetBytes":1048576,"tilesServed":0,"avgTileMs":0.0,)"
            R"("thumbsServed":0,"avgThumbMs":0.0})");
  counters.tiles_served = 4;
  // 10,000,000 ns over 4 tiles is 2.5 ms each.
  counters.tile_ns = 10'000'000;
  counters.thumbs_served = 2;
  counters.thumb_ns = 3'000'000;
  const EngineStats stats = engine_stats(store, counters);
  EXPECT_DOUBLE_EQ(stats.avg_tile_ms, 2.5);
  EXPECT_DOUBLE_EQ(stats.avg_thumb_ms, 1.5);
}

}  // namespace
}  // namespace lv_engine
