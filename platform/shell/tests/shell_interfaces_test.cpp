/*
 * Drives the interfaces a page can call through answer_shell_interface and answer_shell_call,
 * against a host that opens no windows. A test sends a JSON or raw body, checks the status and
 * exact text of the reply, then looks at what the fake host recorded. Drags and dialogs end when
 * the user acts, so the fake keeps their callbacks and the test fires them by hand to finish the
 * call. The replies checked use 200 for done, 400 for unreadable arguments, 403 for a refused
 * path, 500 for a host that fails and 501 for an unsupported interface.
 */
#include "shell_interfaces.hpp"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "lv_base/json_write.hpp"
#include "prepared_drag.hpp"

namespace lv_shell::detail {
namespace {

// Records what the shell would hand to each page.
class FakeHost final : public ShellHost {
 public:
  // The same table is handed out for the host's whole life, so a listen made in one call is seen
  // by an emit in a later one.
  EventRoutes& event_routes() override { return routes; }
  void deliver_event(const std::string& label, const std::string& envelope) override {
    delivered.emplace_back(label, envelope);
  }
  std::optional<std::string> window_title(std::string_view label) override {
    // A label that was never given a title answers nullopt; set_window_title creates the entry.
    auto found = titles.find(std::string(label));
    if (found == titles.end()) return std::nullopt;
    return found->second;
  }
  void set_window_title(std::string_view label, const std::string& title) override {
    titles[std::string(label)] = title;
  }
  std::expected<void, ShellError> act_on_window(std::string_view label, WindowAction action) override {
    // The check comes before the record, so a failed request leaves nothing in the lists. The
    // tests expect this error text to reach the page unchanged.
    if (gone) return std::unexpected(ShellError{"window " + std::string(label) + " is gone"});
    actions.emplace_back(label, action);
    return {};
  }
  std::expected<void, ShellError> start_resize_drag(std::string_view label, ResizeEdge edge) override {
    if (gone) return std::unexpected(ShellError{"window " + std::string(label) + " is gone"});
    resize_drags.emplace_back(label, edge);
    return {};
  }
  std::expected<WindowFacts, ShellError> window_facts(std::string_view label) override {
    if (gone) return std::unexpected(ShellError{"window " + std::string(label) + " is gone"});
    return facts;
  }
  std::expected<std::optional<Monitor>, ShellError> current_monitor(std::string_view) override {
    // The last screen plays the current one, which keeps it apart from the first, the one expected
    // as primary. With no screens the call still succeeds, holding an empty optional, and the page
    // reads null. This call does not look at gone.
    return screens.empty() ? std::nullopt : std::optional<Monitor>(screens.back());
  }
  std::vector<Monitor> monitors() override { return screens; }
  std::optional<std::filesystem::path> drag_out_root() override { return drag_root; }
  std::expected<void, ShellError> start_file_drag(std::string_view label, FileDrag drag,
                                                  std::function<void(DragEnd)> ended) override {
    if (gone) return std::unexpected(ShellError{"window " + std::string(label) + " is gone"});
    drags.emplace_back(std::string(label), std::move(drag));
    // Kept uncalled, so a test decides when the drag ends and may fire it twice. The next drag
    // replaces it.
    end_drag = std::move(ended);
    return {};
  }
  std::expected<PixelPoint, ShellError> cursor_position() override {
    // Here gone stands for a missing pointer, as this call names no window.
    if (gone) return std::unexpected(ShellError{"no pointer"});
    return pointer;
  }
  std::expected<void, ShellError> move_window(std::string_view label, double x, double y) override {
    if (gone) return std::unexpected(ShellError{"window " + std::string(label) + " is gone"});
    // Moves and resizes share one list, told apart by the second member, so their order relative
    // to each other is kept.
    placed.push_back({std::string(label), "position", x, y});
    return {};
  }
  std::expected<void, ShellError> size_window(std::string_view label, double width, double height) override {
    if (gone) return std::unexpected(ShellError{"window " + std::string(label) + " is gone"});
    placed.push_back({std::string(label), "size", width, height});
    return {};
  }
  void choose_paths(std::string_view label, const FileChoice& choice, ChosenPaths done) override {
    choices.emplace_back(std::string(label), choice);
    // Stored instead of run: until the test calls it, the page's request stays open. A host holds
    // one pending choice, the latest.
    answer_choice = std::move(done);
  }
  void show_message(std::string_view label, const MessageBox& box, std::function<void()> done) override {
    messages.emplace_back(std::string(label), box);
    close_message = std::move(done);
  }

