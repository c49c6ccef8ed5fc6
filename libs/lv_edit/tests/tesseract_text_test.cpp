// The Tesseract back end on pictures of known text, and its refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "drawn_text.hpp"
#include "lv_edit/text.hpp"
#include "pictures.hpp"

namespace lv_edit::vision {
namespace {

// Draws known words into pictures, sends them through the recognizer and compares the answer with
// what was drawn. The reading tests use the system back end and so depend on the installed English
// data, while the two language data tests build a back end on a temporary folder of their own.
// Each answer is either lines or an error, so a test asserts which one it got before looking
// inside. The other cases probe the limits: concurrent callers, pictures with nothing to read, and
// sizes beyond what the engine takes at once.
TEST(TesseractText, ReadsDrawnWordsWithTheirInkBoxes) {
  const testing::DrawnText drawn =
      testing::draw_text(480, 150, {{20, 50, 26, "Open recent files"}, {20, 115, 26, "Export settings"}});
  auto lines = recognize_text(drawn.picture, system_text_backend());
  ASSERT_TRUE(lines) << lines.error().text();
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_EQ((*lines)[0].text, "Open recent files");
  EXPECT_EQ((*lines)[1].text, "Export settings");
  // Runs on across the lines, because the drawn words form one flat list. The bound check inside
  // the loop stops a word split in two from reading past that list, and the count after it catches
  // words that were missed.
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

// Text laid on a transparent layer (a copied text box, a cut-out): the ink is black, the rest transparent.
TEST(TesseractText, DarkTextOnATransparentBackgroundIsRead) {
  testing::DrawnText drawn = testing::draw_text(300, 60, {{10, 40, 26, "Transparent notes"}});
  std::vector<std::uint8_t>& bytes = drawn.picture.rgba;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    // Darkness becomes alpha: a red of 255 gives 0, 100 gives 155 and 0 gives 255. It must be
    // taken before the next line blacks out the colour. From then on alpha alone carries the
    // letters, and ignoring it would leave a solid black picture.
    const std::uint8_t ink = 255 - bytes[i];
    bytes[i] = bytes[i + 1] = bytes[i + 2] = 0;
    bytes[i + 3] = ink;
  }
  auto lines = recognize_text(drawn.picture, system_text_backend());
  ASSERT_TRUE(lines) << lines.error().text();
  ASSERT_EQ(lines->size(), 1u);
  EXPECT_EQ(lines->front().text, "Transparent notes");
}

TEST(TesseractText, CallsAtTheSameTimeEachGetTheirOwnEngine) {
  const testing::DrawnText drawn = testing::draw_text(260, 50, {{10, 34, 24, "Shared engines"}});
  // Sized before any thread starts, so the references handed out stay valid. Each caller writes
  // only its own element and needs no lock.
  std::vector<std::expected<std::vector<TextLine>, EditError>> answers(3, std::vector<TextLine>{});
  {
    // The threads join when this vector leaves the inner scope, so the answers are complete before
    // they are read below.
    std::vector<std::jthread> callers;
    for (auto& answer : answers)
      callers.emplace_back(
          [&answer, &drawn] { answer = recognize_text(drawn.picture, system_text_backend()); });
  }
  for (const auto& answer : answers) {
    ASSERT_TRUE(answer) << answer.error().text();
    ASSERT_EQ(answer->size(), 1u);
    EXPECT_EQ(answer->front().text, "Shared engines");
  }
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

TEST(TesseractText, APictureTallerThanTheEngineTakesIsReadInBandsEachLineOnce) {
  // 33000 rows: two bands, answering for rows from 0 and from 16384. One line straddles the seam, one
  // starts just below it, one lies near the bottom.
  constexpr std::uint32_t kWidth = 160;
  RgbaRaster tall = testing::solid(kWidth, 33000, {245, 245, 244, 255});
  struct Placed {
    std::uint32_t top;
    std::string text;
  };
  // Each patch is 40 rows high. The one at 16364 ends at row 16403, across the seam at 16384 and
  // clear of the next patch at 16420; the last ends at 32939, inside the picture.
  const Placed placed[] = {{100, "First"}, {16364, "Across"}, {16420, "Below"}, {32900, "Last"}};
  for (const Placed& p : placed) {
    const testing::DrawnText drawn = testing::draw_text(kWidth, 40, {{10, 28, 22, p.text}});
    // Patch and picture have the same width, so the rows are contiguous and one copy places them
    // all. Another width would need a copy for each row.
    std::copy(drawn.picture.rgba.begin(), drawn.picture.rgba.end(),
              tall.rgba.begin() + std::ptrdiff_t(std::size_t{p.top} * kWidth * 4));
  }
  auto lines = recognize_text(tall, system_text_backend());
  ASSERT_TRUE(lines) << lines.error().text();
  std::string texts;
  for (const TextLine& line : *lines) texts += line.text + "@" + std::to_string(line.y) + " ";
  // A line reported by both bands would raise this count, and one dropped at the seam would lower
  // it.
  ASSERT_EQ(lines->size(), std::size(placed)) << texts;
  for (std::size_t i = 0; i < std::size(placed); ++i) {
    EXPECT_EQ((*lines)[i].text, placed[i].text) << texts;
    // The ink starts about 12 rows into its patch, so "Across" is expected near 16376, just above
    // the seam. Positions count from the top of the whole picture, not of the band.
    EXPECT_NEAR((*lines)[i].y, placed[i].top + 12, 6) << placed[i].text;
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
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // back end looks for them.
  std::ofstream(folder / "eng.traineddata") << "not a model";
  const TesseractBackend backend(folder);
  auto lines = recognize_text(testing::solid(20, 20, {255, 255, 255, 255}), backend);
  ASSERT_FALSE(lines);
  // Only the kind of error is checked here, not its wording.
  EXPECT_TRUE(std::holds_alternative<EditError::Unavailable>(lines.error().value())) << lines.error().text();
}

TEST(TesseractText, APictureTooWideForTheEngineIsRefused) {
  // One pixel over the limit. Banding divides the height only, so a wide picture is refused where
  // a tall one is read; a single row keeps the picture small.
  auto lines = recognize_text(testing::solid(32768, 1, {255, 255, 255, 255}), system_text_backend());
  ASSERT_FALSE(lines);
  EXPECT_EQ(lines.error().text(),
            "edit failed: text recognition reads pictures at most 32767 pixels wide, not 32768");
}

}  // namespace
}  // namespace lv_edit::vision
