/*
 * Exercises what RecoveryStore does on disk: which names it accepts, how it writes and reads
 * pictures and manifests, what a save sweeps away and what a delete removes. Many tests first
 * plant files, pipes or links in a session folder by hand, then call the store and check both its
 * answer and what is left in the folder. Links point at files outside the store, which must keep
 * their content whatever the store does. Errors are told apart by kind: io for what cannot be
 * opened as a file, invalid for bad names or content.
 */
#include "lv_db/recovery_store.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "scratch_dir.hpp"
#include "test_png.hpp"

namespace lv_db::recovery {
namespace {

using lv_base::json::Json;
using testing::ScratchDir;

// A set, because directory_iterator gives entries in no particular order. It throws when the
// folder is missing, so comparing with an empty set also proves that the folder exists.
std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// Neighbouring bytes differ (0, 7, 14, 21 for the first pixel), so swapped channels or shifted
// rows would show. Alpha varies too, which catches a writer that drops it. Widening to size_t
// first keeps the product from overflowing 32 bits.
std::vector<std::uint8_t> pixels(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7);
  return rgba;
}

// Makes one item for each entry; nullopt gives an item without a picture.
Manifest manifest_for(std::string id, std::vector<std::optional<std::string>> image_files) {
  Manifest m;
  m.session_id = std::move(id);
  m.pid = 1;
  m.window = "w";
  for (auto& file : image_files) m.items.push_back({"k", {}, "f", Json(nullptr), Json(nullptr), {}, {}, {}, file});
  return m;
}

class StoreTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  // Two levels below the scratch folder, and no test creates "data" itself, so the store has to
  // make missing parents.
  RecoveryStore store{dir / "data" / "recovery"};
};

TEST(SessionIds, FollowTheFolderNameRule) {
  // 200 characters is the longest id. "." and ".." are refused as whole names, while "..." and
  // ".a" are ordinary ones. The id with a NUL needs its explicit length 3; without it the string
  // would end at "a" and pass.
  const std::pair<std::string, bool> cases[] = {
      {"a", true},           {std::string(200, 'x'), true}, {"...", true},   {".a", true},
      {"1-main_x.y", true},  {"", false},                    {".", false},    {"..", false},
      {std::string(201, 'x'), false},                        {"a/b", false},  {"a b", false},
      {"caf\xc3\xa9", false}, {std::string("a\0b", 3), false},
  };
  for (const auto& [id, ok] : cases) EXPECT_EQ(is_session_id(id), ok) << id;
  RecoveryStore store("/nowhere");
  auto bad = store.session_dir("a/b");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), R"(invalid data: invalid session id "a/b")");
}

TEST(PictureNames, FollowTheFileNameRule) {
  // At least one digit and nothing but digits may stand between "img-" and ".png", and case
  // matters.
  const std::pair<const char*, bool> cases[] = {
      {"img-0.png", true},   {"img-007.png", true}, {"img-.png", false},      {"img-1.PNG", false},
      {"img-1a.png", false}, {"img-1.png.tmp", false}, {"x-1.png", false},  {"img--1.png", false},
  };
  for (const auto& [name, ok] : cases) EXPECT_EQ(is_image_file_name(name), ok) << name;
  // The largest u64, 2^64 - 1, which would come out as -1 if it were printed as a signed number.
  EXPECT_EQ(image_file_name(18446744073709551615ull), "img-18446744073709551615.png");
}

