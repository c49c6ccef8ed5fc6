// The session commands as the front end calls them: preferences, recent files and crash recovery,
// through the dispatcher and the full table, on storage opened in a scratch folder.

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "front_end_calls.hpp"
#include "lv_app_lib/session.hpp"
#include "lv_base/json_read.hpp"
#include "lv_db/db.hpp"
#include "lv_db/recovery_store.hpp"
#include "session/inner.hpp"
#include "session/recents.hpp"
#include "session/recovery.hpp"
#include "test_files.hpp"

namespace lv_app_lib {
namespace {

using lv_base::json::Json;
using testing::FrontEndCalls;
using testing::ScratchDir;
namespace recovery = lv_db::recovery;

// Collects what is logged while it lives.
class LogCapture {
 public:
  // The pattern drops time and logger name, so a test can compare whole lines such as "warning
  // text". The logger keeps spdlog's default level, so messages below info are not collected.
  LogCapture() : previous_(spdlog::default_logger()) {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(lines_);
    sink->set_pattern("%l %v");
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
  }
  // The sink writes into lines_ by reference. The old logger goes back here, in the destructor's
  // body, before the members are destroyed, so later messages do not reach a dead stream.
  ~LogCapture() { spdlog::set_default_logger(previous_); }
  std::string text() const { return lines_.str(); }

