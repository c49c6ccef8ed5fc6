// update_supported, update_check and update_install against a local HTTPS server with a throwaway
// certificate authority, installing into a folder of the test (never the test program's own).

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "front_end_calls.hpp"
#include "local_https_server.hpp"
#include "log_folder_fixture.hpp"
#include "test_files.hpp"
#include "update_fixtures.hpp"
#include "support/capped_file.hpp"
#include "support/log_sink.hpp"
#include "support/logging.hpp"
#include "support/restart.hpp"
#include "support/updater.hpp"

namespace lv_app_lib {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

const fs::path& fixtures = testing::update_fixtures;
using testing::base64_of;
using testing::read_file;
constexpr const char* release_path = "/download/latest.json";

using testing::failure;

// Replies are compared as text, so the order of the keys counts; ordered_json keeps the order in
// which they are written.
Reply answer(const Json& value) { return {Reply::Kind::json, value.dump()}; }

class UpdateCommands : public testing::FrontEndCalls {
 protected:
  // Sets up a log file of its own and a small installation that holds just the program file with
  // the text "old". A restart request is process-wide, so one left by an earlier test is taken
  // away before the test starts.
  UpdateCommands() {
    install_logging(std::make_shared<support::LogSink>(
                        std::make_unique<support::CappedFile>(log.dir.fd, support::log_file_name), -1),
                    support::program_filter());
    fs::create_directories(dir / "apps/Lorvane");
    std::ofstream(dir / "apps/Lorvane/lorvane") << "old";
    states.manage(updater);
    (void)support::take_restart_request();
  }
  ~UpdateCommands() override {
    // The default logger outlives the fixture, so the earlier one has to come back before another
    // test logs.
    spdlog::set_default_logger(previous_logger_);
    (void)support::take_restart_request();
  }

  // Serves a release description naming `version`, the package at /package and `signature`.
  void serve_release(const std::string& version, const std::string& signature_file = "lorvane-0.2.0.tar.gz.minisig",
                     const std::string& package_file = "lorvane-0.2.0.tar.gz") {
    // The package signature travels inside the description as base64 of the whole signature file.
    // The description is written anew on each call, and its stream closes before the route is set.
    const Json release{{"version", version},
                       {"notes", "Faster."},
                       {"platforms",
                        {{"linux-x86_64", {{"url", server.url("/package")},
                                           {"signature", base64_of(read_file(fixtures / signature_file))}}}}}};
    std::ofstream(dir / "release.json") << release.dump();
    server.route(release_path, {{"status", 200}, {"body", (dir / "release.json").string()}});
    // Joining a path with an absolute one yields the absolute one. So a test can pass either the
    // name of a fixture or the full path of a file it made in its scratch folder.
    server.route("/package", {{"status", 200}, {"body", (fixtures / package_file).string()}});
  }

  // The installation as the test made it, and nothing else beside it.
  void expect_untouched() {
    EXPECT_EQ(read_file(dir / "apps/Lorvane/lorvane"), "old");
    // The one entry is the Lorvane folder itself; an unpacked or half-moved copy beside it would
    // make the count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "apps"), fs::directory_iterator()), 1);
    // Taking the request also clears it, so the function can be called several times in one test.
    EXPECT_EQ(support::take_restart_request(), std::nullopt);
    EXPECT_EQ(ui.exit_status(), std::nullopt);
  }

  std::string logged() { return read_file(log / support::log_file_name); }

  // Gives the events since the start of the test, not just those of the latest install, and fails
  // on an event with another name.
  std::vector<Json> progress_events() {
    std::vector<Json> events;
    for (const auto& [name, payload] : ui.emitted()) {
      EXPECT_EQ(name, "update-progress");
      events.push_back(Json::parse(payload));
    }
    return events;
  }