TEST_F(StoreTest, SessionFoldersArePrivate) {
  auto made = store.ensure_session_dir("s1");
  ASSERT_TRUE(made);
  struct stat info {};
  ASSERT_EQ(::stat(made->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ::chmod(store.root().c_str(), 0755);
  // Making any session folder also tightens a root that already exists, here from 0755 back to
  // 0700.
  ASSERT_TRUE(store.ensure_session_dir("s2"));
  ASSERT_EQ(::stat(store.root().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(StoreTest, PicturesAreWrittenOnceAndReadBack) {
  auto name = store.write_image("s", 5, 3, 2, pixels(3, 2));
  ASSERT_TRUE(name) << name.error().text();
  EXPECT_EQ(*name, "img-5.png");
  EXPECT_TRUE(store.has_image("s", 5));
  EXPECT_FALSE(store.has_image("s", 6));
  // An id that breaks the folder name rule gives a plain false, not an error.
  EXPECT_FALSE(store.has_image("../s", 5));
  // Already stored: the disagreeing size is never looked at.
  EXPECT_EQ(store.write_image("s", 5, 9, 9, {}).value(), "img-5.png");
  auto image = store.read_image("s", "img-5.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 3u);
  EXPECT_EQ(image->height, 2u);
  EXPECT_EQ(image->rgba, pixels(3, 2));
  EXPECT_EQ(store.image_size("s", "img-5.png").value(), (std::pair<std::uint32_t, std::uint32_t>{3, 2}));
  // No temporary name is left beside the finished picture.
  EXPECT_EQ(names_in(*store.session_dir("s")), std::set<std::string>{"img-5.png"});
}

TEST_F(StoreTest, InconsistentPicturesLeaveNoFile) {
  // A width of 0 with 0 bytes agrees with width * height * 4, so zero sides need a check of their
  // own. The second case needs 16 bytes and gets 15.
  for (auto [w, h, bytes] : {std::tuple{0u, 2u, 0ul}, std::tuple{2u, 2u, 15ul}}) {
    auto written = store.write_image("s", 1, w, h, std::vector<std::uint8_t>(bytes));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), "invalid data: image has inconsistent dimensions");
  }
  EXPECT_EQ(names_in(*store.session_dir("s")), std::set<std::string>{});
}

TEST_F(StoreTest, ReadsOtherDepthsAsEightBitRgba) {
  // write_text does not create folders and reports no failure, so the session folder has to exist
  // first.
  ASSERT_TRUE(store.ensure_session_dir("s"));
  const auto folder = *store.session_dir("s");
  // 16-bit RGB: one pixel (0x1234, 0xFFFF, 0x0080) becomes (0x12, 0xFF, 0x00, 255).
  testing::write_text(folder / "img-1.png", testing::png_file(1, 1, 16, 2, {std::string("\x12\x34\xff\xff\x00\x80", 6)}));
  auto deep = store.read_image("s", "img-1.png");
  ASSERT_TRUE(deep) << deep.error().text();
  EXPECT_EQ(deep->rgba, (std::vector<std::uint8_t>{0x12, 0xFF, 0x00, 255}));
  testing::write_text(folder / "img-2.png", "not a picture at all");
  auto junk = store.read_image("s", "img-2.png");
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error().kind(), DbError::Kind::invalid);
  // Only the file name in front is fixed; the rest of the message is left open.
  EXPECT_TRUE(junk.error().detail().starts_with("img-2.png: ")) << junk.error().detail();
  auto refused = store.read_image("s", "../img-1.png");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().detail(), R"(invalid image file "../img-1.png")");
}

TEST_F(StoreTest, OversizedPictureIsMeasuredButNotDecoded) {
  ASSERT_TRUE(store.ensure_session_dir("s"));
  // A valid 8-bit grey picture, 70000 pixels wide and one high. As RGBA it would take just 280000
  // bytes, yet read_image refuses it while image_size still reports its size.
  testing::write_text(*store.session_dir("s") / "img-1.png",
                      testing::png_file(70000, 1, 8, 0, {std::string(70000, '\x10')}));
  EXPECT_EQ(store.image_size("s", "img-1.png").value(), (std::pair<std::uint32_t, std::uint32_t>{70000, 1}));
  auto read = store.read_image("s", "img-1.png");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), DbError::Kind::invalid);
}

TEST_F(StoreTest, PipesAndLinksWherePicturesShouldBe) {
  ASSERT_TRUE(store.ensure_session_dir("s"));
  const auto folder = *store.session_dir("s");
  // Nobody writes to this pipe, so a read that opened it in the ordinary blocking way would hang
  // the test here.
  ASSERT_EQ(::mkfifo((folder / "img-1.png").c_str(), 0600), 0);
  auto piped = store.read_image("s", "img-1.png");
  ASSERT_FALSE(piped);
  EXPECT_EQ(piped.error().kind(), DbError::Kind::io);
  // Something exists under the picture's name, but a pipe does not count as a stored picture.
  EXPECT_FALSE(store.has_image("s", 1));
  // A link left in place of the temporary name is replaced, not written through.
  testing::write_text(dir / "user.txt", "keep me");
  std::filesystem::create_symlink(dir / "user.txt", folder / "img-2.png.tmp");
  // An ordinary open for writing would follow the link and overwrite user.txt.
  ASSERT_TRUE(store.write_image("s", 2, 1, 1, pixels(1, 1)));
  EXPECT_EQ(testing::read_text(dir / "user.txt"), "keep me");
}