 private:
  std::shared_ptr<spdlog::logger> previous_;
  std::ostringstream lines_;
};

// Replies are compared as text, so spacing and the order of keys count too.
Reply ok(const Json& value) { return {Reply::Kind::json, value.dump()}; }
// The shape of an error from a session command: an object with code and message, in that order.
Reply failed(const char* code, const std::string& message) {
  return {Reply::Kind::command_error, Json{{"code", code}, {"message", message}}.dump()};
}

// A PNG whose header claims `width` x `height`; only its size can be read.
std::string png_header_claiming(std::uint32_t width, std::uint32_t height) {
  // Starts from a real 1x1 picture, so that everything but the claimed size is well formed.
  std::string file = testing::png_bytes(1, 1, {0, 0, 0, 255});
  for (int i = 0; i < 4; ++i) {
    // The header chunk has its width at byte 16 and its height at byte 20, both with the high byte
    // first. For 20000, which is 0x4E20, the four bytes are 00 00 4E 20.
    file[16 + i] = static_cast<char>((width >> (24 - 8 * i)) & 0xFF);
    file[20 + i] = static_cast<char>((height >> (24 - 8 * i)) & 0xFF);
  }
  // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from byte 12, and is stored
  // at byte 29. Left stale, it could get the file refused as damaged before its size is looked at.
  const uLong crc = ::crc32(0, reinterpret_cast<const Bytef*>(file.data() + 12), 17);
  for (int i = 0; i < 4; ++i) file[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
  return file;
}

// The stream is a temporary, so the file is closed and its bytes handed to the system when this
// returns. An existing file is replaced.
void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Edits the database as another program (or a user with a database tool) would.
void run_sql(const std::filesystem::path& file, const char* sql) {
  // Uses a connection of its own beside the one the program holds, and closes it before returning,
  // so the change is there for the next command.
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Sets up session storage in its own data folder for each test. Pictures and other user files go
// into a second folder, so that listings of the data folder show just what the program put there.
class SessionCommands : public FrontEndCalls {
 protected:
  SessionCommands() { session::setup(data.path(), states); }

  // Calls a command that is expected to succeed and returns its parsed answer. A body that cannot
  // be parsed gives null, so the caller's own checks fail too.
  Json answer(const std::string& command, const Json& args) {
    Reply reply = call(command, args.dump());
    EXPECT_EQ(reply.kind, Reply::Kind::json) << command << ": " << reply.body;
    auto parsed = lv_base::json::parse_strict(reply.body);
    return parsed ? *parsed : Json();
  }
  // Needs storage that opened; where setup failed, inner is null and this must not be called.
  session::Inner& inner() { return *states.get<session::SessionState>()->inner; }
  // A store made anew on the program's folder, so tests see what is on disk and not what the
  // running session remembers.
  recovery::RecoveryStore store() { return recovery::RecoveryStore(data / "recovery"); }

  // A picture open in the image store, by its docId.
  std::uint64_t open_picture(const std::string& name, std::uint32_t width, std::uint32_t height) {
    // Opens the picture through the command, as the front end does, so its docId is one that
    // recovery_save can look up.
    const auto path = files / name;
    write_file(path, testing::png_bytes(width, height, testing::gradient_rgba(width, height)));
    return answer("open_image", {{"path", path.string()}})["docId"].get<std::uint64_t>();
  }
  std::string begin() { return answer("recovery_begin", Json::object()).get<std::string>(); }
  // An item as the front end sends it, with three annotations. Without a doc_id or source the keys
  // are still sent, as null.
  Json item(const std::string& key, std::optional<std::uint64_t> doc_id, std::optional<std::string> source = {}) {
    return {{"key", key},
            {"sourcePath", source ? Json(*source) : Json(nullptr)},
            {"fileName", key + ".png"},
            {"annotations", Json::array({{{"kind", "rect"}}, {{"kind", "arrow"}}, {{"kind", "text"}}})},
            {"crop", nullptr},
            {"imageDocId", doc_id ? Json(*doc_id) : Json(nullptr)}};
  }
  // A session as an ended process of pid 0 would have left it, holding a picture when `picture` is set.
  void leave_orphan(const std::string& id, std::vector<recovery::ManifestItem> items, std::uint64_t updated = 10) {
    // Writes just the manifest: no lock is held and no database row is made. Tests that count rows
    // or locks rely on this.
    recovery::Manifest m{recovery::manifest_version, id, 0, "main", 1, updated, std::move(items)};
    ASSERT_TRUE(store().save_manifest(m));
  }

  ScratchDir data;
  ScratchDir files;
};

// A stored null and a key never set read the same. Leaving out "value" is refused instead of being
// taken as null, so a faulty call cannot wipe a preference.
TEST_F(SessionCommands, PreferencesRoundTripNullIncluded) {
  EXPECT_EQ(call("pref_get", R"({"key":"theme"})"), ok(nullptr));
  const Json values[] = {Json::parse(R"({"a":[1,true,"x"],"b":{"c":null}})"), Json(3), Json(false), Json("t")};
  for (const Json& value : values) {
    EXPECT_EQ(call("pref_set", Json{{"key", "theme"}, {"value", value}}.dump()), ok(nullptr));
    EXPECT_EQ(call("pref_get", R"({"key":"theme"})"), ok(value));
  }
  EXPECT_EQ(call("pref_set", R"({"key":"theme","value":null})"), ok(nullptr));
  EXPECT_EQ(call("pref_get", R"({"key":"theme"})"), ok(nullptr));
  EXPECT_EQ(call("pref_set", R"({"key":"theme"})"),
            (Reply{Reply::Kind::refusal,
                   "invalid args `value` for command `pref_set`: command pref_set missing required key value"}));
}

TEST_F(SessionCommands, StoredPreferenceThatIsNotJsonIsInvalidForCommandsAndNothingForNativeCode) {
  // Stored by the native function and later read by the command: both work on the same row.
  session::set_pref_value(ui, "capture.shortcuts", Json::array({1, 2}));
  EXPECT_EQ(session::pref_value(ui, "capture.shortcuts"), Json::array({1, 2}));
  EXPECT_EQ(session::pref_value(ui, "never"), std::nullopt);
  // There is no WHERE, as the table holds one row here. The text repeats a key, which many JSON
  // parsers accept but the one behind preferences does not.
  run_sql(data / "workspace.db", "UPDATE preferences SET value = '{\"a\":1,\"a\":2}'");
  const std::string why = R"(preference "capture.shortcuts" is not valid JSON: duplicate field `a`)";
  EXPECT_EQ(call("pref_get", R"({"key":"capture.shortcuts"})"), failed("invalid", why));
  {
    LogCapture log;
    // Native callers get nothing and a warning in the log, while the command above passes the
    // reason on to the front end. The log line adds "invalid data: ", which the command's message
    // lacks.
    EXPECT_EQ(session::pref_value(ui, "capture.shortcuts"), std::nullopt);
    EXPECT_EQ(log.text(), "warning cannot read preference capture.shortcuts: invalid data: " + why + "\n");
  }
  // Writing does not depend on the old value being readable, so a broken preference is repaired by
  // setting it again.
  EXPECT_EQ(call("pref_set", R"({"key":"capture.shortcuts","value":{"x":1}})"), ok(nullptr));
  EXPECT_EQ(call("pref_get", R"({"key":"capture.shortcuts"})"), ok(Json{{"x", 1}}));
}

TEST_F(SessionCommands, RecentFilesAreListedNewestFirstWithWhatTheFileSystemSays) {
  std::filesystem::create_directories(files / "folder");
  write_file(files / "here.png", "x");
  const std::string here = (files / "here.png").string(), gone = (files / "gone.png").string(),
                    folder = (files / "folder").string();
  // This file does not exist: adding takes the path as given, and existence is looked up when the
  // list is made.
  EXPECT_EQ(call("recent_add", Json{{"path", gone}, {"fileType", "png"}, {"width", 4}, {"height", 3}}.dump()),
            ok(nullptr));
  EXPECT_EQ(call("recent_add", Json{{"path", folder}}.dump()), ok(nullptr));
  // The root has no last part to serve as a name, so its fileName must come out as the path
  // itself.
  EXPECT_EQ(call("recent_add", Json{{"path", "/"}}.dump()), ok(nullptr));
  EXPECT_EQ(call("recent_add", Json{{"path", here}}.dump()), ok(nullptr));
  EXPECT_EQ(call("recent_add", Json{{"path", gone}}.dump()), ok(nullptr));  // back to the top, size kept
  // Each of the five adds announces a change, the repeated one included.
  EXPECT_EQ(ui.emitted().size(), 5u);
  EXPECT_EQ(ui.emitted().back(), (std::pair<std::string, std::string>{"recents-changed", "null"}));

  Json listed = answer("recent_list", Json::object());
  // Five adds of four different paths: the repeated one moved its row instead of making a second.
  // Newest first that gives gone, here, the root and the folder.
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0]["path"], gone);
  EXPECT_EQ(listed[0]["fileName"], "gone.png");
  EXPECT_EQ(listed[0]["fileType"], "png");
  EXPECT_EQ(listed[0]["width"], 4);
  EXPECT_EQ(listed[0]["height"], 3);
  EXPECT_EQ(listed[0]["exists"], false);
  EXPECT_EQ(listed[1]["path"], here);
  EXPECT_EQ(listed[1]["exists"], true);
  // Size and type were not given for this one, and the answer says null instead of guessing from
  // the name.
  EXPECT_EQ(listed[1]["fileType"], nullptr);
  EXPECT_EQ(listed[2]["fileName"], "/");
  EXPECT_EQ(listed[3]["exists"], true);  // a folder
  // Collects the keys in the order of the answer, so the check covers the order as well as the
  // names.
  std::vector<std::string> keys;
  for (const auto& [key, value] : listed[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "fileName", "lastOpenedMs", "fileType", "width", "height",
                                            "exists"}));
  // The two adds ran back to back without a pause, yet the later one must have the strictly
  // greater time.
  EXPECT_GT(listed[0]["lastOpenedMs"].get<std::uint64_t>(), listed[1]["lastOpenedMs"].get<std::uint64_t>());
  // A limit of 0 means none, unlike a missing or null limit.
  EXPECT_EQ(answer("recent_list", {{"limit", 0}}), Json::array());