  // For "position" a and b are x and y; for "size" they are width and height. The defaulted
  // comparison is exact, which suits numbers such as 520.5 that a double holds without rounding.
  struct Placed {
    std::string label;
    std::string what;
    double a;
    double b;
    bool operator==(const Placed&) const = default;
  };

  EventRoutes routes;
  std::vector<Placed> placed;
  std::vector<std::pair<std::string, std::string>> delivered;
  std::map<std::string, std::string> titles;
  // Once set, the window requests, the drags, the window facts and the cursor position fail.
  // Titles, monitors, dialogs and messages go on working.
  bool gone = false;
  std::vector<std::pair<std::string, WindowAction>> actions;
  std::vector<std::pair<std::string, ResizeEdge>> resize_drags;
  WindowFacts facts;
  std::vector<Monitor> screens;
  std::optional<std::filesystem::path> drag_root;
  std::vector<std::pair<std::string, FileDrag>> drags;
  // Empty until a drag has been accepted. Calling it earlier throws std::bad_function_call, so
  // tests first assert that the drag was recorded or that it started.
  std::function<void(DragEnd)> end_drag;
  // A negative x, as on a screen left of the origin, shows that the sign survives the way to the
  // page.
  PixelPoint pointer{-40, 1200};
  std::vector<std::pair<std::string, FileChoice>> choices;
  ChosenPaths answer_choice;
  std::vector<std::pair<std::string, MessageBox>> messages;
  std::function<void()> close_message;
};

// Replies are compared as whole strings, so key order, spacing and number format in the JSON are
// part of what the tests hold fixed.
std::string text_of(const SchemeReply& reply) { return std::string(reply.body.begin(), reply.body.end()); }

// For JSON bodies whose reply comes back as the return value. Raw bodies, and calls that may
// answer later, use the entry points directly.
SchemeReply call(FakeHost& host, std::string_view label, std::string_view interface, std::string json) {
  return answer_shell_interface(host, label, interface, JsonText{std::move(json)});
}

TEST(ShellInterfaces, ListenThenEmitDeliversToTheListeningWindows) {
  FakeHost host;
  // Both main and w1 pick id 1: an id has to be unique within its window, not across windows.
  EXPECT_EQ(call(host, "main", "event:listen", R"({"event":"ping","id":1})").status, 200);
  EXPECT_EQ(call(host, "w1", "event:listen", R"({"event":"ping","id":1,"everywhere":true})").status, 200);
  EXPECT_EQ(call(host, "w2", "event:listen", R"({"event":"ping","id":4})").status, 200);

  // The sender w2 listens to "ping" too, but it is neither the target nor listening everywhere, so
  // it gets nothing. Delivery goes to main as the target and to w1 through its everywhere flag,
  // and the envelope names the target main in both.
  SchemeReply sent = call(host, "w2", "event:emit_to", R"({"target":"main","event":"ping","payload":[1]})");
  EXPECT_EQ(sent.status, 200);
  EXPECT_EQ(text_of(sent), "null");
  const std::string envelope = R"({"event":"ping","target":"main","payload":[1]})";
  EXPECT_EQ(host.delivered, (decltype(host.delivered){{"main", envelope}, {"w1", envelope}}));

  host.delivered.clear();
  // Without a target all three listeners are reached, the sending window included. The envelope
  // still carries both keys, with null for the absent target and payload.
  call(host, "main", "event:emit", R"({"event":"ping"})");
  EXPECT_EQ(host.delivered.size(), 3u);
  EXPECT_EQ(host.delivered[0].second, R"({"event":"ping","target":null,"payload":null})");

  host.delivered.clear();
  // This removes the listener of the calling window main. The one w1 registered under the same id
  // stays.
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
  // The id is unsigned, so -1 is refused instead of wrapping to a huge number. A repeated key is
  // an error too; an ordinary nlohmann parse would keep one of the two values and say nothing.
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
    // A new host for each case, so that a listener or delivery from one case cannot hide a failure
    // in the next.
    FakeHost host;
    SchemeReply reply = call(host, "main", c.interface, c.json);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(text_of(reply), c.message);
    EXPECT_TRUE(host.delivered.empty());
  }
  FakeHost host;
  // Refused for the kind of body: the message speaks of raw bytes and not of what they hold.
  SchemeReply raw = answer_shell_interface(host, "main", "event:emit", RawBytes{"\x01\x02"});
  EXPECT_EQ(text_of(raw), "invalid arguments for event:emit: expected JSON arguments, got raw bytes");
}

TEST(ShellInterfaces, ABodyThatIsNotJsonIsRefusedEvenWhereNoArgumentIsRead) {
  struct Case {
    const char* interface;
    const char* json;
    const char* message;
  };
  // In the first text the opening brace at column 1 starts an object and the brace at column 2
  // cannot start a key, hence column 2. What follows the prefix is the JSON library's own wording,
  // so a change of that library can alter the expected text.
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
  // An array passes here, though event:emit refuses one: the demand for a map comes from
  // interfaces that read fields.
  EXPECT_EQ(text_of(call(host, "main", "app:name", R"([1,{"x":null}])")), "\"Lorvane\"");
  EXPECT_EQ(text_of(answer_shell_interface(host, "main", "app:name", RawBytes{"{{{"})), "\"Lorvane\"");
}

TEST(ShellInterfaces, AnswersFactsAndTitleAndRefusesTheRest) {
  FakeHost host;
  // These three values are spelled out, so a change of version, name or identifier in the
  // application has to be made here as well.
  EXPECT_EQ(text_of(call(host, "main", "app:version", "{}")), "\"0.1.3\"");
  EXPECT_EQ(text_of(call(host, "main", "app:name", "{}")), "\"Lorvane\"");
  EXPECT_EQ(text_of(call(host, "main", "app:identifier", "{}")), "\"app.lorvane.Lorvane\"");
  // The quotes are escaped in the request, plain in the host's title, and escaped again in the
  // reply, so the title goes through decoding and encoding once each.
  call(host, "w1", "window:set_title", R"({"title":"Renamed \"x\""})");
  EXPECT_EQ(host.titles["w1"], "Renamed \"x\"");
  EXPECT_EQ(text_of(call(host, "w1", "window:title", "{}")), R"("Renamed \"x\"")");

