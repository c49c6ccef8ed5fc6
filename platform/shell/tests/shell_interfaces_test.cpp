#include "shell_interfaces.hpp"

#include <gtest/gtest.h>

#include <map>

namespace lv_shell::detail {
namespace {

// Records what the shell would hand to each page.
class FakeHost final : public ShellHost {
 public:
  EventRoutes& event_routes() override { return routes; }
  void deliver_event(const std::string& label, const std::string& envelope) override {
    delivered.emplace_back(label, envelope);
  }
  std::optional<std::string> window_title(std::string_view label) override {
    auto found = titles.find(std::string(label));
    if (found == titles.end()) return std::nullopt;
    return found->second;
  }
  void set_window_title(std::string_view label, const std::string& title) override {
    titles[std::string(label)] = title;
  }

  EventRoutes routes;
  std::vector<std::pair<std::string, std::string>> delivered;
  std::map<std::string, std::string> titles;
};

std::string text_of(const SchemeReply& reply) { return std::string(reply.body.begin(), reply.body.end()); }

SchemeReply call(FakeHost& host, std::string_view label, std::string_view interface, std::string json) {
  return answer_shell_interface(host, label, interface, JsonText{std::move(json)});
}

TEST(ShellInterfaces, ListenThenEmitDeliversToTheListeningWindows) {
  FakeHost host;
  EXPECT_EQ(call(host, "main", "event:listen", R"({"event":"ping","id":1})").status, 200);
  EXPECT_EQ(call(host, "w1", "event:listen", R"({"event":"ping","id":1,"everywhere":true})").status, 200);
  EXPECT_EQ(call(host, "w2", "event:listen", R"({"event":"ping","id":4})").status, 200);

  SchemeReply sent = call(host, "w2", "event:emit_to", R"({"target":"main","event":"ping","payload":[1]})");
  EXPECT_EQ(sent.status, 200);
  EXPECT_EQ(text_of(sent), "null");
  const std::string envelope = R"({"event":"ping","target":"main","payload":[1]})";
  EXPECT_EQ(host.delivered, (decltype(host.delivered){{"main", envelope}, {"w1", envelope}}));

  host.delivered.clear();
  call(host, "main", "event:emit", R"({"event":"ping"})");
  EXPECT_EQ(host.delivered.size(), 3u);
  EXPECT_EQ(host.delivered[0].second, R"({"event":"ping","target":null,"payload":null})");

  host.delivered.clear();
  call(host, "main", "event:unlisten", R"({"id":1})");
  call(host, "w2", "event:emit_to", R"({"target":"main","event":"ping"})");
  EXPECT_EQ(host.delivered.size(), 1u);  // only w1's everywhere listener is left for "main"
}

TEST(ShellInterfaces, RefusesUnreadableArguments) {
  struct Case {
    const char* interface;
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {"event:listen", R"({"id":1})", "invalid arguments for event:listen: missing field `event`"},
      {"event:listen", R"({"event":"a","id":-1})",
       "invalid arguments for event:listen: invalid value: integer `-1`, expected u64"},
      {"event:listen", R"({"event":"a b","id":1})",
       "invalid arguments for event:listen: invalid event name `a b`"},
      {"event:emit_to", R"({"event":"a"})", "invalid arguments for event:emit_to: missing field `target`"},
      {"event:emit", R"([1])", "invalid arguments for event:emit: invalid type: sequence, expected a map"},
      {"event:emit", R"({"event":"a","event":"b"})",
       "invalid arguments for event:emit: duplicate field `event`"},
      {"window:set_title", R"({"title":5})",
       "invalid arguments for window:set_title: invalid type: integer `5`, expected a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.interface) + " " + c.json);
    FakeHost host;
    SchemeReply reply = call(host, "main", c.interface, c.json);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(text_of(reply), c.message);
    EXPECT_TRUE(host.delivered.empty());
  }
  FakeHost host;
  SchemeReply raw = answer_shell_interface(host, "main", "event:emit", RawBytes{"\x01\x02"});
  EXPECT_EQ(text_of(raw), "invalid arguments for event:emit: expected JSON arguments, got raw bytes");
}

TEST(ShellInterfaces, ABodyThatIsNotJsonIsRefusedEvenWhereNoArgumentIsRead) {
  struct Case {
    const char* interface;
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {"app:version", "{{{not json",
       "invalid arguments for app:version: parse error at line 1, column 2: syntax error while parsing "
       "object "
       "key - unexpected '{'; expected string literal"},
      {"window:title", R"({"a":1,"a":2})", "invalid arguments for window:title: duplicate field `a`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interface);
    FakeHost host;
    SchemeReply reply = call(host, "main", c.interface, c.json);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(text_of(reply), c.message);
  }
  // Any JSON at all will do, and raw bytes are not JSON to judge.
  FakeHost host;
  EXPECT_EQ(text_of(call(host, "main", "app:name", R"([1,{"x":null}])")), "\"Lorvane\"");
  EXPECT_EQ(text_of(answer_shell_interface(host, "main", "app:name", RawBytes{"{{{"})), "\"Lorvane\"");
}

TEST(ShellInterfaces, AnswersFactsAndTitleAndRefusesTheRest) {
  FakeHost host;
  EXPECT_EQ(text_of(call(host, "main", "app:version", "{}")), "\"0.1.3\"");
  EXPECT_EQ(text_of(call(host, "main", "app:name", "{}")), "\"Lorvane\"");
  EXPECT_EQ(text_of(call(host, "main", "app:identifier", "{}")), "\"app.lorvane.Lorvane\"");
  call(host, "w1", "window:set_title", R"({"title":"Renamed \"x\""})");
  EXPECT_EQ(host.titles["w1"], "Renamed \"x\"");
  EXPECT_EQ(text_of(call(host, "w1", "window:title", "{}")), R"("Renamed \"x\"")");

  SchemeReply unsupported = call(host, "main", "tray:new", "{}");
  EXPECT_EQ(unsupported.status, 501);
  EXPECT_EQ(text_of(unsupported), "shell interface tray:new is not supported");
}

}  // namespace
}  // namespace lv_shell::detail