  testing::ScratchDir dir;
  testing::ScratchDir server_dir;
  testing::LocalHttpsServer server{server_dir.path()};
  testing::TestLogDir log;
  // This initialiser runs before the constructor's body installs the test's logger, so it holds
  // the earlier one.
  std::shared_ptr<spdlog::logger> previous_logger_ = spdlog::default_logger();
  // Needs server and dir, which therefore have to be declared above it. The version 0.1.3 is fixed
  // here and does not change with an install, so the same 0.2.0 release can be offered again
  // within one test.
  std::shared_ptr<support::Updater> updater = std::make_shared<support::Updater>(
      support::UpdaterSetup{{server.url(release_path)}, base64_of(read_file(fixtures / "key.pub")), "0.1.3",
                            {0, server.ca_file()}},
      support::Installation{dir / "apps/Lorvane", "lorvane"});
  const Json found_020{{"version", "0.2.0"}, {"currentVersion", "0.1.3"}, {"notes", "Faster."}};
};

TEST_F(UpdateCommands, ChecksDownloadsVerifiesInstallsAndRestarts) {
  EXPECT_EQ(call("update_supported", "{}"), answer(true));
  // The leading v is accepted in the description but does not appear in the answer.
  serve_release("v0.2.0");
  EXPECT_EQ(call("update_check", "{}"), answer(found_020));
  EXPECT_EQ(call("update_install", "{}"), answer(nullptr));

  EXPECT_EQ(read_file(dir / "apps/Lorvane/lorvane"), "#!/bin/sh\necho \"Lorvane 0.2.0\"\n");
  EXPECT_EQ(read_file(dir / "apps/Lorvane/lib/helper"), "helper 0.2.0\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "apps"), fs::directory_iterator()), 1) << "nothing left over";
  // The install does not start the new program itself. It leaves a request with the program's path
  // and asks the user interface to end with status 0.
  EXPECT_EQ(support::take_restart_request(), dir / "apps/Lorvane/lorvane");
  EXPECT_EQ(ui.exit_status(), 0);
  const auto events = progress_events();
  ASSERT_FALSE(events.empty());
  const auto size = fs::file_size(fixtures / "lorvane-0.2.0.tar.gz");
  // The last event must report the full size, so a display that follows the events reaches its
  // end.
  EXPECT_EQ(events.back(), (Json{{"downloaded", size}, {"total", size}}));
  const std::string text = logged();
  EXPECT_NE(text.find("[INFO] update available: 0.2.0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[INFO] installing update 0.2.0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[INFO] update installed, restarting\n"), std::string::npos) << text;
  // The check fetches the description and the install fetches the package. The install relies on
  // what the check kept and does not ask for the description again.
  EXPECT_EQ(server.requests(), (std::vector<std::string>{release_path, "/package"}));
}

TEST_F(UpdateCommands, NoContentAnswersNullAndForgetsTheEarlierUpdate) {
  serve_release("0.2.0");
  EXPECT_EQ(call("update_check", "{}"), answer(found_020));
  // Status 204 is a valid answer that there is no update, so the one found before is dropped and
  // the install has nothing to work on.
  server.route(release_path, {{"status", 204}});
  EXPECT_EQ(call("update_check", "{}"), answer(nullptr));
  EXPECT_EQ(call("update_install", "{}"), failure("invalid", "check for updates first"));
  EXPECT_TRUE(ui.emitted().empty());
}

TEST_F(UpdateCommands, NotFoundFailsWithTheMessageAndLogsWhy) {
  server.route(release_path, {{"status", 404}});
  EXPECT_EQ(call("update_check", "{}"), failure("unavailable", "Could not fetch a valid release JSON from the remote"));
  const std::string text = logged();
  const auto status = text.find("[ERROR] update endpoint did not respond with a successful status code\n");
  const auto warning = text.find("[WARN] update failed: Could not fetch a valid release JSON from the remote\n");
  EXPECT_NE(status, std::string::npos) << text;
  EXPECT_NE(warning, std::string::npos) << text;
  // The cause is logged before the general message that the caller gets, so the log reads in the
  // order of events.
  EXPECT_LT(status, warning);
}

TEST_F(UpdateCommands, AReleaseThatIsNotNewerIsNoUpdateWhateverItsPlatforms) {
  // Equal and older versions both answer null. 0.1.3-rc.1 is a pre-release and sorts before 0.1.3,
  // and the leading v makes no difference to the comparison.
  for (const char* version : {"0.1.3", "v0.1.3", "0.1.2", "0.1.3-rc.1", "0.0.9"}) {
    // Only another processor's package: never looked for.
    std::ofstream(dir / "release.json")
        << Json{{"version", version}, {"platforms", {{"linux-riscv64", {{"url", "u"}, {"signature", "s"}}}}}}.dump();
    server.route(release_path, {{"status", 200}, {"body", (dir / "release.json").string()}});
    EXPECT_EQ(call("update_check", "{}"), answer(nullptr)) << version;
  }
}

TEST_F(UpdateCommands, AFailedCheckKeepsThePendingUpdateForTheInstall) {
  serve_release("0.2.0");
  EXPECT_EQ(call("update_check", "{}"), answer(found_020));
  // Unlike status 204, a body that cannot be parsed says nothing about updates. The check fails,
  // but the release found earlier stays pending and can still be installed.
  std::ofstream(dir / "broken.json") << "<html>maintenance</html>";
  server.route(release_path, {{"status", 200}, {"body", (dir / "broken.json").string()}});
  const Reply broken = call("update_check", "{}");
  EXPECT_EQ(broken.kind, Reply::Kind::command_error);
  EXPECT_EQ(Json::parse(broken.body)["code"], "unavailable");
  EXPECT_EQ(call("update_install", "{}"), answer(nullptr));
  EXPECT_EQ(read_file(dir / "apps/Lorvane/lib/helper"), "helper 0.2.0\n");
}

TEST_F(UpdateCommands, ARefusedPackageInstallsNothingAndNeedsANewCheck) {
  const std::string package = read_file(fixtures / "lorvane-0.2.0.tar.gz");
  std::string flipped = package;
  // Changes a single bit in the middle, so the size stays the same and the signature alone can
  // notice.
  flipped[flipped.size() / 2] ^= 0x01;
  std::ofstream(dir / "flipped.tar.gz", std::ios::binary) << flipped;
  std::string edited = read_file(fixtures / "lorvane-0.2.0.tar.gz.minisig");
  // Both texts have 13 characters. Its row announces 0.3.0 to match the edited comment, so a
  // comparison of versions would pass and the signature over the comment has to catch it.
  edited.replace(edited.find("version:0.2.0"), 13, "version:0.3.0");
  std::ofstream(dir / "edited.minisig") << edited;

  const struct {
    std::string name, announced, signature, package, message;
  } cases[] = {
      {"wrong key", "0.2.0", "other-key.minisig", "lorvane-0.2.0.tar.gz",
       "the update was signed with another key than the configured one"},
      {"flipped byte", "0.2.0", "lorvane-0.2.0.tar.gz.minisig", (dir / "flipped.tar.gz").string(),
       "the update package does not match its signature"},
      {"edited trusted comment", "0.3.0", (dir / "edited.minisig").string(), "lorvane-0.2.0.tar.gz",
       "the trusted comment of the update signature does not match its signature"},
      {"version mismatch", "0.3.0", "lorvane-0.2.0.tar.gz.minisig", "lorvane-0.2.0.tar.gz",
       "The update was signed for version 0.2.0 but the update endpoint announced version 0.3.0. The endpoint "
       "response may have been tampered with to force installing a different release."},
      {"missing version field", "0.2.0", "no-version.minisig", "lorvane-0.2.0.tar.gz",
       "the update signature does not name the version it was made for"},
      {"dot-dot entry", "0.2.0", "dot-dot.tar.gz.minisig", "dot-dot.tar.gz",
       "the update package cannot be unpacked: \"Lorvane/../escaped\" leads outside its folder"},
      {"absolute entry", "0.2.0", "absolute.tar.gz.minisig", "absolute.tar.gz",
       "the update package cannot be unpacked: \"/tmp/lorvane-update-test-escaped\" leads outside its folder"},
  };
  // In each case the check succeeds, because the signature is examined during the install. The
  // failed install uses up the pending update, so the second attempt is told to check first.
  for (const auto& c : cases) {
    serve_release(c.announced, c.signature, c.package);
    ASSERT_EQ(call("update_check", "{}").kind, Reply::Kind::json) << c.name;
    EXPECT_EQ(call("update_install", "{}"), failure("unavailable", c.message)) << c.name;
    EXPECT_EQ(call("update_install", "{}"), failure("invalid", "check for updates first")) << c.name;
    expect_untouched();
    // This is where "Lorvane/../escaped" would land if it were unpacked. That package gets past
    // the signature check, so the refusal comes from the unpacking.
    EXPECT_FALSE(fs::exists(dir / "apps/escaped")) << c.name;
  }
  EXPECT_FALSE(fs::exists("/tmp/lorvane-update-test-escaped"));
}

TEST_F(UpdateCommands, ATricklingServerIsGivenUpAtTheTimeLimit) {
  // 4000 bytes at 10 bytes every 0.1 s would take over a minute; the limits are a few chunks long.
  std::ofstream(dir / "slow") << std::string(4000, ' ');
  const nlohmann::json trickle{{"status", 200}, {"body", (dir / "slow").string()}, {"chunk", 10}, {"pause", 0.1}};
  const auto started = std::chrono::steady_clock::now();
  // This limit covers the fetch of the description. With 0.1 s between chunks it runs out after a
  // few of them, although data keeps arriving, so it bounds the whole transfer and not a silence.
  updater->setup.https.time_limit = 250ms;
  server.route(release_path, trickle);
  auto checked = call("update_check", "{}");
  EXPECT_EQ(checked.kind, Reply::Kind::command_error);
  EXPECT_NE(checked.body.find("Timeout was reached"), std::string::npos) << checked.body;

  // The first limit is raised again so that the check passes and the package's own limit is the
  // one that ends the install.
  updater->setup.https.time_limit = 60s;
  updater->setup.package_time_limit = 250ms;
  serve_release("0.2.0");
  server.route("/package", trickle);
  ASSERT_EQ(call("update_check", "{}"), answer(found_020));
  auto installed = call("update_install", "{}");
  EXPECT_EQ(installed.kind, Reply::Kind::command_error);
  EXPECT_NE(installed.body.find("Timeout was reached"), std::string::npos) << installed.body;
  expect_untouched();
  // A wide margin: the two limits together come to half a second, so a slow machine does not fail
  // the test.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

TEST_F(UpdateCommands, AnInstallRefusedBeforeItStartsKeepsThePendingUpdate) {
  serve_release("0.2.0");
  ASSERT_EQ(call("update_check", "{}"), answer(found_020));
  // The installation can be an error text instead of a folder, and the install hands that text on.
  // The good value is kept to be put back.
  const auto installation = updater->installation;
  updater->installation = std::unexpected(std::string("this copy of lorvane belongs to another user; update it the way it was installed"));
  EXPECT_EQ(call("update_install", "{}"),
            failure("unavailable", "this copy of lorvane belongs to another user; update it the way it was installed"));
  updater->installation = installation;

  // Set by hand to stand for a second install at the same time. Both refusals come before the
  // pending update is used up, which is why the last call works without a new check.
  updater->installing = true;  // as while another install runs
  EXPECT_EQ(call("update_install", "{}"), failure("busy", "an update is already being installed"));
  expect_untouched();
  updater->installing = false;

  EXPECT_EQ(call("update_install", "{}"), answer(nullptr));
  EXPECT_EQ(read_file(dir / "apps/Lorvane/lorvane"), "#!/bin/sh\necho \"Lorvane 0.2.0\"\n");
  EXPECT_FALSE(updater->installing) << "the slot is free again";
}

TEST_F(UpdateCommands, ProgressCountsEveryChunkWithOrWithoutAnAnnouncedSize) {
  const auto size = fs::file_size(fixtures / "lorvane-0.2.0.tar.gz");
  for (const bool announced : {true, false}) {
    serve_release("0.2.0");
    // Replaces the route from serve_release with one that sends 16 bytes at a time, with or
    // without an announced length.
    server.route("/package", {{"status", 200},
                              {"body", (fixtures / "lorvane-0.2.0.tar.gz").string()},
                              {"length", announced},
                              {"chunk", 16}});
    ASSERT_EQ(call("update_check", "{}"), answer(found_020));
    // The first round has replaced the program, so the old content is written back before each
    // install.
    std::ofstream(dir / "apps/Lorvane/lorvane") << "old";
    const std::size_t before = ui.emitted().size();
    ASSERT_EQ(call("update_install", "{}"), answer(nullptr)) << announced;
    auto events = progress_events();
    // The events of the first round are still in the list; cutting them off leaves those of this
    // install.
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(before));
    ASSERT_FALSE(events.empty());
    std::uint64_t last = 0;
    for (const Json& event : events) {
      // Starting from 0, the count must rise strictly, so an event without new bytes would fail as
      // well. Without an announced size the total is null, yet the last count still equals the
      // size of the file.
      EXPECT_GT(event["downloaded"].get<std::uint64_t>(), last);
      last = event["downloaded"].get<std::uint64_t>();
      EXPECT_EQ(event["total"], announced ? Json(size) : Json(nullptr));
    }
    EXPECT_EQ(last, size);
  }
}

TEST_F(UpdateCommands, OnlyHttpsIsSpokenAcrossRedirectsToo) {
  serve_release("0.2.0");
  server.route("/package", {{"status", 302}, {"location", server.url("/moved")}});
  server.route("/moved", {{"status", 200}, {"body", (fixtures / "lorvane-0.2.0.tar.gz").string()}});
  ASSERT_EQ(call("update_check", "{}"), answer(found_020));
  EXPECT_EQ(call("update_install", "{}"), answer(nullptr)) << "a redirect to https is followed";

  std::string plain = server.url("/moved");
  // Replaces the five letters of https, leaving the same host, port and path under http.
  plain.replace(0, 5, "http");
  server.route("/package", {{"status", 302}, {"location", plain}});
  // Each install takes the pending update with it, whether it succeeds or fails after the download
  // began, so another check comes before each of these attempts.
  ASSERT_EQ(call("update_check", "{}"), answer(found_020));
  const Reply redirected = call("update_install", "{}");
  EXPECT_EQ(Json::parse(redirected.body)["code"], "unavailable") << redirected.body;
  EXPECT_TRUE(Json::parse(redirected.body)["message"].get<std::string>().starts_with("Unsupported protocol"))
      << redirected.body;

  server.route("/package", {{"status", 404}});
  ASSERT_EQ(call("update_check", "{}"), answer(found_020));
  EXPECT_EQ(call("update_install", "{}"), failure("unavailable", "`Download request failed with status: 404 Not Found`"));

  // This description has its address and signature at the top level instead of under platforms,
  // and no notes, which come back as null. The check accepts the plain address; the install
  // refuses it.
  std::ofstream(dir / "plain.json") << Json{{"version", "0.2.0"}, {"url", plain}, {"signature", "s"}}.dump();
  server.route(release_path, {{"status", 200}, {"body", (dir / "plain.json").string()}});
  ASSERT_EQ(call("update_check", "{}"), answer({{"version", "0.2.0"}, {"currentVersion", "0.1.3"}, {"notes", nullptr}}));
  EXPECT_EQ(call("update_install", "{}"),
            failure("unavailable", "the update download URL " + plain + " does not use the `https` protocol"));
  // The latest request is still that of the check, so the install stopped before it contacted the
  // server.
  EXPECT_EQ(server.requests().back(), release_path) << "no plain request";

  // The address redirects to itself, and the limit of five redirects ends the loop.
  server.route(release_path, {{"status", 302}, {"location", server.url(release_path)}});
  EXPECT_EQ(call("update_check", "{}"), failure("unavailable", "Number of redirects hit maximum amount: Maximum (5) redirects followed"));

  updater->setup.endpoints = {plain};
  EXPECT_EQ(call("update_check", "{}"),
            failure("unavailable", "The configured updater endpoint must use a secure protocol like `https`."));
}

TEST_F(UpdateCommands, ABodyShorterThanItsAnnouncedSizeInstallsNothing) {
  const auto size = fs::file_size(fixtures / "lorvane-0.2.0.tar.gz");
  serve_release("0.2.0");
  // Announces 100 bytes more than are sent. The part that arrives is the complete package, so only
  // the difference in length can reveal the cut.
  server.route("/package",
               {{"status", 200}, {"body", (fixtures / "lorvane-0.2.0.tar.gz").string()}, {"length", size + 100}});
  ASSERT_EQ(call("update_check", "{}"), answer(found_020));
  const Reply cut = call("update_install", "{}");
  ASSERT_EQ(cut.kind, Reply::Kind::command_error);
  EXPECT_EQ(Json::parse(cut.body)["code"], "unavailable");
  EXPECT_NE(Json::parse(cut.body)["message"].get<std::string>().find("100 bytes remaining"), std::string::npos)
      << cut.body;
  expect_untouched();
}

TEST_F(UpdateCommands, APackageAddressWithANulIsRefusedNotCut) {
  // Up to the NUL the address is that of a valid, correctly signed package, served below. An
  // address cut at the NUL would therefore install and fail the test.
  std::ofstream(dir / "nul.json")
      << Json{{"version", "0.2.0"},
              {"url", server.url("/package") + std::string(1, '\0') + "elsewhere"},
              {"signature", base64_of(read_file(fixtures / "lorvane-0.2.0.tar.gz.minisig"))}}
             .dump();
  server.route(release_path, {{"status", 200}, {"body", (dir / "nul.json").string()}});
  server.route("/package", {{"status", 200}, {"body", (fixtures / "lorvane-0.2.0.tar.gz").string()}});
  ASSERT_EQ(call("update_check", "{}").kind, Reply::Kind::json);
  EXPECT_EQ(call("update_install", "{}"), failure("unavailable", "the address holds a NUL character"));
  expect_untouched();
}

TEST_F(UpdateCommands, AReleaseDescriptionPastItsCapIsRefused) {
  // 1,048,576 + 1 bytes of white space. No length is announced, so the cap has to count the bytes
  // as they arrive.
  std::ofstream(dir / "huge.json") << std::string(support::max_release_bytes + 1, ' ');
  server.route(release_path, {{"status", 200}, {"body", (dir / "huge.json").string()}, {"length", false}});
  EXPECT_EQ(call("update_check", "{}"), failure("unavailable", "the response is larger than 1048576 bytes"));
}

TEST_F(UpdateCommands, WithoutAKeyOrASelfUpdatableCopyThereAreNoUpdates) {
  // A key of nothing but white space counts as no key. The refusal comes before any request to the
  // server.
  updater->setup.pubkey = " \n";
  EXPECT_EQ(call("update_supported", "{}"), answer(false));
  EXPECT_EQ(call("update_check", "{}"), failure("unavailable", "updates are not available in this build"));
  EXPECT_TRUE(server.requests().empty());

  updater->setup.pubkey = base64_of(read_file(fixtures / "key.pub"));
  // With the key back in place, the installation is the remaining obstacle, and its text becomes
  // the message of the failed check.
  updater->installation = std::unexpected(std::string("this copy of lorvane is managed by the package manager; update it there"));
  EXPECT_EQ(call("update_supported", "{}"), answer(false));
  EXPECT_EQ(call("update_check", "{}"),
            failure("unavailable", "this copy of lorvane is managed by the package manager; update it there"));
}

}  // namespace
}  // namespace lv_app_lib