  // An unsupported name gets its own status, so a page can tell it from a call with bad arguments.
  SchemeReply unsupported = call(host, "main", "tray:new", "{}");
  EXPECT_EQ(unsupported.status, 501);
  EXPECT_EQ(text_of(unsupported), "shell interface tray:new is not supported");
}

TEST(ShellInterfaces, WindowRequestsReachTheCallingWindow) {
  struct Case {
    const char* interface;
    const char* json;
    WindowAction action;
  };
  // Each request maps to one action on the window that called. window:set_fullscreen is the
  // exception with two: its boolean picks between entering and leaving.
  const Case cases[] = {
      {"window:show", "{}", WindowAction::show},
      {"window:unminimize", "{}", WindowAction::unminimize},
      {"window:set_focus", "{}", WindowAction::focus},
      {"window:destroy", "{}", WindowAction::destroy},
      {"window:start_dragging", "{}", WindowAction::start_move_drag},
      {"window:set_fullscreen", R"({"fullscreen":true})", WindowAction::enter_full_screen},
      {"window:set_fullscreen", R"({"fullscreen":false})", WindowAction::leave_full_screen},
      // Nobody listens for the close request: the window goes at once.
      {"window:close", "{}", WindowAction::destroy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.interface) + " " + c.json);
    FakeHost host;
    SchemeReply reply = call(host, "w3", c.interface, c.json);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(text_of(reply), "null");
    // The label must be the caller's, w3; the JSON names no window, so the label passed beside it
    // is the one source for it.
    EXPECT_EQ(host.actions, (decltype(host.actions){{"w3", c.action}}));

    // The same call on the same host now fails. The arguments are still fine, so the status is 500
    // and not 400, with the host's error as the text.
    host.gone = true;
    SchemeReply failed = call(host, "w3", c.interface, c.json);
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(text_of(failed), "window w3 is gone");
  }
}

