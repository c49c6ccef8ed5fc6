/*
 * Tests the commands that list folders and paths, stat files and read image metadata, together
 * with the thumbnail route and the opening of its cache. The fixture writes small pictures into a
 * scratch folder, and the commands are called through the dispatcher as the front end would, with
 * their JSON replies parsed and checked. The thumbnail route is asked directly instead, with the
 * application state the dispatcher also uses. It needs the id from an earlier folder listing, so
 * the listing has to come first.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "front_end_calls.hpp"
#include "lv_app_lib/protocol.hpp"
#include "lv_folder/thumb_cache.hpp"
#include "startup/setup.hpp"
#include "test_files.hpp"

namespace lv_app_lib {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Two pictures of different size and one hidden file in pics, and an SVG in a second folder. By
// name a.png comes before b.png; by dimensions the 2 x 1 b.png comes before the 3 x 3 a.png.
class Library : public testing::FrontEndCalls {
 protected:
  Library() {
    fs::create_directory(dir / "pics");
    fs::create_directory(dir / "other");
    testing::write_file(dir / "pics/b.png", png(2, 1));
    testing::write_file(dir / "pics/a.png", png(3, 3));
    testing::write_file(dir / "pics/.hidden.png", png(1, 1));
    testing::write_file(dir / "other/c.svg", R"(<svg width="7" height="9"/>)");
    // Resolved, because list_folder answers with the real folder; a scratch path that ran through
    // a link would not compare equal.
    pics = fs::canonical(dir / "pics").string();
  }

  static std::string png(std::uint32_t width, std::uint32_t height) {
    return testing::png_bytes(width, height, testing::gradient_rgba(width, height));
  }

  // The JSON answer of a call that succeeds.
  Json listed(const std::string& command, const Json& args) {
    // The check does not stop the test, so a reply of another kind gives a null value instead of
    // being parsed.
    Reply reply = call(command, args.dump());
    EXPECT_EQ(reply.kind, Reply::Kind::json) << reply.body;
    return reply.kind == Reply::Kind::json ? Json::parse(reply.body) : Json();
  }

  // Keeps the order of the reply, so comparing the names also checks the sorting.
  static std::vector<std::string> names(const Json& listing) {
    std::vector<std::string> out;
    for (const Json& entry : listing["entries"]) out.push_back(entry["name"]);
    return out;
  }

  testing::ScratchDir dir;
  std::string pics;
};

TEST_F(Library, ListFolderAnswersTheFolderOrTheFileSelectedInIt) {
  // The path takes a detour through the other folder and must come back in its resolved form. A
  // null sort is accepted like a missing one.
  const Json folder = listed("list_folder", {{"path", (dir / "other" / ".." / "pics").string()}, {"sort", nullptr}});
  EXPECT_EQ(folder["folder"], pics);
  EXPECT_EQ(names(folder), (std::vector<std::string>{"a.png", "b.png"}));
  EXPECT_EQ(folder["selectedIndex"], nullptr);
  const Json& first = folder["entries"][0];
  EXPECT_EQ(first["path"], pics + "/a.png");
  EXPECT_EQ(first.size(), 6u);
  EXPECT_EQ(first["width"], nullptr);  // sizes are read only to sort by them

  // The link lies in another folder than its target. The listing is that of the target's folder,
  // with the target selected, and the link's own name does not appear.
  fs::create_symlink(dir / "pics/b.png", dir / "other/link.png");
  const Json file = listed("list_folder", {{"path", (dir / "other/link.png").string()}, {"sort", "dimensions"}});
  EXPECT_EQ(file["folder"], pics);
  EXPECT_EQ(names(file), (std::vector<std::string>{"b.png", "a.png"}));
  EXPECT_EQ(file["selectedIndex"], 0);
  EXPECT_EQ(file["entries"][1]["width"], 3);
  // Listings are numbered one after the other, and no other listing was made between these two.
  EXPECT_EQ(file["listingId"].get<std::uint64_t>(), folder["listingId"].get<std::uint64_t>() + 1);

  // A hidden file still leads to its folder's listing, but it is not among the entries, so nothing
  // is selected.
  const Json hidden = listed("list_folder", {{"path", (dir / "pics/.hidden.png").string()}});
  EXPECT_EQ(hidden["selectedIndex"], nullptr);

  Reply missing = call("list_folder", Json{{"path", (dir / "missing").string()}}.dump());
  EXPECT_EQ(missing.kind, Reply::Kind::command_error);
  EXPECT_EQ(Json::parse(missing.body)["code"], "not_found");
  // Sort names are case-sensitive. One that is not known gives a refusal, a different kind of
  // reply from the error of a command that ran and failed.
  Reply unknown = call("list_folder", Json{{"path", pics}, {"sort", "Name"}}.dump());
  EXPECT_EQ(unknown.kind, Reply::Kind::refusal);
}

// Duplicates are found by comparing the text, not the file: the second a is dropped, while the
// same file written with a dot in its path stays. The text file is left out as no supported image.
TEST_F(Library, ListPathsTakesEachTextOnceAndNamesTheCommonFolder) {
  const std::string a = (dir / "pics/a.png").string();
  const std::string again = (dir / "pics/./a.png").string();
  const Json one_folder = listed("list_paths", {{"paths", {a, (dir / "pics/notes.txt").string(), a, again}}});
  EXPECT_EQ(one_folder["entries"].size(), 2u);
  EXPECT_EQ(one_folder["entries"][1]["path"], again);
  // Unlike list_folder, the folder here is compared in its unresolved form.
  EXPECT_EQ(one_folder["folder"], (dir / "pics").string());
  EXPECT_EQ(one_folder["selectedIndex"], 0);

  // With entries from two folders there is no common one, and the folder is an empty string.
  // Sorting by name puts a.png first although it was given second.
  const Json two_folders = listed("list_paths", {{"paths", {(dir / "other/c.svg").string(), a}}, {"sort", "name"}});
  EXPECT_EQ(names(two_folders), (std::vector<std::string>{"a.png", "c.svg"}));
  EXPECT_EQ(two_folders["folder"], "");

  Reply none = call("list_paths", Json{{"paths", {(dir / "missing.png").string()}}}.dump());
  EXPECT_EQ(none, (Reply{Reply::Kind::command_error,
                         R"({"code":"invalid","message":"none of the paths is a supported image"})"}));
}

TEST_F(Library, FileStatFollowsLinksAndNeverFails) {
  fs::create_directory_symlink(dir / "pics", dir / "to-pics");
  const Json folder = listed("file_stat", {{"path", (dir / "to-pics").string()}});
  EXPECT_EQ(folder["exists"], true);
  EXPECT_EQ(folder["isDir"], true);
  const Json file = listed("file_stat", {{"path", (dir / "pics/a.png").string()}});
  EXPECT_EQ(file["size"], png(3, 3).size());
  EXPECT_TRUE(file["modifiedMs"].is_number_unsigned());
  // A missing path is an ordinary answer and not an error. The JSON type keeps the order of keys,
  // so comparing the text checks that order too.
  EXPECT_EQ(listed("file_stat", {{"path", (dir / "missing").string()}}).dump(),
            R"({"exists":false,"isDir":false,"size":0,"modifiedMs":null})");
}

TEST_F(Library, ImageMetadataAnswersEveryKeyOnceTheFileIsThere) {
  Reply missing = call("image_metadata", Json{{"path", (dir / "gone.jpg").string()}}.dump());
  EXPECT_EQ(missing.kind, Reply::Kind::command_error);
  EXPECT_EQ(missing.body, Json({{"code", "not_found"}, {"message", (dir / "gone.jpg").string() + " does not exist"}}).dump());

  // No record, a folder, a pipe nobody writes to: the empty record, at once.
  ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
  // Opening a pipe for reading normally blocks until someone opens it for writing, so a command
  // that simply opened its path would hang on the last round.
  for (const fs::path& path : {dir / "pics/a.png", dir / "pics", dir / "pipe.jpg"}) {
    const Json record = listed("image_metadata", {{"path", path.string()}});
    EXPECT_EQ(record.size(), 20u) << path;
    EXPECT_EQ(record["cameraMake"], nullptr) << path;
    EXPECT_EQ(record["dpi"], nullptr) << path;
    EXPECT_EQ(record["entries"], Json::array()) << path;
  }
}

std::string body_text(const SchemeReply& reply) { return std::string(reply.body.begin(), reply.body.end()); }

// The entries sorted by name are a.png at 0, b.png at 1 and broken.png at 2, and the route picks
// them by that index.
TEST_F(Library, TheThumbnailRouteAnswersFromTheCache) {
  testing::write_file(dir / "pics/broken.png", "not a png");
  const Json listing = listed("list_folder", {{"path", pics}});
  const std::string route = "/thumb/" + std::to_string(listing["listingId"].get<std::uint64_t>()) + "/";
  // Asked while the state has no cache yet, so this must stay ahead of the line that sets one.
  EXPECT_EQ(body_text(protocol::answer(route + "0", *state)), "thumbnail cache unavailable");

  fs::create_directory(dir / "thumbs");
  state->thumbs.set(std::make_shared<lv_folder::ThumbCache>(dir / "thumbs", 1 << 20));
  const SchemeReply made = protocol::answer(route + "0", *state);
  ASSERT_EQ(made.status, 200) << body_text(made);
  EXPECT_EQ(made.content_type, "image/png");  // the test pictures have an alpha channel
  // The second answer comes from the cache: the picture itself is gone by then.
  fs::remove(dir / "pics/a.png");
  const SchemeReply cached = protocol::answer(route + "0", *state);
  EXPECT_EQ(cached.status, 200);
  EXPECT_EQ(cached.body, made.body);
  // Both the thumbnail that was made and the one from the cache count as served. The two failures
  // that follow must leave the number at 2.
  EXPECT_EQ(state->counters.thumbs_served.load(), 2u);

  const SchemeReply broken = protocol::answer(route + "2", *state);
  EXPECT_EQ(broken.status, 500);
  EXPECT_TRUE(body_text(broken).starts_with("decode failed: ")) << body_text(broken);
  // Three entries were listed, so index 3 is the first past the end. Removing a.png from disk has
  // not shortened the listing.
  const SchemeReply beyond = protocol::answer(route + "3", *state);
  EXPECT_EQ(beyond.status, 404);
  EXPECT_EQ(body_text(beyond), "no such entry");
  EXPECT_EQ(state->counters.thumbs_served.load(), 2u);
}

TEST_F(Library, StartUpKeepsOneCacheAndTrimsIt) {
  fs::create_directory(dir / "thumbs");
  open_thumbnail_cache(state, dir / "thumbs");
  const lv_folder::ThumbCache* cache = state->thumbs.get();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->dir(), dir / "thumbs");
  // 512 x 1024 x 1024 bytes.
  EXPECT_EQ(cache->max_bytes(), 536'870'912u);
  // A second call with another folder must change nothing: the state still holds the very same
  // cache object.
  open_thumbnail_cache(state, dir / "other");
  EXPECT_EQ(state->thumbs.get(), cache);
}

}  // namespace
}  // namespace lv_app_lib
