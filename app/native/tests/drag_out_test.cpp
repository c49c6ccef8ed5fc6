// Drag-out: the file names, the folders and their sweep, the cache of recent drags and its key, and
// the prepared file with its icon.

#include "documents/drag_out.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <fstream>

#include "documents/drag_cache.hpp"
#include "documents/drag_folder.hpp"
#include "lv_base/private_temp.hpp"
#include "lv_engine/decode.hpp"
#include "outside_decoders.hpp"
#include "pictures_in_store.hpp"

namespace lv_app_lib::documents {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Checks the steps that turn a stored picture into a file for dragging out: naming it, giving it a
// fresh folder, remembering it and exporting it beside an icon. No test waits for time to pass:
// the sweep is handed its present moment, and the cache reads a clock that the fixture moves. The
// tests that use the private temporary base remove the folders they made there, while the others
// work in a scratch folder.
TEST(DragFileName, TheLastComponentUnlessHiddenOrEmpty) {
  // A last component of ".." begins with a dot, so it falls back like a hidden name, and a
  // trailing slash leaves an empty component. The byte FF cannot occur in UTF-8, so that name
  // falls back too.
  const struct {
    const char* given;
    const char* name;
  } cases[] = {
      {"Screenshot.png", "Screenshot.png"},
      {"a/b/shot.jpg", "shot.jpg"},
      {"", "image.png"},
      {".hidden", "image.png"},
      {"a/..", "image.png"},
      {"dir/", "image.png"},
      {"bad\xFF.png", "image.png"},
      {"/abs/x.webp", "x.webp"},
  };
  for (const auto& c : cases) EXPECT_EQ(drag_file_name(c.given), c.name) << c.given;
}

TEST(DragFolders, TheSweepRemovesFoldersOlderThanHalfAnHour) {
  testing::ScratchDir base;
  const fs::file_time_type now = fs::file_time_type::clock::now();
  const auto make = [&](const std::string& name, seconds age, bool folder) {
    const fs::path path = base / name;
    if (folder) {
      fs::create_directories(path / "inside");
      std::ofstream(path / "inside" / "file.png") << "x";
    } else {
      std::ofstream(path) << "x";
    }
    // The age is set last, because creating an entry inside a folder renews that folder's
    // modification time.
    fs::last_write_time(path, now - age);
  };
  make("young", seconds(1799), true);
  make("old", seconds(1801), true);
  make("old-file", seconds(4000), false);
  make("future", seconds(-600), true);
  // The link points at an expired folder. Once that folder is swept the link dangles, so the check
  // below uses is_symlink: exists would follow the link and answer false.
  fs::create_directory_symlink(base / "old", base / "link-to-old");
  sweep_drag_folders(base.path(), now);
  EXPECT_TRUE(fs::exists(base / "young" / "inside" / "file.png"));
  EXPECT_FALSE(fs::exists(base / "old"));
  EXPECT_TRUE(fs::exists(base / "old-file"));
  EXPECT_TRUE(fs::exists(base / "future"));
  EXPECT_TRUE(fs::is_symlink(base / "link-to-old"));

  sweep_drag_folders(base / "missing", now);  // nothing to list: no failure
}

TEST(DragFolders, EachCallGetsANewFolderInThePrivateBase) {
  auto first = drag_folder();
  auto second = drag_folder();
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->parent_path(), *lv_base::private_temp_base() / "Lorvane-drag");
  EXPECT_TRUE(fs::is_empty(*first));
  EXPECT_EQ(first->filename().string().rfind(std::to_string(::getpid()) + "-", 0), 0u);
  fs::remove(*first);
  fs::remove(*second);
}

class DragCacheTest : public ::testing::Test {
 protected:
  // Calling this again with the same name gives an equal DragFile, so the tests also use it to
  // build the expected value. The preview is named but not written.
  DragFile file(const std::string& name) {
    std::ofstream(dir / name) << "x";
    return {(dir / name).string(), (dir / ".drag-preview.png").string()};
  }

  testing::ScratchDir dir;
  std::chrono::steady_clock::time_point now{};
  // The clock reads the fixture's member at every call, so adding to now ages the entries already
  // held.
  DragCache cache{[this] { return now; }};
};

TEST_F(DragCacheTest, KeepsTheFourNewest) {
  for (std::uint64_t key = 1; key <= 4; ++key) cache.remember(key, file(std::to_string(key)));
  cache.remember(1, file("1-again"));  // key 1 becomes the newest
  cache.remember(5, file("5"));        // so key 2 goes
  EXPECT_FALSE(cache.cached(2));
  EXPECT_EQ(cache.cached(1), file("1-again"));
  for (std::uint64_t key : {3u, 4u, 5u}) EXPECT_TRUE(cache.cached(key)) << key;
  // The order from oldest is now 3, 4, 1, 5. The lookups above did not renew anything: had they
  // done so, key 1 would be the oldest and would go in place of 3.
  cache.remember(6, file("6"));
  EXPECT_FALSE(cache.cached(3));
  EXPECT_TRUE(cache.cached(1));
}