TEST(ShellInterfaces, AClosePutToAListeningPageWaitsForThePage) {
  FakeHost host;
  call(host, "main", "event:listen", R"({"event":"window:close-requested","id":1})");
  // Another window listening everywhere hears of it, but only the page of the window decides.
  call(host, "w1", "event:listen", R"({"event":"window:close-requested","id":1,"everywhere":true})");

  // The reply is null just as for a close that went through, so a page cannot tell from it whether
  // the window is gone. Here the window stays and the event is what happened.
  EXPECT_EQ(text_of(call(host, "main", "window:close", "{}")), "null");
  EXPECT_TRUE(host.actions.empty());
  const std::string envelope = R"({"event":"window:close-requested","target":"main","payload":null})";
  EXPECT_EQ(host.delivered, (decltype(host.delivered){{"main", envelope}, {"w1", envelope}}));
  EXPECT_TRUE(hand_close_to_page(host, "main"));
  // w1 does listen for this event, but everywhere, for the sake of other windows. Such a listener
  // does not hold back the close of its own window, which is why the close below destroys w1 at
  // once.
  EXPECT_FALSE(hand_close_to_page(host, "w1"));

  call(host, "w1", "window:close", "{}");
  EXPECT_EQ(host.actions, (decltype(host.actions){{"w1", WindowAction::destroy}}));
}

TEST(ShellInterfaces, ResizeDragsNameTheirEdge) {
  FakeHost host;
  EXPECT_EQ(call(host, "main", "window:start_resize_dragging", R"({"direction":"SouthEast"})").status, 200);
  EXPECT_EQ(call(host, "main", "window:start_resize_dragging", R"({"direction":"North"})").status, 200);
  EXPECT_EQ(host.resize_drags,
            (decltype(host.resize_drags){{"main", ResizeEdge::south_east}, {"main", ResizeEdge::north}}));
  // "Up" has the right type but is no known direction, so it counts as an argument error and the
  // host is never asked.
  SchemeReply unknown = call(host, "main", "window:start_resize_dragging", R"({"direction":"Up"})");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(text_of(unknown), "invalid arguments for window:start_resize_dragging: unknown direction `Up`");
  // A missing flag is refused rather than read as false, which would take the window out of full
  // screen.
  SchemeReply missing = call(host, "main", "window:set_fullscreen", "{}");
  EXPECT_EQ(text_of(missing), "invalid arguments for window:set_fullscreen: missing field `fullscreen`");
  // Still the two drags from above: neither refused call left a trace.
  EXPECT_EQ(host.resize_drags.size(), 2u);
  EXPECT_TRUE(host.actions.empty());
}

TEST(ShellInterfaces, AWindowPlacesAndSizesItselfInLogicalPoints) {
  FakeHost host;
  // Fractions and negative positions are accepted, as a window may sit left of or above the
  // origin. The minimum of 1 applies to sizes.
  EXPECT_EQ(text_of(call(host, "rec-bar", "window:set_position", R"({"x":520.5,"y":-40})")), "null");
  EXPECT_EQ(text_of(call(host, "rec-bar", "window:set_size", R"({"width":612,"height":88})")), "null");
  EXPECT_EQ(host.placed, (std::vector<FakeHost::Placed>{{"rec-bar", "position", 520.5, -40}, {"rec-bar", "size", 612, 88}}));

  struct Case {
    const char* interface;
    const char* json;
    const char* message;
  };
  // 1e300 is valid JSON and a finite double, so it is the limit of 100000 that stops it. A width
  // of 0 fails the minimum although the height of 44 is fine, and the text "400" is not converted
  // to a number.
  const Case refused[] = {
      {"window:set_position", R"({"x":1})", "invalid arguments for window:set_position: missing field `y`"},
      {"window:set_position", R"({"x":1e300,"y":0})",
       "invalid arguments for window:set_position: the numbers must be finite and within 100000"},
      {"window:set_size", R"({"width":0,"height":44})",
       "invalid arguments for window:set_size: the size must be at least 1 by 1"},
      {"window:set_size", R"({"width":"400","height":44})",
       "invalid arguments for window:set_size: invalid type: string \"400\", expected f64"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.interface) + " " + c.json);
    SchemeReply reply = call(host, "rec-bar", c.interface, c.json);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(text_of(reply), c.message);
  }
  EXPECT_EQ(host.placed.size(), 2u);

  host.gone = true;
  // 10 by 10 passes the argument checks, so this failure comes from the host and gives 500.
  SchemeReply failed = call(host, "rec-bar", "window:set_size", R"({"width":10,"height":10})");
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(text_of(failed), "window rec-bar is gone");
}

