/*
 * Covers the path of a page's call into the program: route_ipc looks at method, path, origin and
 * window label and returns a decision before any command runs. A decision either names a command
 * for the application or the shell, answers a preflight, or carries a finished refusal. The
 * remaining tests pin the headers of each kind of reply, how a body becomes a payload, and which
 * addresses count as the app's own.
 */
#include "ipc_route.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lv_shell::detail {
namespace {

std::string body_text(const SchemeReply& reply) { return std::string(reply.body.begin(), reply.body.end()); }

// Matches the name exactly, case included. A header that is absent gives nullopt, which differs
// from any expected text and so fails the comparison.
std::optional<std::string> header(const SchemeReply& reply, std::string_view name) {
  for (const auto& [key, value] : reply.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

TEST(IpcRoute, DecidesBeforeAnythingRuns) {
  struct Case {
    const char* method;
    const char* path;
    std::optional<std::string_view> origin;
    const char* label;
    IpcRoute route;
    // Holds the command name for accepted calls and the refusal's body text for refused ones; the
    // status is compared only for refusals.
    std::string command_or_refusal;
    int status;
  };
  const std::optional<std::string_view> ours = "lorvane://localhost";
  // The path is percent-decoded before the command is read, so "/window%3Aset_title" names
  // "window:set_title" and goes to the shell. The origin must match as a whole: a host that merely
  // starts with ours is refused. An OPTIONS request from a foreign origin gets 403 and not a
  // preflight answer, so the origin is judged first.
  const Case cases[] = {
      {"POST", "/open_image", ours, "main", IpcRoute::app_command, "open_image", 0},
      {"POST", "/rec_anything", ours, "rec-other", IpcRoute::app_command, "rec_anything", 0},
      {"POST", "/window%3Aset_title", ours, "w2", IpcRoute::shell_interface, "window:set_title", 0},
      {"OPTIONS", "/open_image", ours, "main", IpcRoute::preflight, "", 0},
      {"POST", "/open_image", std::nullopt, "main", IpcRoute::refuse,
       "requests from origin (none) are refused", 403},
      {"POST", "/open_image", "https://example.com", "main", IpcRoute::refuse,
       "requests from origin https://example.com are refused", 403},
      {"POST", "/open_image", "lorvane://localhost.example.com", "main", IpcRoute::refuse,
       "requests from origin lorvane://localhost.example.com are refused", 403},
      {"OPTIONS", "/open_image", "null", "main", IpcRoute::refuse, "requests from origin null are refused",
       403},
      {"POST", "/open_image", ours, "", IpcRoute::refuse,
       "calls are accepted only from the program's windows", 403},
      {"GET", "/open_image", ours, "main", IpcRoute::refuse, "method GET is not accepted", 405},
      {"POST", "/", ours, "main", IpcRoute::refuse, "the call names no command", 400},
      {"POST", "/%00", ours, "main", IpcRoute::refuse, "the call names no command", 400},
      {"POST", "/dialog:save", ours, "rec-bar", IpcRoute::refuse,
       "shell interface dialog:save is not allowed from window rec-bar", 403},
      {"POST", "/event:listen", ours, "rec-other", IpcRoute::refuse,
       "shell interface event:listen is not allowed from window rec-other", 403},
      {"POST", "/window:nope", ours, "main", IpcRoute::refuse, "shell interface window:nope not found", 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + " from " + c.label);
    IpcDecision decision = route_ipc({c.method, c.path, c.origin, c.label});
    // The route is asserted because it decides which fields of the decision are read below.
    ASSERT_EQ(decision.route, c.route);
    if (c.route == IpcRoute::refuse) {
      EXPECT_EQ(body_text(decision.refusal), c.command_or_refusal);
      EXPECT_EQ(decision.refusal.status, c.status);
      EXPECT_EQ(decision.refusal.content_type, "text/plain; charset=utf-8");
      // Refusals carry the app origin as well, even when the request came from elsewhere; the
      // caller's origin is not echoed in this header.
      EXPECT_EQ(header(decision.refusal, "Access-Control-Allow-Origin"), "lorvane://localhost");
    } else if (c.route != IpcRoute::preflight) {
      EXPECT_EQ(decision.command, c.command_or_refusal);
    }
  }
}

TEST(IpcRoute, AnswersCarryTheirKindAndTheAppOrigin) {
  struct Case {
    SchemeReply reply;
    int status;
    const char* content_type;
  };
  // Each kind of reply, success or failure, must carry the app origin and forbid caching. An error
  // from a command is JSON, while a refusal is plain text.
  const Case cases[] = {
      {json_reply("{\"a\":1}"), 200, "application/json"},
      {bytes_reply({1, 2, 3}), 200, "application/octet-stream"},
      {error_reply(R"({"code":"io","message":"x"})", 500), 500, "application/json"},
      {refusal_reply("command x not found", 404), 404, "text/plain; charset=utf-8"},
      {preflight_reply(), 204, "text/plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content_type);
    EXPECT_EQ(c.reply.status, c.status);
    EXPECT_EQ(c.reply.content_type, c.content_type);
    EXPECT_EQ(header(c.reply, "Access-Control-Allow-Origin"), "lorvane://localhost");
    EXPECT_EQ(header(c.reply, "Cache-Control"), "no-store");
  }
  EXPECT_EQ(header(preflight_reply(), "Access-Control-Allow-Methods"), "POST, OPTIONS");
}

TEST(IpcRoute, PayloadIsJsonTextOnlyWhenSentAsJson) {
  Payload json = payload_from("application/json", "{}");
  ASSERT_TRUE(std::holds_alternative<JsonText>(json));
  EXPECT_EQ(std::get<JsonText>(json).text, "{}");
  // The length is given because the bytes start with a NUL, at which a plain literal would end.
  // Both bytes must come through unchanged, although 0xff is not valid UTF-8.
  Payload raw = payload_from("application/octet-stream", std::string("\0\xff", 2));
  ASSERT_TRUE(std::holds_alternative<RawBytes>(raw));
  EXPECT_EQ(std::get<RawBytes>(raw).bytes, std::string("\0\xff", 2));
  EXPECT_TRUE(std::holds_alternative<RawBytes>(payload_from("", {})));
}

TEST(IpcRoute, OnlyTheAppOriginIsAnAppAddress) {
  // After the origin the address may end or go on with a slash, a question mark or a hash. A dot
  // or a colon there would make it another host or port, so a bare prefix test is not enough.
  EXPECT_TRUE(is_app_address("lorvane://localhost"));
  EXPECT_TRUE(is_app_address("lorvane://localhost/index.html"));
  EXPECT_TRUE(is_app_address("lorvane://localhost?window=w1"));
  EXPECT_TRUE(is_app_address("lorvane://localhost#top"));
  EXPECT_FALSE(is_app_address("lorvane://localhost.example.com/"));
  EXPECT_FALSE(is_app_address("lorvane://localhost:8080/"));
  EXPECT_FALSE(is_app_address("https://example.com/"));
  EXPECT_FALSE(is_app_address("about:blank"));
  EXPECT_FALSE(is_app_address(""));
}

}  // namespace
}  // namespace lv_shell::detail