TEST_F(DragCacheTest, AnswersForFifteenMinutesWhileTheFileIsThere) {
  cache.remember(7, file("seven"));
  now += seconds(899);
  EXPECT_EQ(cache.cached(7), file("seven"));
  // Exactly 900 seconds is already too old, and the hit at 899 did not restart the count.
  now += seconds(1);
  EXPECT_FALSE(cache.cached(7));

  cache.remember(8, file("eight"));
  // This entry is fresh, so the missing file alone makes the cache give no answer.
  fs::remove(dir / "eight");
  EXPECT_FALSE(cache.cached(8));
}

TEST(DragKey, ChangesWithEveryInput) {
  testing::ScratchDir dir;
  const fs::path source = dir / "source.png";
  std::ofstream(source) << "picture";
  const auto none = testing::annotations("[]");
  const auto boxed = testing::annotations("[" + testing::red_box(1, 1, 2, 2) + "]");
  const auto key = drag_key(source, none, std::nullopt, "a.gif");
  ASSERT_TRUE(key);
  EXPECT_EQ(drag_key(source, none, std::nullopt, "a.gif"), key);
  EXPECT_NE(drag_key(source, boxed, std::nullopt, "a.gif"), key);
  EXPECT_NE(drag_key(source, none, lv_annotate::model::Rect{0, 0, 1, 1}, "a.gif"), key);
  EXPECT_NE(drag_key(source, none, std::nullopt, "b.gif"), key);
  // The path stays the same and the file behind it grows, so a key made from the path alone would
  // fail here.
  std::ofstream(source, std::ios::app) << "more";
  EXPECT_NE(drag_key(source, none, std::nullopt, "a.gif"), key);
  EXPECT_FALSE(drag_key(dir / "missing.png", none, std::nullopt, "a.gif"));
}

class PrepareDrag : public ::testing::Test {
 protected:
  lv_engine::Raster read_back(const fs::path& file) {
    auto picture = lv_engine::decode_file(file, {});
    if (!picture) throw std::runtime_error(picture.error().text());
    return std::move(picture->raster);
  }

  AppState state{1u << 30};
  // Declared after state, because its initialiser stores the picture there.
  std::uint64_t doc_id = testing::store_picture(state, testing::gradient(1000, 500));
};

TEST_F(PrepareDrag, ExportsBesideASmallIcon) {
  auto drag =
      prepare_drag_impl(state, doc_id, {}, std::nullopt, "Screenshot.png", std::nullopt, std::nullopt);
  ASSERT_TRUE(drag) << drag.error().message;
  const fs::path file = drag->path;
  EXPECT_EQ(file.filename(), "Screenshot.png");
  EXPECT_EQ(fs::path(drag->icon), file.parent_path() / ".drag-preview.png");
  EXPECT_EQ(file.parent_path().parent_path(), *lv_base::private_temp_base() / "Lorvane-drag");
  EXPECT_EQ(read_back(file).rgba, testing::gradient_rgba(1000, 500));
  const lv_engine::Raster icon = read_back(drag->icon);
  // For a picture twice as wide as high, a width of 143 gives a height of 71.5, which becomes 72.
  EXPECT_EQ(icon.width, 143u);
  EXPECT_EQ(icon.height, 72u);
  EXPECT_EQ(to_json(*drag).dump(), lv_base::json::Json({{"path", drag->path}, {"icon", drag->icon}}).dump());
  fs::remove_all(file.parent_path());
}

TEST_F(PrepareDrag, TheNamePicksTheFormatAndTheOptionsMustAgree) {
  auto jpeg = prepare_drag_impl(state, doc_id, {}, std::nullopt, "a/b/shot.jpg", std::nullopt, std::nullopt);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(fs::path(jpeg->path).filename(), "shot.jpg");
  EXPECT_EQ(testing::identify(jpeg->path), "JPEG 1000 500");
  fs::remove_all(fs::path(jpeg->path).parent_path());

  ExportOptions ora{};
  ora.format = ExportKind::ora;
  // The empty name becomes image.png, whose extension contradicts the OpenRaster format in the
  // options.
  auto refused = prepare_drag_impl(state, doc_id, {}, std::nullopt, "", ora, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, ErrorCode::invalid);
  EXPECT_NE(refused.error().message.find(".ora"), std::string::npos) << refused.error().message;
}

}  // namespace
}  // namespace lv_app_lib::documents