TEST(ShellInterfaces, AnswersWindowFactsAndScreens) {
  FakeHost host;
  // In order: focused, full screen, scale factor. The two booleans differ, so a reply that mixed
  // them up would fail.
  host.facts = {true, false, 2.0};
  EXPECT_EQ(text_of(call(host, "main", "window:is_focused", "{}")), "true");
  EXPECT_EQ(text_of(call(host, "main", "window:is_fullscreen", "{}")), "false");
  // The scale is written as a floating-point number even when whole, so 2.0 and not 2. Pixel
  // values, as in the monitors below, have no decimal point.
  EXPECT_EQ(text_of(call(host, "main", "window:scale_factor", "{}")), "2.0");
  // No screens yet: the list is empty but still a list, while the two single-monitor calls answer
  // null with success.
  EXPECT_EQ(text_of(call(host, "main", "window:available_monitors", "{}")), "[]");
  EXPECT_EQ(text_of(call(host, "main", "window:primary_monitor", "{}")), "null");
  EXPECT_EQ(text_of(call(host, "main", "window:current_monitor", "{}")), "null");

  // One loses a strip of 24 at the top of its work area, leaving 1000 - 24 = 976 in height. Two
  // begins at x = 1600, where One ends, and its work area is the whole screen.
  host.screens = {{"One", {{0, 0}, {1600, 1000}}, {{0, 24}, {1600, 976}}, 1.0},
                  {"Two", {{1600, 0}, {3840, 2160}}, {{1600, 0}, {3840, 2160}}, 2.0}};
  const std::string one =
      R"({"name":"One","position":{"x":0,"y":0},"size":{"width":1600,"height":1000},)"
      R"("workArea":{"position":{"x":0,"y":24},"size":{"width":1600,"height":976}},"scaleFactor":1.0})";
  const std::string two =
      R"({"name":"Two","position":{"x":1600,"y":0},"size":{"width":3840,"height":2160},)"
      R"("workArea":{"position":{"x":1600,"y":0},"size":{"width":3840,"height":2160}},"scaleFactor":2.0})";
  EXPECT_EQ(text_of(call(host, "main", "window:available_monitors", "{}")), "[" + one + "," + two + "]");
  // The host has no call for a primary monitor; the first of monitors() is taken. The current one
  // comes from current_monitor, which in the fake is the last.
  EXPECT_EQ(text_of(call(host, "main", "window:primary_monitor", "{}")), one);
  EXPECT_EQ(text_of(call(host, "main", "window:current_monitor", "{}")), two);

  EXPECT_EQ(text_of(call(host, "main", "window:cursor_position", "{}")), R"({"x":-40,"y":1200})");

  host.gone = true;
  EXPECT_EQ(call(host, "main", "window:is_focused", "{}").status, 500);
  SchemeReply no_pointer = call(host, "main", "window:cursor_position", "{}");
  EXPECT_EQ(no_pointer.status, 500);
  EXPECT_EQ(text_of(no_pointer), "no pointer");
}

// Every answer a drag call gave, in order.
std::vector<SchemeReply> drag(FakeHost& host, std::string json) {
  // The callback refers to this local vector, so the helper suits calls that are answered before
  // it returns. A drag that the host accepts is answered later and needs a vector owned by the
  // test.
  std::vector<SchemeReply> answers;
  answer_shell_call(host, "main", "drag:start_drag", JsonText{std::move(json)},
                    [&answers](SchemeReply reply) { answers.push_back(std::move(reply)); });
  return answers;
}