  EXPECT_EQ(call("recent_clear", "{}"), ok(nullptr));
  EXPECT_EQ(answer("recent_list", {{"limit", nullptr}}), Json::array());
  // Clearing announces one change more: 5 + 1.
  EXPECT_EQ(ui.emitted().size(), 6u);
}

TEST_F(SessionCommands, PdfPagePicturesAreNeverRecentFiles) {
  // Answered like any other add, so the front end needs no special case, but nothing is announced.
  EXPECT_EQ(call("recent_add", R"({"path":"/tmp/Lorvane-pdf/page-1.png"})"), ok(nullptr));
  EXPECT_TRUE(ui.emitted().empty());
  // The folder has to match by its whole name; one that merely contains it is stored like any
  // other.
  EXPECT_EQ(call("recent_add", R"({"path":"/tmp/xLorvane-pdfx/page-1.png"})"), ok(nullptr));
  // Rows stored by other means are hidden after the limit is applied.
  auto other = lv_db::Db::open(data / "workspace.db");
  ASSERT_TRUE(other);
  // Six rows are stored now, and the five newest are the ones added here. Two of them are PDF
  // pages, which leaves three. Were the limit applied after hiding, the row added before the loop
  // would appear as a fourth.
  for (int i = 0; i < 5; ++i) {
    const bool pdf = i == 1 || i == 3;
    ASSERT_TRUE(other->recent_add({(pdf ? "/t/Lorvane-pdf/p" : "/t/p") + std::to_string(i), {}, {}, {}}));
  }
  Json listed = answer("recent_list", {{"limit", 5}});
  std::vector<std::string> paths;
  for (const auto& file : listed) paths.push_back(file["path"]);
  EXPECT_EQ(paths, (std::vector<std::string>{"/t/p4", "/t/p2", "/t/p0"}));
}

TEST_F(SessionCommands, OpenRecentShowsTheTenNewestLessThePdfPages) {
  // Asks again at each call, so the second check sees the rows added in between.
  const auto shown = [&] { return session::menu_recents(*states.get<session::SessionState>()); };
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(inner().db.recent_add({"/p/" + std::to_string(i), {}, {}, {}}));
  std::vector<std::string> newest_ten;
  // Of the rows 0 to 11 the ten newest are 11 down to 2.
  for (int i = 11; i >= 2; --i) newest_ten.push_back("/p/" + std::to_string(i));
  EXPECT_EQ(shown(), newest_ten);
  // PDF pages among the ten newest leave gaps: older files do not move up to fill them.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(inner().db.recent_add({"/t/Lorvane-pdf/" + std::to_string(i), {}, {}, {}}));
  }
  // Three PDF pages now take three of the ten places, so the entries 11 down to 5 remain. Rows 4,
  // 3 and 2 have dropped out.
  newest_ten.resize(7);
  EXPECT_EQ(shown(), newest_ten);
}