TEST_F(StoreTest, SavingAManifestSweepsUnreferencedPictures) {
  ASSERT_TRUE(store.ensure_session_dir("s"));
  const auto folder = *store.session_dir("s");
  for (const char* name : {"img-1.png", "img-2.png", "img-3.png", "img-2.png.tmp", "owner.lock"}) {
    // The content is no picture: the sweep goes by name and does not need readable files.
    testing::write_text(folder / name, "x");
  }
  ASSERT_TRUE(store.save_manifest(manifest_for("s", {"img-1.png", std::nullopt, "img-3.png"})));
  // img-2.png goes because no item names it. The temporary file and owner.lock do not fit the
  // picture name rule, so the sweep leaves them alone.
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"img-1.png", "img-3.png", "img-2.png.tmp", "owner.lock",
                                                     "manifest.json"}));
  auto bad = store.save_manifest(manifest_for("s", {"img-1.png", "../x.png"}));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().detail(), R"(invalid image file "../x.png")");
  // The refused manifest does not name img-3.png, so a sweep would have removed it. Its survival
  // shows that the names are checked before anything is deleted.
  EXPECT_TRUE(std::filesystem::exists(folder / "img-3.png"));
}

TEST_F(StoreTest, ManifestRoundTripsAndRefusesStrangers) {
  Manifest m = manifest_for("x", {"img-1.png"});
  m.items[0].annotations = Json::parse(R"([{"kind":"arrow"}])");
  ASSERT_TRUE(store.save_manifest(m));
  EXPECT_EQ(store.load_manifest("x").value(), m);

  std::filesystem::create_directories(store.root() / "y");
  // The copy still carries session id x, so loading it from folder y must fail instead of passing
  // off one session as another.
  std::filesystem::copy_file(store.root() / "x" / "manifest.json", store.root() / "y" / "manifest.json");
  EXPECT_EQ(store.load_manifest("y").error().detail(), "manifest of y names session x");

  m.version = 2;
  EXPECT_EQ(store.save_manifest(m).error().detail(), "unsupported manifest version 2");
  // Written by hand because save_manifest refuses this version. The text is otherwise well formed,
  // so only the version can be the reason for the error.
  testing::write_text(store.root() / "x" / "manifest.json",
                      R"({"version":2,"sessionId":"x","pid":1,"window":"w","createdMs":1,"updatedMs":1,"items":[]})");
  EXPECT_EQ(store.load_manifest("x").error().detail(), "unsupported manifest version 2");
  testing::write_text(store.root() / "x" / "manifest.json", "{ hand edited");
  auto nonsense = store.load_manifest("x");
  ASSERT_FALSE(nonsense);
  EXPECT_TRUE(nonsense.error().detail().starts_with("manifest of x: ")) << nonsense.error().detail();
  auto missing = store.load_manifest("nobody");
  ASSERT_FALSE(missing);
  // A session that does not exist is an io error marked as not found, which callers can tell from
  // a damaged manifest.
  EXPECT_TRUE(missing.error().io_error().is_not_found());
}

TEST_F(StoreTest, ManifestThatIsAPipeOrALinkedTemporary) {
  ASSERT_TRUE(store.ensure_session_dir("s"));
  const auto folder = *store.session_dir("s");
  ASSERT_EQ(::mkfifo((folder / "manifest.json").c_str(), 0600), 0);
  auto piped = store.load_manifest("s");
  ASSERT_FALSE(piped);
  EXPECT_EQ(piped.error().kind(), DbError::Kind::io);
  // One unreadable manifest drops that session from the list and does not make the listing fail.
  EXPECT_TRUE(store.list_sessions().empty());

  testing::write_text(dir / "user.txt", "keep me");
  std::filesystem::create_symlink(dir / "user.txt", folder / "manifest.json.tmp");
  // Two obstacles at once: the temporary name is a link and manifest.json is still the pipe. The
  // save must replace both, as the load at the end shows.
  ASSERT_TRUE(store.save_manifest(manifest_for("s", {})));
  EXPECT_EQ(testing::read_text(dir / "user.txt"), "keep me");
  EXPECT_TRUE(store.load_manifest("s"));
}

TEST_F(StoreTest, DeletingASessionRemovesItsFolderAndNotWhatItLinksTo) {
  ASSERT_TRUE(store.write_image("s", 1, 1, 1, pixels(1, 1)));
  std::filesystem::create_directories(dir / "user");
  testing::write_text(dir / "user" / "img-9.png", "keep");
  std::filesystem::create_symlink(dir / "user", store.root() / "linked");
  ASSERT_TRUE(store.delete_session("s"));
  // Removes the link itself; following it would delete the user's folder.
  ASSERT_TRUE(store.delete_session("linked"));
  // Deleting a session that was never there succeeds, so a delete can be repeated.
  ASSERT_TRUE(store.delete_session("never-made"));
  EXPECT_FALSE(std::filesystem::exists(store.root() / "s"));
  EXPECT_EQ(testing::read_text(dir / "user" / "img-9.png"), "keep");
  // ".." would name the folder above the store's root, so the id rule has to apply to deletes as
  // well.
  EXPECT_FALSE(store.delete_session(".."));
}

}  // namespace
}  // namespace lv_db::recovery