// Built through the JSON library so that unusual characters in a path, a NUL included, are escaped
// properly. An empty list still becomes an array, so it fails for having no files and not for its
// type.
std::string drag_arguments(const std::vector<std::string>& items, const std::string& icon) {
  lv_base::json::Json args = lv_base::json::Json::object();
  args["item"] = items;
  args["icon"] = icon;
  return lv_base::json::to_compact_text(args);
}

TEST(ShellInterfaces, ADragOfAPreparedFileIsAnsweredOnceItIsOver) {
  PreparedDrag prepared;
  FakeHost host;
  // Needed before the call: with no drag root even a prepared file is turned down.
  host.drag_root = prepared.root;
  std::vector<SchemeReply> answers;
  answer_shell_call(host, "main", "drag:start_drag",
                    JsonText{drag_arguments({prepared.file.string()}, prepared.icon.string())},
                    [&answers](SchemeReply reply) { answers.push_back(std::move(reply)); });
  ASSERT_EQ(host.drags.size(), 1u);
  EXPECT_EQ(host.drags[0].first, "main");
  EXPECT_EQ(host.drags[0].second.files, (std::vector<std::filesystem::path>{prepared.file}));
  EXPECT_EQ(host.drags[0].second.icon, prepared.icon);
  EXPECT_TRUE(answers.empty());  // the page waits while the user drags

  // The first end decides. The second, with a different result, must neither add an answer nor
  // change the one given.
  host.end_drag(DragEnd::cancelled);
  host.end_drag(DragEnd::dropped);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, 200);
  EXPECT_EQ(text_of(answers[0]), R"({"result":"cancelled"})");

  answers.clear();
  answer_shell_call(host, "main", "drag:start_drag",
                    JsonText{drag_arguments({prepared.file.string()}, prepared.icon.string())},
                    [&answers](SchemeReply reply) { answers.push_back(std::move(reply)); });
  // end_drag now belongs to the second drag, whose answer is independent of the one already
  // finished.
  host.end_drag(DragEnd::dropped);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(text_of(answers[0]), R"({"result":"dropped"})");
}

TEST(ShellInterfaces, DragsRefuseWhatThePageMayNotDrag) {
  PreparedDrag prepared;
  const std::string file = prepared.file.string();
  const std::string icon = prepared.icon.string();
  // The 403 cases are readable but name a path that may not leave; the 400 cases cannot be used as
  // arguments. Items count from 0, so the good file is item 0 and the NUL path item 1. Cut at its
  // NUL, as a C string would be, that path would look like the prepared file. 101 copies are one
  // over the limit of 100. The last text has 8 characters, so its end is reported at column 9.
  const struct {
    std::string arguments;
    int status;
    std::string text;
  } cases[] = {
      {drag_arguments({prepared.users_file.string()}, icon), 403,
       "drag:start_drag refused: item 0: it is not a file prepared for dragging out"},
      {drag_arguments({file, file + std::string(1, '\0') + ".txt"}, icon), 403,
       "drag:start_drag refused: item 1: the path holds a NUL byte"},
      {drag_arguments({file}, "/etc/passwd"), 403,
       "drag:start_drag refused: the icon: it is not a file prepared for dragging out"},
      {drag_arguments({}, icon), 400, "invalid arguments for drag:start_drag: no file to drag"},
      {drag_arguments(std::vector<std::string>(101, file), icon), 400,
       "invalid arguments for drag:start_drag: more than 100 files to drag"},
      {R"({"item":"/x.png","icon":"/y.png"})", 400,
       "invalid arguments for drag:start_drag: invalid type: string \"/x.png\", expected a sequence"},
      {R"({"item":["/x.png"]})", 400, "invalid arguments for drag:start_drag: missing field `icon`"},
      {"[1]", 400, "invalid arguments for drag:start_drag: invalid type: sequence, expected a map"},
      {"{\"item\":", 400,
       "invalid arguments for drag:start_drag: parse error at line 1, column 9: syntax error while parsing "
       "value - unexpected end of input; expected '[', '{', or a literal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    FakeHost host;
    // With the root known, a refusal must come from the arguments and not from a missing drag
    // folder.
    host.drag_root = prepared.root;
    auto answers = drag(host, c.arguments);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, c.status);
    EXPECT_EQ(text_of(answers[0]), c.text);
    // A refused request never reaches the host, even when some of its items were fine.
    EXPECT_TRUE(host.drags.empty());
  }
}