TEST_F(SessionCommands, WithoutStorageEachCommandAnswersItsFallback) {
  write_file(files / "not-a-folder", "x");
  ManagedStates without;
  {
    LogCapture log;
    // A folder cannot be made below a regular file, so setup fails here whatever rights the test
    // runs with.
    session::setup(files / "not-a-folder" / "data", without);
    EXPECT_TRUE(log.text().starts_with("warning session storage unavailable: cannot create ")) << log.text();
  }
  // The state is registered even when storage fails, with a null inner. Commands can then tell
  // missing storage from a missing state.
  ASSERT_NE(without.get<session::SessionState>(), nullptr);
  EXPECT_EQ(without.get<session::SessionState>()->inner, nullptr);

  // The fixture already set up working storage. Its states are emptied and the image state is put
  // back before setup runs again, this time with an error where the data folder should be.
  ui.managed = ManagedStates{};
  states.manage(state);
  session::setup(std::unexpected(std::string("no home")), states);
  const Reply unavailable = failed("unavailable", "session storage is unavailable");
  // Without storage, reading a preference or a list gives an empty answer. Writing, beginning and
  // restoring fail with "unavailable". Discarding succeeds, as there is nothing to discard.
  EXPECT_EQ(call("pref_get", R"({"key":"k"})"), ok(nullptr));
  EXPECT_EQ(call("pref_set", R"({"key":"k","value":1})"), unavailable);
  EXPECT_EQ(call("recent_add", R"({"path":"/a"})"), unavailable);
  EXPECT_EQ(call("recent_clear", "{}"), unavailable);
  EXPECT_EQ(call("recent_list", "{}"), ok(Json::array()));
  EXPECT_EQ(call("recovery_begin", "{}"), unavailable);
  // The id names process 1, yet the answer is "unavailable": storage is looked at before the id.
  EXPECT_EQ(call("recovery_save", R"({"sessionId":"1-m-2","items":[]})"), unavailable);
  EXPECT_EQ(call("recovery_restore", R"({"sessionId":"x"})"), unavailable);
  EXPECT_EQ(call("recovery_list", "{}"), ok(Json::array()));
  EXPECT_EQ(call("recovery_discard", R"({"sessionId":"x"})"), ok(nullptr));
  EXPECT_EQ(session::pref_value(ui, "k"), std::nullopt);
  // Starts after the read above, so that whatever the read logs stays out. Of the two calls that
  // follow, the failed save warns and the discard stays silent.
  LogCapture log;
  session::set_pref_value(ui, "capture.shortcuts", Json(1));
  session::discard_own_recovery(ui);
  EXPECT_EQ(log.text(), "warning cannot save preference capture.shortcuts: session storage is unavailable\n");
}

TEST_F(SessionCommands, RecoveryBeginNamesTheProcessTheWindowAndTheTime) {
  const std::string id = begin();
  const std::string prefix = std::to_string(::getpid()) + "-main-";
  ASSERT_TRUE(id.starts_with(prefix)) << id;
  // What follows the window name is digits to the end, as recovery_save reads the last part as a
  // number.
  EXPECT_TRUE(std::all_of(id.begin() + prefix.size(), id.end(), ::isdigit)) << id;
  // The space and é each become one underscore, so é counts as one character and not as two bytes.
  // The dash is kept, so a window part can itself contain dashes.
  const std::string made = session::make_session_id("my window é-1", 5);
  EXPECT_EQ(made, std::to_string(::getpid()) + "-my_window__-1-5");
}

TEST_F(SessionCommands, OnlySessionsOfThisProcessAreSaved) {
  const std::string pid = std::to_string(::getpid());
  // In turn: another process, no number, no separators, no time, an empty time, a time that is not
  // a number, a pid ten times too large, and a time one above the largest 64-bit value.
  const std::string refused[] = {"1-main-5", "x-main-5", pid + "main5", pid + "-main", pid + "-main-",
                                 pid + "-main-x", "+" + pid + "0-main-5", pid + "-main-18446744073709551616"};
  for (const std::string& id : refused) {
    EXPECT_EQ(call("recovery_save", Json{{"sessionId", id}, {"items", Json::array({item("a", {})})}}.dump()),
              failed("invalid", "not a session of this process"))
        << id;
  }
  // Read as this process's, then refused as a folder name.
  EXPECT_EQ(call("recovery_save", Json{{"sessionId", "+" + pid + "-a-b-+7"}, {"items", Json::array()}}.dump()),
            failed("invalid", "invalid session id \"+" + pid + "-a-b-+7\""));
  // The pid ends at the first dash and the time starts after the last one, so the window here is
  // "a-b".
  EXPECT_EQ(call("recovery_save", Json{{"sessionId", pid + "-a-b-7"}, {"items", Json::array()}}.dump()),
            ok(nullptr));
  // The id becomes a folder name, and a slash in it would lead to another place than one folder
  // below "recovery".
  EXPECT_EQ(call("recovery_save", Json{{"sessionId", pid + "-a/b-7"}, {"items", Json::array()}}.dump()),
            failed("invalid", "invalid session id \"" + pid + "-a/b-7\""));
}

