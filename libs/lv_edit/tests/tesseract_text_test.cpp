// The Tesseract back end on pictures of known text, and its refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drawn_text.hpp"
#include "lv_edit/text.hpp"
#include "pictures.hpp"

namespace lv_edit::vision {
namespace {

TEST(TesseractText, ReadsDrawnWordsWithTheirInkBoxes) {
  const testing::DrawnText drawn = testing::draw_text(
      480, 150, {{20, 50, 26, "Open recent files"}, {20, 115, 26, "Export settings"}});
  auto lines = recognize_text(drawn.picture, system_text_backend());
  ASSERT_TRUE(lines) << lines.error().text();
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_EQ((*lines)[0].text, "Open recent files");
  EXPECT_EQ((*lines)[1].text, "Export settings");
  std::size_t next = 0;
  for (const TextLine& line : *lines) {
    for (const TextWord& word : line.words) {
      ASSERT_LT(next, drawn.words.size());
      const testing::DrawnWord& expected = drawn.words[next++];
      EXPECT_EQ(word.text, expected.text);
      EXPECT_NEAR(word.x, expected.x, 3) << word.text;
      EXPECT_NEAR(word.y, expected.y, 3) << word.text;
      EXPECT_NEAR(word.x + word.w, expected.x + expected.w, 3) << word.text;
      EXPECT_NEAR(word.y + word.h, expected.y + expected.h, 3) << word.text;
    }
  }
  EXPECT_EQ(next, drawn.words.size());
}

TEST(TesseractText, APictureWithoutTextHasNoLines) {
  auto lines = recognize_text(testing::solid(120, 60, {240, 240, 240, 255}), system_text_backend());
  ASSERT_TRUE(lines) << lines.error().text();
  EXPECT_TRUE(lines->empty());
}

TEST(TesseractText, TinyPicturesHaveNoLines) {
  for (std::uint32_t side : {1u, 2u, 3u, 5u}) {
    auto lines = recognize_text(testing::solid(side, side, {0, 0, 0, 255}), system_text_backend());
    ASSERT_TRUE(lines) << side << ": " << lines.error().text();
    EXPECT_TRUE(lines->empty()) << side;
  }
}

TEST(TesseractText, MissingLanguageDataNamesThePackageToInstall) {
  const std::filesystem::path empty = std::filesystem::path(::testing::TempDir()) / "no-tessdata";
  std::filesystem::create_directories(empty);
  const TesseractBackend backend(empty);
  auto lines = recognize_text(testing::solid(20, 20, {255, 255, 255, 255}), backend);
  ASSERT_FALSE(lines);
  EXPECT_EQ(lines.error().text(), "unavailable: the English text recognition data " +
                                      (empty / "eng.traineddata").string() +
                                      " is missing: install the package tesseract-ocr-eng");
}

TEST(TesseractText, UnreadableLanguageDataIsUnavailable) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "bad-tessdata";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "eng.traineddata") << "not a model";
  const TesseractBackend backend(folder);
  auto lines = recognize_text(testing::solid(20, 20, {255, 255, 255, 255}), backend);
  ASSERT_FALSE(lines);
  EXPECT_TRUE(std::holds_alternative<EditError::Unavailable>(lines.error().value())) << lines.error().text();
}

TEST(TesseractText, APictureTooWideForTheEngineIsRefused) {
  auto lines = recognize_text(testing::solid(32768, 1, {255, 255, 255, 255}), system_text_backend());
  ASSERT_FALSE(lines);
  EXPECT_EQ(lines.error().text(),
            "edit failed: text recognition reads pictures of at most 32767x32767 pixels, not 32768x1");
}

}  // namespace
}  // namespace lv_edit::vision