TEST(ShellInterfaces, ADragThatCannotStartIsAnsweredAtOnce) {
  PreparedDrag prepared;
  const std::string arguments = drag_arguments({prepared.file.string()}, prepared.icon.string());
  FakeHost host;
  auto answers = drag(host, arguments);  // no drag folder known
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, 500);
  EXPECT_EQ(text_of(answers[0]), "files cannot be dragged out: there is no drag folder");

  // The paths now pass, so the call gets as far as the host, whose own failure is answered once
  // and at once.
  host.drag_root = prepared.root;
  host.gone = true;
  answers = drag(host, arguments);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, 500);
  EXPECT_EQ(text_of(answers[0]), "window main is gone");

  SchemeReply raw;
  answer_shell_call(host, "main", "drag:start_drag", RawBytes{"\x01"}, [&raw](SchemeReply r) { raw = std::move(r); });
  EXPECT_EQ(raw.status, 400);
  SchemeReply other;
  // An interface that never waits can be called this way too; its callback has run by the time the
  // call returns.
  answer_shell_call(host, "main", "app:name", JsonText{"{}"}, [&other](SchemeReply r) { other = std::move(r); });
  EXPECT_EQ(text_of(other), "\"Lorvane\"");
}

// Every answer a call that may answer later gave so far.
struct LaterAnswers {
  std::vector<SchemeReply> replies;
  // The callback holds this, so the object must stay in place and outlive the call it was handed
  // to.
  Finish finish() {
    return [this](SchemeReply reply) { replies.push_back(std::move(reply)); };
  }
};