TEST_F(SessionCommands, SavingStoresEachPictureOnceAndKeepsTheCreationTime) {
  // The open picture has to exist before the save, which finds its pixels by this number.
  const std::uint64_t doc = open_picture("a.png", 6, 4);
  const std::string id = begin();
  const Json items = Json::array({item("edited", doc, "/src/a.png"), item("plain", {})});
  EXPECT_EQ(call("recovery_save", Json{{"sessionId", id}, {"items", items}}.dump()), ok(nullptr));
  const auto folder = data / "recovery" / id;
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  // One picture file named after the docId, the manifest and the lock. No temporary file may be
  // left behind, and the item without a picture adds none.
  EXPECT_EQ(names, (std::set<std::string>{"img-" + std::to_string(doc) + ".png", "manifest.json", "owner.lock"}));
  auto first = store().load_manifest(id);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->window, "main");
  EXPECT_EQ(first->pid, static_cast<std::uint32_t>(::getpid()));
  ASSERT_EQ(first->items.size(), 2u);
  EXPECT_EQ(first->items[1].image_file, std::nullopt);
  auto rows = inner().db.recovery_list();
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  // The row has room for one source path; it comes from the first item here, the second having
  // none.
  EXPECT_EQ((*rows)[0].source_path, "/src/a.png");
  EXPECT_EQ((*rows)[0].recovery_path, folder.string());

  // The picture is closed now: a second save must not need it.
  EXPECT_EQ(call("close_image", Json{{"docId", doc}}.dump()), ok(nullptr));
  // Times are kept in milliseconds. Without a pause both saves could fall into the same one, and
  // the check for a later updated_ms would fail now and then.
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  EXPECT_EQ(call("recovery_save", Json{{"sessionId", id}, {"items", items}}.dump()), ok(nullptr));
  auto second = store().load_manifest(id);
  ASSERT_TRUE(second);
  // Both items are kept although the picture is closed: the file written by the first save is used
  // again.
  EXPECT_EQ(second->items.size(), 2u);
  EXPECT_EQ(second->created_ms, first->created_ms);
  EXPECT_GT(second->updated_ms, first->updated_ms);
  // This process's own sessions are never offered for recovery, and it owns them.
  EXPECT_EQ(answer("recovery_list", Json::object()), Json::array());
  // The lock refuses a second holder even inside the process that has it.
  EXPECT_FALSE(store().acquire_owner_lock(id));
}

// One bad picture must not cost the user the rest of the session.
TEST_F(SessionCommands, APictureThatCannotBeHadIsSkippedAndALoneOneDropsTheSession) {
  const std::string id = begin();
  const std::uint64_t doc = open_picture("a.png", 2, 2);
  LogCapture log;
  EXPECT_EQ(call("recovery_save",
                 Json{{"sessionId", id}, {"items", Json::array({item("gone", 999), item("kept", doc)})}}.dump()),
            ok(nullptr));
  // The picture's docId was never handed out. The warning names the item by its key, so the log
  // tells which one is lost.
  EXPECT_EQ(log.text(), "warning recovery: skipping \"gone\": io error: image is not open\n");
  ASSERT_EQ(store().load_manifest(id)->items.size(), 1u);
  // The same session again, now with nothing that can be saved. Its folder, its database row and
  // its lock must all go, or an empty session would be offered after a crash.
  EXPECT_EQ(call("recovery_save", Json{{"sessionId", id}, {"items", Json::array({item("gone", 999)})}}.dump()),
            ok(nullptr));
  EXPECT_FALSE(std::filesystem::exists(data / "recovery" / id));
  EXPECT_TRUE(inner().db.recovery_list()->empty());
  EXPECT_TRUE(inner().owner_locks.empty());
  // Saving nothing in a session that was never saved is no error.
  EXPECT_EQ(call("recovery_save", Json{{"sessionId", begin()}, {"items", Json::array()}}.dump()), ok(nullptr));
}

TEST_F(SessionCommands, ItemsAreObjectsOrArraysOfExactlyEightValues) {
  const std::string id = begin();
  // By position: key, sourcePath, fileName, annotations, crop, imageDocId, then the source's
  // modification time and size. The last two come back below as 5 and 6.
  const Json as_array = Json::array({"k", nullptr, "k.png", Json::array({1, 2}), nullptr, nullptr, 5, 6});
  EXPECT_EQ(call("recovery_save", Json{{"sessionId", id}, {"items", Json::array({as_array})}}.dump()),
            ok(nullptr));
  const auto saved = store().load_manifest(id)->items.at(0);
  EXPECT_EQ(saved.key, "k");
  EXPECT_EQ(saved.annotations, Json::array({1, 2}));
  EXPECT_EQ(saved.source_modified_ms, 5u);
  EXPECT_EQ(saved.source_size, 6u);
  // The second case leaves out sourcePath as well as crop, and just crop is complained about. A
  // crop may be null, but its key has to be there. In the third case a crop of 1 passes, and the
  // negative docId is what fails.
  const std::pair<Json, std::string> refused[] = {
      {Json::array({"k", nullptr, "k.png", nullptr, nullptr, nullptr, 5}),
       "invalid length 7, expected struct RecoveryItem with 8 elements"},
      {Json{{"key", "k"}, {"fileName", "f"}, {"annotations", nullptr}}, "missing field `crop`"},
      {Json{{"key", "k"}, {"fileName", "f"}, {"annotations", 1}, {"crop", 1}, {"imageDocId", -1}},
       "invalid value: integer `-1`, expected u64"},
  };
  for (const auto& [bad, why] : refused) {
    EXPECT_EQ(call("recovery_save", Json{{"sessionId", id}, {"items", Json::array({bad})}}.dump()),
              (Reply{Reply::Kind::refusal, "invalid args `items` for command `recovery_save`: " + why}));
  }
}

