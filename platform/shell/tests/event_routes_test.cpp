/*
 * Covers the table that decides which windows receive an event, the JSON envelope they are sent,
 * and the rule for event names. Listeners are registered by window label, id and event name;
 * recipients then turns an event and an optional target into a list of labels.
 */
#include "event_routes.hpp"

#include <gtest/gtest.h>

namespace lv_shell::detail {
namespace {

using Labels = std::vector<std::string>;

TEST(EventRoutes, HereListenersHearTheirWindowAndBroadcastsEverywhereListenersHearAll) {
  EventRoutes routes;
  // Ids belong to a window: "main" and "w1" both use 1 without clashing. The last argument true
  // makes a listener hear the event whichever window it is aimed at.
  routes.listen("main", 1, "open-paths", false);
  routes.listen("w1", 1, "open-paths", false);
  routes.listen("rec-bar", 7, "record-state", true);
  routes.listen("w2", 3, "open-paths", true);

  struct Case {
    const char* event;
    std::optional<std::string_view> target;
    Labels expected;
  };
  // "w9" has no listener of its own, so only the everywhere listener in "w2" hears that event. No
  // target means a broadcast, which reaches both kinds.
  const Case cases[] = {
      {"open-paths", "main", {"main", "w2"}}, {"open-paths", "w1", {"w1", "w2"}},
      {"open-paths", "w9", {"w2"}},           {"open-paths", std::nullopt, {"main", "w1", "w2"}},
      {"record-state", "main", {"rec-bar"}},  {"record-state", std::nullopt, {"rec-bar"}},
      {"quit-requested", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " to " + std::string(c.target.value_or("all")));
    EXPECT_EQ(routes.recipients(c.event, c.target), c.expected);
  }
}

TEST(EventRoutes, UnlistenAndForgetStopDelivery) {
  EventRoutes routes;
  routes.listen("main", 1, "a", false);
  routes.listen("main", 2, "a", false);
  routes.unlisten("main", 1);
  // One of the two listeners is left, so the window still receives the event; it stops only when
  // the last one goes.
  EXPECT_EQ(routes.recipients("a", "main"), Labels{"main"});
  routes.unlisten("main", 2);
  EXPECT_EQ(routes.recipients("a", "main"), Labels{});
  routes.listen("w1", 1, "a", true);
  routes.forget_window("w1");
  EXPECT_EQ(routes.recipients("a", std::nullopt), Labels{});
  routes.unlisten("nobody", 5);  // harmless
}

TEST(EventRoutes, EnvelopeCarriesThePayloadAsData) {
  EXPECT_EQ(event_envelope("open-paths", "main", R"({"paths":["/a b.png"]})"),
            R"({"event":"open-paths","target":"main","payload":{"paths":["/a b.png"]}})");
  EXPECT_EQ(event_envelope("recents-changed", std::nullopt, "null"),
            R"({"event":"recents-changed","target":null,"payload":null})");
  // The quote and the closing bracket stay inside the JSON string, so the payload cannot end the
  // text early.
  EXPECT_EQ(event_envelope("x", std::nullopt, R"("\");alert(1);//")"),
            R"({"event":"x","target":null,"payload":"\");alert(1);//"})");
  auto broken = event_envelope("x", std::nullopt, "{oops");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().message.starts_with("event payload is not JSON: ")) << broken.error().message;
  // A repeated key counts as broken JSON too.
  EXPECT_FALSE(event_envelope("x", std::nullopt, R"({"a":1,"a":2})"));
}

TEST(EventRoutes, EventNames) {
  // Letters, digits and the marks - / : _ are accepted; spaces, quotes, semicolons and non-ASCII
  // letters are not.
  for (const char* name : {"open-paths", "studio-toggle-draw", "a/b:c_d", "X9"})
    EXPECT_TRUE(is_valid_event_name(name)) << name;
  for (const char* name : {"", "a b", "a\"b", "é", "a;b"}) EXPECT_FALSE(is_valid_event_name(name)) << name;
}

}  // namespace
}  // namespace lv_shell::detail