TEST(ShellInterfaces, OpenDialogsAnswerOnceTheUserHasChosen) {
  FakeHost host;
  LaterAnswers answers;
  // The request carries no title, so the dialog falls back to "Open".
  answer_shell_call(host, "w2", "dialog:open",
                    JsonText{R"({"multiple":true,"directory":false,"filters":[{"name":"Images","extensions":["png","jpg"]}]})"},
                    answers.finish());
  ASSERT_EQ(host.choices.size(), 1u);
  EXPECT_EQ(host.choices[0].first, "w2");
  const FileChoice& choice = host.choices[0].second;
  EXPECT_EQ(choice.mode, ChoiceMode::open_files);
  EXPECT_TRUE(choice.multiple);
  EXPECT_EQ(choice.title, "Open");
  ASSERT_EQ(choice.filters.size(), 1u);
  EXPECT_EQ(choice.filters[0].name, "Images");
  EXPECT_EQ(choice.filters[0].extensions, (std::vector<std::string>{"png", "jpg"}));
  EXPECT_TRUE(answers.replies.empty());  // the page waits while the dialog shows
  host.answer_choice({"/a/one.png", "/b/two.jpg"});
  ASSERT_EQ(answers.replies.size(), 1u);
  EXPECT_EQ(answers.replies[0].status, 200);
  // With multiple set the answer is an array, in the order the host gave the paths.
  EXPECT_EQ(text_of(answers.replies[0]), R"(["/a/one.png","/b/two.jpg"])");

  // One folder: a single path; dismissed: null.
  const struct {
    const char* interface;
    const char* arguments;
    ChoiceMode mode;
    std::vector<std::string> chosen;
    const char* answer;
  } cases[] = {
      {"dialog:open", R"({"multiple":false,"directory":true,"filters":[]})", ChoiceMode::open_folder, {"/pictures"},
       R"("/pictures")"},
      {"dialog:open", R"({"directory":true})", ChoiceMode::open_folder, {}, "null"},
      {"dialog:open", "{}", ChoiceMode::open_files, {"/x.png"}, R"("/x.png")"},
      {"dialog:save", R"({"defaultPath":"/out/Export.png","filters":[]})", ChoiceMode::save, {"/out/final.png"},
       R"("/out/final.png")"},
      {"dialog:save", R"({"defaultPath":null})", ChoiceMode::save, {}, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Each case needs its own host, as the checks expect exactly one recorded choice.
    FakeHost dialogs;
    LaterAnswers later;
    answer_shell_call(dialogs, "main", c.interface, JsonText{c.arguments}, later.finish());
    ASSERT_EQ(dialogs.choices.size(), 1u);
    EXPECT_EQ(dialogs.choices[0].second.mode, c.mode);
    EXPECT_FALSE(dialogs.choices[0].second.multiple);
    dialogs.answer_choice(c.chosen);
    ASSERT_EQ(later.replies.size(), 1u);
    EXPECT_EQ(text_of(later.replies[0]), c.answer);
  }
}

TEST(ShellInterfaces, TheSaveDialogProposesThePagesPath) {
  FakeHost host;
  LaterAnswers answers;
  answer_shell_call(host, "main", "dialog:save",
                    JsonText{R"({"defaultPath":"/out/Export.png","filters":[{"name":"PNG","extensions":["png"]}]})"},
                    answers.finish());
  ASSERT_EQ(host.choices.size(), 1u);
  // No title was sent here either; a save dialog gets its own default.
  EXPECT_EQ(host.choices[0].second.title, "Save");
  EXPECT_EQ(host.choices[0].second.default_path, "/out/Export.png");
}

TEST(ShellInterfaces, DialogCallsThatCannotBeReadAreRefusedAtOnce) {
  // The NUL is written as a six-character JSON escape, so the text itself parses and it is the
  // check on defaultPath that refuses it. A filter without extensions is refused as a whole rather
  // than read as one that matches nothing.
  const struct {
    const char* interface;
    std::string arguments;
    std::string text;
  } cases[] = {
      {"dialog:open", R"({"filters":[{"name":"Images"}]})",
       "invalid arguments for dialog:open: missing field `extensions`"},
      {"dialog:open", R"({"multiple":"yes"})",
       "invalid arguments for dialog:open: invalid type: string \"yes\", expected a boolean"},
      {"dialog:save", std::string(R"({"defaultPath":"/out/a)") + "\\u0000" + R"(.png"})",
       "invalid arguments for dialog:save: defaultPath holds a NUL byte"},
      {"dialog:save", "[]", "invalid arguments for dialog:save: invalid type: sequence, expected a map"},
      {"dialog:message", R"({"title":"Note"})", "invalid arguments for dialog:message: missing field `message`"},
      {"dialog:message", R"({"message":"Hi","kind":"shout"})",
       "invalid arguments for dialog:message: unknown kind `shout`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    FakeHost host;
    LaterAnswers answers;
    answer_shell_call(host, "main", c.interface, JsonText{c.arguments}, answers.finish());
    ASSERT_EQ(answers.replies.size(), 1u);
    EXPECT_EQ(answers.replies[0].status, 400);
    EXPECT_EQ(text_of(answers.replies[0]), c.text);
    // Nothing may have been shown to the user for a request that was answered with an error.
    EXPECT_TRUE(host.choices.empty());
    EXPECT_TRUE(host.messages.empty());
  }
}

TEST(ShellInterfaces, AMessageIsAnsweredWhenClosed) {
  FakeHost host;
  LaterAnswers answers;
  answer_shell_call(host, "w1", "dialog:message", JsonText{R"({"message":"Saved","kind":"warning"})"},
                    answers.finish());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, "w1");
  EXPECT_EQ(host.messages[0].second.message, "Saved");
  // Without a title of its own, a message carries the application's name.
  EXPECT_EQ(host.messages[0].second.title, "Lorvane");
  EXPECT_EQ(host.messages[0].second.kind, MessageKind::warning);
  EXPECT_TRUE(answers.replies.empty());
  // Closing a message brings back no choice, so the reply is a plain null.
  host.close_message();
  ASSERT_EQ(answers.replies.size(), 1u);
  EXPECT_EQ(text_of(answers.replies[0]), "null");
}

}  // namespace
}  // namespace lv_shell::detail