// The orphans are made without database rows, so the list has to come from the folders.
TEST_F(SessionCommands, OrphansAreListedAndRestoredIntoTheImageStore) {
  write_file(files / "source.png", "12345");
  struct stat info {};
  ASSERT_EQ(::stat((files / "source.png").c_str(), &info), 0);
  // Milliseconds with the rest cut off, in the same unit as the recorded time. Rounding
  // differently would make an untouched file look changed.
  const std::uint64_t modified = std::uint64_t(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
  const std::string source = (files / "source.png").string();
  ASSERT_TRUE(store().write_image("orphan", 7, 3, 2, testing::gradient_rgba(3, 2)));
  using Item = recovery::ManifestItem;
  // The source is 5 bytes long. "same" records its true time and size, "resized" a size of 4, and
  // "touched" a time 1 ms too early. "gone" points to no file, and "new" has no source at all.
  leave_orphan("orphan", {Item{"same", source, "a.png", Json::array({1, 2, 3}), nullptr, 7, modified, 5, "img-7.png"},
                          Item{"resized", source, "b.png", Json::object(), nullptr, {}, {}, 4, {}},
                          Item{"gone", "/nowhere/x.png", "c.png", nullptr, nullptr, {}, {}, {}, {}},
                          Item{"new", {}, "d.png", nullptr, Json{{"x", 1}}, {}, {}, {}, {}},
                          Item{"touched", source, "e.png", nullptr, nullptr, {}, modified - 1, 5, {}}},
               20);
  // Its update time of 5 is before the 20 of the other session, so it has to come second.
  leave_orphan("older", {}, 5);

  Json listed = answer("recovery_list", Json::object());
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["id"], "orphan");
  EXPECT_EQ(listed[1]["id"], "older");
  EXPECT_EQ(listed[0]["items"][0], Json::parse(R"({"key":"same","sourcePath":")" + source +
                                               R"(","fileName":"a.png","annotationCount":3,"edited":true,)"
                                               R"("sourceMissing":false,"sourceChanged":false})"));
  // Annotations that are not an array count as none.
  EXPECT_EQ(listed[0]["items"][1]["annotationCount"], 0);
  EXPECT_EQ(listed[0]["items"][1]["sourceChanged"], true);
  EXPECT_EQ(listed[0]["items"][2]["sourceMissing"], true);
  // An item that never had a source is neither missing nor changed.
  EXPECT_EQ(listed[0]["items"][3]["sourceMissing"], false);
  EXPECT_EQ(listed[0]["items"][3]["sourceChanged"], false);
  EXPECT_EQ(listed[0]["items"][4]["sourceChanged"], true);

  Json restored = answer("recovery_restore", {{"sessionId", "orphan"}});
  ASSERT_EQ(restored.size(), 5u);
  // The restored picture gets a new number from the image store, so it is taken from the answer;
  // the 7 in the manifest just names the file.
  const std::uint64_t doc = restored[0]["image"]["docId"];
  auto pixels = state->store.full_image(doc);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->rgba, testing::gradient_rgba(3, 2));
  EXPECT_EQ(restored[0]["sourceChanged"], false);
  // An item without a picture file is still restored, with a null image. Compare the next test,
  // where a file is named but cannot be used and the item is skipped.
  EXPECT_EQ(restored[1]["image"], nullptr);
  EXPECT_EQ(restored[1]["sourceChanged"], true);
  // The source of this one is gone altogether. A restored item reports that as changed.
  EXPECT_EQ(restored[2]["sourceChanged"], true);
  EXPECT_EQ(restored[3]["crop"], Json({{"x", 1}}));
  // Restoring again makes new pictures; the session stays until discarded.
  EXPECT_NE(answer("recovery_restore", {{"sessionId", "orphan"}})[0]["image"]["docId"], doc);
  EXPECT_EQ(call("recovery_discard", R"({"sessionId":"orphan"})"), ok(nullptr));
  EXPECT_EQ(answer("recovery_list", Json::object()).size(), 1u);
  // Discarding a session that is not there succeeds, so a repeated request does no harm; restoring
  // one has nothing to give and fails.
  EXPECT_EQ(call("recovery_discard", R"({"sessionId":"never-there"})"), ok(nullptr));
  EXPECT_EQ(call("recovery_restore", R"({"sessionId":"never-there"})"),
            failed("not_found", "recovery session not found"));
}

TEST_F(SessionCommands, RestoreSkipsPicturesTooLargeOrUnreadableAndKeepsTheRest) {
  ASSERT_TRUE(store().ensure_session_dir("broken"));
  const auto folder = data / "recovery" / "broken";
  // The claimed size is 400 million pixels, 1.6 GB at four bytes each. The item has to be refused
  // from the header, before memory is taken for it.
  write_file(folder / "img-1.png", png_header_claiming(20'000, 20'000));
  write_file(folder / "img-2.png", "not a picture");
  // A pipe with the name of a picture: a plain open for reading would wait for a writer that never
  // comes and hang the restore.
  ASSERT_EQ(::mkfifo((folder / "img-3.png").c_str(), 0600), 0);
  ASSERT_TRUE(store().write_image("broken", 4, 1, 1, {1, 2, 3, 4}));
  using Item = recovery::ManifestItem;
  // One item for each way to fail, with the good one next to last, so the restore has to carry on
  // after failures and before another.
  leave_orphan("broken", {Item{"huge", {}, "h", nullptr, nullptr, 1, {}, {}, "img-1.png"},
                          Item{"junk", {}, "j", nullptr, nullptr, 2, {}, {}, "img-2.png"},
                          Item{"pipe", {}, "p", nullptr, nullptr, 3, {}, {}, "img-3.png"},
                          Item{"good", {}, "g", nullptr, nullptr, 4, {}, {}, "img-4.png"},
                          Item{"missing", {}, "m", nullptr, nullptr, 5, {}, {}, "img-5.png"}});
  LogCapture log;
  Json restored = answer("recovery_restore", {{"sessionId", "broken"}});
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored[0]["key"], "good");
  EXPECT_EQ(restored[0]["image"]["width"], 1);
  const std::string text = log.text();
  EXPECT_NE(text.find("warning recovery: skipping \"huge\": image of 20000x20000 exceeds the pixel limit\n"),
            std::string::npos) << text;
  // Just the beginning of each reason is compared, as what follows can differ with the picture
  // decoder and the system.
  for (const char* key : {"\"junk\": img-2.png: ", "\"pipe\": not a regular file", "\"missing\": No such file"}) {
    EXPECT_NE(text.find(std::string("warning recovery: skipping ") + key), std::string::npos) << key << "\n" << text;
  }
  // Restoring deletes nothing, not even files it cannot read, so they can still be rescued by
  // hand.
  EXPECT_TRUE(std::filesystem::exists(folder / "img-2.png"));
}

TEST_F(SessionCommands, QuitDiscardsThisProcessSessionsOnly) {
  const std::uint64_t doc = open_picture("a.png", 2, 2);
  // Three windows of this process. make_session_id puts in the same pid as recovery_begin, so the
  // made-up ids pass the check when saving.
  const std::string mine[] = {begin(), session::make_session_id("other", 1),
                              session::make_session_id("edited", 2)};
  for (const std::string& id : mine) {
    EXPECT_EQ(call("recovery_save", Json{{"sessionId", id}, {"items", Json::array({item("a", doc)})}}.dump()),
              ok(nullptr));
  }
  // Pid 0 is not this process, so quitting must leave this session for the next start.
  leave_orphan("theirs", {});
  // A session whose manifest no longer reads is not found as ours, but its lock still goes.
  write_file(data / "recovery" / mine[2] / "manifest.json", "{ hand edited");
  // One lock for each saved session; the one of "theirs" is not held here.
  EXPECT_EQ(inner().owner_locks.size(), 3u);
  session::discard_own_recovery(ui);
  EXPECT_TRUE(inner().owner_locks.empty());
  // Taking the lock succeeds, so it was really released and not just forgotten by the list.
  EXPECT_TRUE(store().acquire_owner_lock(mine[2]));
  EXPECT_FALSE(std::filesystem::exists(data / "recovery" / mine[0]));
  EXPECT_FALSE(std::filesystem::exists(data / "recovery" / mine[1]));
  EXPECT_TRUE(std::filesystem::exists(data / "recovery" / "theirs"));
  // "theirs" never had a row, and the two discarded sessions lost theirs. What remains is the row
  // of the session whose manifest cannot be read.
  ASSERT_EQ(inner().db.recovery_list()->size(), 1u);
  EXPECT_EQ(inner().db.recovery_list()->front().id, mine[2]);
}

TEST(SessionSetup, DatabasesThatCannotBeOpenedLeaveTheProgramWithoutStorageAndAreKept) {
  ScratchDir data;
  { ASSERT_TRUE(lv_db::Db::open(data / "workspace.db")); }
  // Marks the file as coming from a newer program. It is sound, so it must be neither replaced nor
  // moved aside, unlike the damaged one in the next test.
  run_sql(data / "workspace.db", "PRAGMA user_version = 7");
  const auto size_before = std::filesystem::file_size(data / "workspace.db");
  ManagedStates states;
  LogCapture log;
  session::setup(data.path(), states);
  EXPECT_EQ(log.text(), "warning session storage unavailable: invalid data: database schema v7 is newer than "
                        "this app (v1)\n");
  EXPECT_EQ(states.get<session::SessionState>()->inner, nullptr);
  // The unchanged size is the sign that the file was left alone.
  EXPECT_EQ(std::filesystem::file_size(data / "workspace.db"), size_before);
}

TEST(SessionSetup, ADamagedDatabaseIsKeptAsideAndReportedOnceAndStorageWorks) {
  ScratchDir data;
  // 1000 bytes that do not begin like an SQLite file, so opening fails with "file is not a
  // database".
  const std::string junk(1000, 'j');
  write_file(data / "workspace.db", junk);
  {
    ManagedStates states;
    LogCapture log;
    session::setup(data.path(), states);
    auto inner = states.get<session::SessionState>()->inner;
    ASSERT_NE(inner, nullptr);
    // Proves that the new database can be written, and leaves a row for the second run to find.
    EXPECT_TRUE(inner->db.recent_add({"/a.png", {}, {}, {}}));
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
      const std::string name = entry.path().filename().string();
      // The end of the name is not fixed, so the file is found by its beginning.
      if (name.starts_with("workspace.db.corrupt-")) aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream kept(aside.front(), std::ios::binary);
    // The user's data is kept byte for byte, even though the program cannot read it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), junk);
    const std::string report =
        "warning workspace database was damaged (database error: file is not a database); it was kept as " +
        aside.front().string() + " and a new one was started\n";
    EXPECT_EQ(log.text(), report);
  }
  // The first run's states and database are gone with the block above, so this is like a new
  // start. It has to find the new database sound and its one row still there, without a second
  // warning.
  ManagedStates next_run;
  LogCapture log;
  session::setup(data.path(), next_run);
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(next_run.get<session::SessionState>()->inner->db.recent_list(10)->size(), 1u);
}

TEST(SessionSetup, StaleSessionsAndOrphanRowsGoAtStart) {
  ScratchDir data;
  recovery::RecoveryStore store(data / "recovery");
  // A day in milliseconds. The two ages below lie on either side of the limit, so the test holds
  // for a limit between 29 and 31 days.
  const std::uint64_t now = recovery::now_ms(), day = 86'400'000;
  auto save = [&](const std::string& id, std::uint64_t updated) {
    ASSERT_TRUE(store.save_manifest({recovery::manifest_version, id, 0, "w", 1, updated, {}}));
  };
  save("old", now - 31 * day);
  save("recent", now - 29 * day);
  // The manifest cannot be read, so the age of this session is unknown. Its row has to stay.
  std::filesystem::create_directories(data / "recovery" / "unreadable");
  write_file(data / "recovery" / "unreadable" / "manifest.json", "{ nonsense");
  {
    auto db = lv_db::Db::open(data / "workspace.db");
    ASSERT_TRUE(db);
    // Each session gets a row, and "deleted-by-hand" gets one without a folder. The connection
    // closes at the end of the block, before setup opens the file.
    for (const char* id : {"old", "recent", "unreadable", "deleted-by-hand"}) {
      ASSERT_TRUE(db->recovery_upsert({id, {}, (data / "recovery" / id).string(), 1, 1}));
    }
  }
  ManagedStates states;
  session::setup(data.path(), states);
  auto rows = states.get<session::SessionState>()->inner->db.recovery_list();
  ASSERT_TRUE(rows);
  std::vector<std::string> ids;
  for (const auto& row : *rows) ids.push_back(row.id);
  // The order of the rows is not what this test is about.
  std::sort(ids.begin(), ids.end());
  // "old" went for its age and "deleted-by-hand" because its folder is missing.
  EXPECT_EQ(ids, (std::vector<std::string>{"recent", "unreadable"}));
  EXPECT_FALSE(std::filesystem::exists(data / "recovery" / "old"));
  EXPECT_TRUE(std::filesystem::exists(data / "recovery" / "recent"));
}

// A missing file gets its own code, so the front end can tell it from other input and output
// errors. Database errors share the code io but keep a prefix in the message.
TEST(SessionErrors, DbErrorsBecomeCommandErrors) {
  const std::pair<lv_db::DbError, CmdError> cases[] = {
      {lv_db::DbError::database("disk I/O error"), {ErrorCode::io, "database error: disk I/O error"}},
      {lv_db::DbError::io(lv_base::IoError::from_errno(ENOENT)),
       {ErrorCode::not_found, "No such file or directory"}},
      {lv_db::DbError::io(lv_base::IoError::from_errno(EACCES)), {ErrorCode::io, "Permission denied"}},
      {lv_db::DbError::invalid("bad"), {ErrorCode::invalid, "bad"}},
  };
  for (const auto& [error, expected] : cases) EXPECT_EQ(session::db_err(error), expected) << error.text();
}

}  // namespace
}  // namespace lv_app_lib
