/*
 * Answers the shell calls of a page. answer_shell_call is the way in: file drags and dialogs go to
 * functions that keep the finish callback until the user is done, and the rest go to
 * answer_shell_interface, which replies at once. Either way the body is parsed, its fields are
 * read into locals and checked, and only then is the host asked to act. Bad arguments answer 400,
 * a refused drag file 403, a host failure 500 and an unsupported name 501. Event listeners live in
 * the host's routes, which listen and unlisten change and which sending and closing consult.
 */
#include "shell_interfaces.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <memory>
#include <optional>
#include <utility>

#include "ipc_route.hpp"
#include "lv_base/json_read.hpp"
#include "lv_base/json_write.hpp"
#include "lv_shell/config.hpp"

namespace lv_shell {

// {"name": ..., "extensions": [...]}, as the pages' dialog calls send them.
static lv_base::json::Status read_json(const lv_base::json::Json& v, FileFilter& out,
                                       const lv_base::json::ReadContext& ctx) {
  // Not called by name here: the JSON reader picks this overload by its FileFilter parameter when
  // it fills the filters of a file dialog. Leaving out either key makes the read fail.
  const lv_base::json::Field fields[] = {lv_base::json::required("name", out.name),
                                         lv_base::json::required("extensions", out.extensions)};
  return lv_base::json::read_record(v, "struct FileFilter", fields, ctx);
}

}  // namespace lv_shell

namespace lv_shell::detail {
namespace {

namespace json = lv_base::json;

// A call that succeeds with nothing to tell passes nullptr, so the page gets the JSON text null.
SchemeReply answer_json(const json::Json& value) { return json_reply(json::to_compact_text(value)); }

SchemeReply invalid_arguments(std::string_view interface, std::string_view message) {
  return refusal_reply(fmt::format("invalid arguments for {}: {}", interface, message), 400);
}

// The JSON of a call (none for raw bytes), or the refusal to send. Every JSON body is read, also for
// the interfaces that take no argument: a caller that sends garbage learns so.
std::expected<std::optional<json::Json>, SchemeReply> read_body(std::string_view interface,
                                                                const Payload& payload) {
  // Raw bytes are not an error at this point. Interfaces without arguments ignore the missing
  // JSON, and the others are refused later by arguments().
  const auto* text = std::get_if<JsonText>(&payload);
  if (!text) return std::nullopt;
  auto parsed = json::parse_strict(text->text);
  if (!parsed) return std::unexpected(invalid_arguments(interface, parsed.error().message));
  return std::move(*parsed);
}

// The argument object of a call, or the refusal to send.
std::expected<json::Json, SchemeReply> arguments(std::string_view interface, std::optional<json::Json> body) {
  if (!body) return std::unexpected(invalid_arguments(interface, "expected JSON arguments, got raw bytes"));
  // Valid JSON of another kind, such as a list, a string or null, is refused as well: the field
  // readers expect an object.
  if (!body->is_object())
    return std::unexpected(invalid_arguments(interface, json::invalid_type(*body, "a map").message));
  return std::move(*body);
}

// Reads the named fields of `args`; a refusal when one is missing or of the wrong type.
std::optional<SchemeReply> read_fields(std::string_view interface, const json::Json& args,
                                       std::initializer_list<json::Field> fields) {
  // The span only borrows the braced list of the caller, which lives until the end of the calling
  // expression, so it must not be kept. A returned value means failure here and none means
  // success, so callers return it before they use their variables.
  std::span<const json::Field> list(fields.begin(), fields.size());
  if (auto status = json::read_record(args, "arguments", list, {}); !status) {
    return invalid_arguments(interface, status.error().message);
  }
  return std::nullopt;
}

// A missing payload and an explicit null give the same text. The result is JSON, not plain text:
// the string a comes out with its quotes.
std::string payload_text(const json::Json& args) {
  auto found = args.find("payload");
  return found == args.end() ? "null" : json::to_compact_text(*found);
}

// Serves both emitting interfaces. With to_target the target field is required and limits the
// recipients; without it the field is not read, and send_event gets no target.
SchemeReply emit(ShellHost& host, std::string_view interface, const json::Json& args, bool to_target) {
  std::string event;
  std::string target;
  auto refusal = to_target ? read_fields(interface, args,
                                         {json::required("target", target), json::required("event", event)})
                           : read_fields(interface, args, {json::required("event", event)});
  if (refusal) return std::move(*refusal);
  if (!is_valid_event_name(event))
    return invalid_arguments(interface, fmt::format("invalid event name `{}`", event));
  // A failure here means the envelope could not be built from what the page sent, so it is
  // answered as bad arguments and not as a host failure.
  auto sent = send_event(host, event, to_target ? std::optional<std::string_view>(target) : std::nullopt,
                         payload_text(args));
  if (!sent) return invalid_arguments(interface, sent.error().message);
  return answer_json(nullptr);
}

// The page supplies the id, and the route is stored under the caller's label together with it;
// unlisten must come from the same window with the same id. Leaving out everywhere means false.
SchemeReply listen(ShellHost& host, std::string_view caller, std::string_view interface,
                   const json::Json& args) {
  std::string event;
  std::uint64_t id = 0;
  bool everywhere = false;
  if (auto refusal = read_fields(interface, args,
                                 {json::required("event", event), json::required("id", id),
                                  json::defaulted("everywhere", everywhere)})) {
    return std::move(*refusal);
  }
  if (!is_valid_event_name(event))
    return invalid_arguments(interface, fmt::format("invalid event name `{}`", event));
  // The event name is moved away here, so the check above, which also quotes it in its message,
  // has to come first.
  host.event_routes().listen(std::string(caller), id, std::move(event), everywhere);
  return answer_json(nullptr);
}

SchemeReply unlisten(ShellHost& host, std::string_view caller, std::string_view interface,
                     const json::Json& args) {
  std::uint64_t id = 0;
  if (auto refusal = read_fields(interface, args, {json::required("id", id)})) return std::move(*refusal);
  // The answer is null in any case: the page is not told whether the id was registered.
  host.event_routes().unlisten(std::string(caller), id);
  return answer_json(nullptr);
}

SchemeReply set_title(ShellHost& host, std::string_view caller, std::string_view interface,
                      const json::Json& args) {
  std::string title;
  if (auto refusal = read_fields(interface, args, {json::required("title", title)}))
    return std::move(*refusal);
  host.set_window_title(caller, title);
  return answer_json(nullptr);
}

// For calls whose arguments were fine but which the host could not carry out, hence 500 and not
// the 400 of invalid_arguments.
SchemeReply shell_failure(const ShellError& error) { return refusal_reply(error.message, 500); }

// Turns the outcome of a host action into the reply, so a handler can return the host call
// directly: success answers null, failure the host's message.
SchemeReply done(const std::expected<void, ShellError>& result) {
  if (!result) return shell_failure(result.error());
  return answer_json(nullptr);
}

// Builds a point or a size, depending on the keys: "x", 3, "y", 4 gives {"x":3,"y":4}.
json::Json pair_json(std::string_view first_key, int first, std::string_view second_key, int second) {
  json::Json value = json::Json::object();
  value[std::string(first_key)] = first;
  value[std::string(second_key)] = second;
  return value;
}

// Nests the two pairs, giving {"position":{"x","y"},"size":{"width","height"}}.
json::Json rect_json(const PixelRect& rect) {
  json::Json value = json::Json::object();
  value["position"] = pair_json("x", rect.position.x, "y", rect.position.y);
  value["size"] = pair_json("width", rect.size.width, "height", rect.size.height);
  return value;
}

json::Json monitor_json(const Monitor& monitor) {
  json::Json value = json::Json::object();
  value["name"] = monitor.name;
  // The frame is flattened: its position and size become keys of the monitor itself, while the
  // work area keeps the nested form under workArea.
  json::Json frame = rect_json(monitor.frame);
  value["position"] = frame["position"];
  value["size"] = frame["size"];
  value["workArea"] = rect_json(monitor.work_area);
  value["scaleFactor"] = monitor.scale_factor;
  return value;
}

// Having no monitor is a valid answer, sent as null, and not a failure.
json::Json optional_monitor_json(const std::optional<Monitor>& monitor) {
  return monitor ? monitor_json(*monitor) : json::Json(nullptr);
}

// The page names edges the way the desktop shells' script interfaces do.
std::optional<ResizeEdge> resize_edge(std::string_view name) {
  static constexpr std::pair<std::string_view, ResizeEdge> names[] = {
      {"North", ResizeEdge::north}, {"NorthEast", ResizeEdge::north_east}, {"East", ResizeEdge::east},
      {"SouthEast", ResizeEdge::south_east}, {"South", ResizeEdge::south}, {"SouthWest", ResizeEdge::south_west},
      {"West", ResizeEdge::west}, {"NorthWest", ResizeEdge::north_west}};
  // The match is exact and case-sensitive: "NorthEast" is known, "northeast" is not.
  for (const auto& [text, edge] : names) {
    if (text == name) return edge;
  }
  return std::nullopt;
}

// One interface covers both directions, since the boolean picks between the host's two separate
// actions.
SchemeReply set_full_screen(ShellHost& host, std::string_view caller, std::string_view interface,
                            const json::Json& args) {
  bool full_screen = false;
  if (auto refusal = read_fields(interface, args, {json::required("fullscreen", full_screen)}))
    return std::move(*refusal);
  return done(host.act_on_window(caller, full_screen ? WindowAction::enter_full_screen
                                                     : WindowAction::leave_full_screen));
}

// A window's own place or size, in logical points: {"x", "y"} or {"width", "height"}.
SchemeReply place_window(ShellHost& host, std::string_view caller, std::string_view interface,
                         const json::Json& args) {
  // Both interfaces share this function. The name chooses the keys to read, whether the lower
  // bound applies and which host call is made.
  const bool sizing = interface == "window:set_size";
  double a = 0;
  double b = 0;
  if (auto refusal = read_fields(interface, args, {json::required(sizing ? "width" : "x", a),
                                                   json::required(sizing ? "height" : "y", b)}))
    return std::move(*refusal);
  // Beyond any desktop: a page's arithmetic gone wrong, not a place.
  constexpr double reach = 100000;
  // The finite test is needed beside the range test: a comparison with NaN is false, so NaN would
  // slip past the reach check. The limit itself is allowed, so -100000 passes and 100000.5 does
  // not.
  if (!std::isfinite(a) || !std::isfinite(b) || std::abs(a) > reach || std::abs(b) > reach)
    return invalid_arguments(interface, "the numbers must be finite and within 100000");
  // Only sizes have a lower bound. A position may be zero or negative, but a size of 0.5 by 300 is
  // refused.
  if (sizing && (a < 1 || b < 1)) return invalid_arguments(interface, "the size must be at least 1 by 1");
  return done(sizing ? host.size_window(caller, a, b) : host.move_window(caller, a, b));
}

// The direction is resolved before the host is asked, so an unknown name is the caller's error
// (400) and not a failed drag (500).
SchemeReply start_resize_drag(ShellHost& host, std::string_view caller, std::string_view interface,
                              const json::Json& args) {
  std::string direction;
  if (auto refusal = read_fields(interface, args, {json::required("direction", direction)}))
    return std::move(*refusal);
  auto edge = resize_edge(direction);
  if (!edge) return invalid_arguments(interface, fmt::format("unknown direction `{}`", direction));
  return done(host.start_resize_drag(caller, *edge));
}

// A page that listens for the close request gets the event instead, and its window stays open. The
// null answer then means that the request was handed over, not that the window is gone. Without a
// listener the window is destroyed at once.
SchemeReply close(ShellHost& host, std::string_view caller) {
  if (hand_close_to_page(host, std::string(caller))) return answer_json(nullptr);
  return done(host.act_on_window(caller, WindowAction::destroy));
}

// Fetches the caller's window facts and lets pick choose the one to send. The result of pick must
// convert to JSON; a failure to get the facts answers 500 and pick is not called.
template <class Pick>
SchemeReply fact(ShellHost& host, std::string_view caller, Pick pick) {
  auto facts = host.window_facts(caller);
  if (!facts) return shell_failure(facts.error());
  return answer_json(pick(*facts));
}

// The window interfaces without arguments; none for any other name.
std::optional<SchemeReply> answer_plain_window_interface(ShellHost& host, std::string_view caller,
                                                         std::string_view interface) {
  // These need nothing but the caller's label, so a further interface of this kind takes only a
  // row here. window:close is handled apart, because the page may take it over.
  static constexpr std::pair<std::string_view, WindowAction> actions[] = {
      {"window:show", WindowAction::show},
      {"window:unminimize", WindowAction::unminimize},
      {"window:set_focus", WindowAction::focus},
      {"window:destroy", WindowAction::destroy},
      {"window:start_dragging", WindowAction::start_move_drag}};
  for (const auto& [name, action] : actions) {
    if (name == interface) return done(host.act_on_window(caller, action));
  }
  if (interface == "window:close") return close(host, caller);
  if (interface == "window:is_focused") return fact(host, caller, [](const WindowFacts& f) { return f.focused; });
  if (interface == "window:is_fullscreen")
    return fact(host, caller, [](const WindowFacts& f) { return f.full_screen; });
  if (interface == "window:scale_factor")
    return fact(host, caller, [](const WindowFacts& f) { return f.scale_factor; });
  if (interface == "window:available_monitors") {
    json::Json list = json::Json::array();
    for (const Monitor& monitor : host.monitors()) list.push_back(monitor_json(monitor));
    return answer_json(list);
  }
  if (interface == "window:primary_monitor") {
    // The first monitor is taken as the primary one, so this relies on the order in which the host
    // lists them. An empty list answers null.
    auto monitors = host.monitors();
    return answer_json(monitors.empty() ? json::Json(nullptr) : monitor_json(monitors.front()));
  }
  if (interface == "window:cursor_position") {
    auto position = host.cursor_position();
    if (!position) return shell_failure(position.error());
    return answer_json(pair_json("x", position->x, "y", position->y));
  }
  if (interface == "window:current_monitor") {
    auto monitor = host.current_monitor(caller);
    // Two levels: a failed lookup answers 500, while a lookup that finds no monitor for the window
    // answers null.
    if (!monitor) return shell_failure(monitor.error());
    return answer_json(optional_monitor_json(*monitor));
  }
  // None is no refusal: it sends the caller on to the interfaces that take arguments.
  return std::nullopt;
}

constexpr std::string_view start_drag_interface = "drag:start_drag";
constexpr std::size_t max_dragged_files = 100;

// {"item": [paths], "icon": path}, where every path must be a file prepared for dragging out.
std::expected<FileDrag, SchemeReply> read_file_drag(ShellHost& host, std::string_view interface,
                                                    const json::Json& args) {
  std::vector<std::string> items;
  std::string icon;
  if (auto refusal = read_fields(interface, args, {json::required("item", items), json::required("icon", icon)}))
    return std::unexpected(std::move(*refusal));
  // An empty list would pass the loop below without a single check and start a drag with no files.
  if (items.empty()) return std::unexpected(invalid_arguments(interface, "no file to drag"));
  // Each is checked on the UI thread.
  if (items.size() > max_dragged_files)
    return std::unexpected(invalid_arguments(interface, fmt::format("more than {} files to drag", max_dragged_files)));
  // The files and the icon are all checked against this one folder. Its absence is the shell's
  // trouble and not the caller's, hence 500.
  const auto root = host.drag_out_root();
  if (!root) return std::unexpected(refusal_reply("files cannot be dragged out: there is no drag folder", 500));
  // A well-formed path that may not be dragged answers 403, which the page can tell from the 400
  // of malformed arguments.
  const auto refused = [interface](std::string_view what, const std::string& why) {
    return refusal_reply(fmt::format("{} refused: {} {}", interface, what, why), 403);
  };
  FileDrag drag;
  // The first refused file ends the call, so a drag never starts with part of its list. The index
  // in the message counts from zero: the second file is "item 1:".
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto file = prepared_drag_file(items[i], *root);
    if (!file) return std::unexpected(refused(fmt::format("item {}:", i), file.error()));
    drag.files.push_back(std::move(*file));
  }
  // The icon path comes from the page too, so it must pass the same test as the files.
  auto icon_file = prepared_drag_file(icon, *root);
  if (!icon_file) return std::unexpected(refused("the icon:", icon_file.error()));
  drag.icon = std::move(*icon_file);
  return drag;
}

// The argument object of a call that answers later, or the refusal to send at once.
std::expected<json::Json, SchemeReply> call_arguments(std::string_view interface, const Payload& payload) {
  // Joins parsing and the object check for the handlers that receive the raw payload themselves;
  // answer_shell_interface runs the two steps apart.
  auto body = read_body(interface, payload);
  if (!body) return std::unexpected(std::move(body.error()));
  return arguments(interface, std::move(*body));
}

// Refusals go through finish as well, since the page waits for that reply. Nothing has reached the
// host until the arguments and files have passed.
void start_drag(ShellHost& host, std::string_view caller, std::string_view interface, const Payload& payload,
                Finish finish) {
  auto args = call_arguments(interface, payload);
  if (!args) return finish(std::move(args.error()));
  auto drag = read_file_drag(host, interface, *args);
  if (!drag) return finish(std::move(drag.error()));
  // Shared: the drag's end calls it later, a failure to start calls it now.
  auto once = std::make_shared<Finish>(std::move(finish));
  // Whichever side comes first empties the shared callback before calling it, so the other finds
  // it null and does nothing. This keeps the reply single even if the host reports an end and also
  // returns a failure.
  auto started = host.start_file_drag(caller, std::move(*drag), [once](DragEnd end) {
    if (*once) std::exchange(*once, nullptr)(json_reply(std::string(drag_end_json(end))));
  });
  if (!started && *once) std::exchange(*once, nullptr)(shell_failure(started.error()));
}

constexpr std::string_view open_dialog_interface = "dialog:open";
constexpr std::string_view save_dialog_interface = "dialog:save";
constexpr std::string_view message_dialog_interface = "dialog:message";

// The toolkit would end the text at a NUL and show another place.
std::optional<SchemeReply> refuse_nul_path(std::string_view interface, const std::optional<std::string>& path) {
  // A JSON string can carry a NUL as an escape and std::string keeps it, so it has to be looked
  // for here.
  if (path && path->find('\0') != std::string::npos)
    return invalid_arguments(interface, "defaultPath holds a NUL byte");
  return std::nullopt;
}

// dialog:open {multiple, directory, filters, defaultPath, title} and dialog:save {filters, defaultPath,
// title}; every key may be left out.
std::expected<FileChoice, SchemeReply> read_file_choice(std::string_view interface, const json::Json& args) {
  // One reader serves both dialogs. The same keys are read for a save dialog, but multiple and
  // directory then have no effect, because the mode is settled by the interface name first.
  FileChoice choice;
  bool directory = false;
  std::optional<std::string> title;
  std::optional<std::vector<FileFilter>> filters;
  const bool save = interface == save_dialog_interface;
  auto refusal = read_fields(interface, args,
                             {json::optional("title", title), json::optional("defaultPath", choice.default_path),
                              json::optional("filters", filters), json::defaulted("multiple", choice.multiple),
                              json::defaulted("directory", directory)});
  // Runs only when the fields were read, so an earlier refusal is kept.
  if (!refusal) refusal = refuse_nul_path(interface, choice.default_path);
  if (refusal) return std::unexpected(std::move(*refusal));
  choice.mode = save ? ChoiceMode::save : directory ? ChoiceMode::open_folder : ChoiceMode::open_files;
  // Only opening files can give several paths. A call with directory and multiple both true
  // becomes a folder choice with multiple cleared, and chosen_json then answers a single path
  // instead of a list.
  choice.multiple = choice.multiple && choice.mode == ChoiceMode::open_files;
  // The default stands in only for a title that was left out; an empty one that was sent stays
  // empty.
  choice.title = title.value_or(save ? "Save" : "Open");
  choice.filters = std::move(filters).value_or(std::vector<FileFilter>{});
  return choice;
}

// A dismissed dialog answers null; a multiple choice a list, any other a single path.
json::Json chosen_json(const FileChoice& choice, const std::vector<std::string>& paths) {
  // Must come first: a dismissed multiple choice would otherwise answer an empty list, and front()
  // on an empty vector is undefined. A multiple choice with one path still answers a list of one.
  if (paths.empty()) return nullptr;
  if (choice.multiple) return paths;
  return paths.front();
}

void choose_paths(ShellHost& host, std::string_view caller, std::string_view interface, const Payload& payload,
                  Finish finish) {
  auto args = call_arguments(interface, payload);
  if (!args) return finish(std::move(args.error()));
  auto choice = read_file_choice(interface, *args);
  if (!choice) return finish(std::move(choice.error()));
  // The callback may run after this function has returned, so it owns the finish callback and its
  // own copy of the choice, which it needs to shape the answer.
  host.choose_paths(caller, *choice, [finish = std::move(finish), choice = *choice](std::vector<std::string> paths) {
    finish(answer_json(chosen_json(choice, paths)));
  });
}

std::optional<MessageKind> message_kind(std::string_view name) {
  static constexpr std::pair<std::string_view, MessageKind> kinds[] = {
      {"info", MessageKind::info}, {"warning", MessageKind::warning}, {"error", MessageKind::error}};
  for (const auto& [text, kind] : kinds) {
    // Only these lower-case names are known; show_message refuses any other instead of falling
    // back to a default.
    if (text == name) return kind;
  }
  return std::nullopt;
}

// dialog:message {message, title, kind}: answers null once the user has closed it.
void show_message(ShellHost& host, std::string_view caller, std::string_view interface, const Payload& payload,
                  Finish finish) {
  auto args = call_arguments(interface, payload);
  if (!args) return finish(std::move(args.error()));
  MessageBox box;
  std::optional<std::string> title;
  std::optional<std::string> kind;
  if (auto refusal = read_fields(interface, *args,
                                 {json::required("message", box.message), json::optional("title", title),
                                  json::optional("kind", kind)})) {
    return finish(std::move(*refusal));
  }
  // Without a kind the box keeps the one MessageBox starts with.
  if (kind) {
    auto known = message_kind(*kind);
    if (!known) return finish(invalid_arguments(interface, fmt::format("unknown kind `{}`", *kind)));
    box.kind = *known;
  }
  box.title = title.value_or(std::string(identity().product_name));
  // The reply is sent from the host's callback, so the page's call stays pending while the message
  // is shown.
  host.show_message(caller, box, [finish = std::move(finish)] { finish(answer_json(nullptr)); });
}

}  // namespace

// The result tells who closes the window: true means the page was sent the event and decides,
// false means the caller must close it, as close() does by destroying it.
bool hand_close_to_page(ShellHost& host, const std::string& label) {
  if (!host.event_routes().listens_here(label, close_requested_event)) return false;
  (void)send_event(host, close_requested_event, label, "null");
  return true;
}

std::expected<void, ShellError> send_event(ShellHost& host, std::string_view event,
                                           std::optional<std::string_view> target,
                                           std::string_view payload_json) {
  // Built once, before recipients are looked up, so a failure reaches no window and the windows
  // share the same text. The payload must already be JSON text, as payload_text makes it.
  auto envelope = event_envelope(event, target, payload_json);
  if (!envelope) return std::unexpected(envelope.error());
  for (const std::string& label : host.event_routes().recipients(event, target)) {
    host.deliver_event(label, *envelope);
  }
  // Having no recipients counts as success: the loop simply delivers nothing.
  return {};
}

SchemeReply answer_shell_interface(ShellHost& host, std::string_view caller_label, std::string_view interface,
                                   const Payload& payload) {
  // Parsed before the name is looked at, so malformed JSON answers 400 even for an interface that
  // would otherwise answer 501.
  auto body = read_body(interface, payload);
  if (!body) return std::move(body.error());
  const Identity& id = identity();
  if (interface == "app:name") return answer_json(std::string(id.product_name));
  if (interface == "app:version" || interface == "app:shell_version")
    return answer_json(std::string(id.version));
  if (interface == "app:identifier") return answer_json(std::string(id.identifier));
  // A window without a title to report answers an empty string, so the page gets text either way.
  if (interface == "window:title") return answer_json(host.window_title(caller_label).value_or(""));
  if (auto answered = answer_plain_window_interface(host, caller_label, interface)) return std::move(*answered);

  // Names the interfaces that the branches at the end handle. A name added here needs its own
  // branch there too, or it falls through to set_title.
  constexpr std::array<std::string_view, 9> with_arguments{
      "event:emit",       "event:emit_to",         "event:listen",
      "event:unlisten",   "window:set_title",      "window:set_fullscreen",
      "window:start_resize_dragging", "window:set_position", "window:set_size"};
  // Checked before the arguments, so an unsupported call answers 501 whatever JSON it sent.
  // "menu:append", for one, is in the permission table but ends here.
  if (std::find(with_arguments.begin(), with_arguments.end(), interface) == with_arguments.end()) {
    return refusal_reply(fmt::format("shell interface {} is not supported", interface), 501);
  }
  auto args = arguments(interface, std::move(*body));
  if (!args) return std::move(args.error());
  if (interface == "event:emit") return emit(host, interface, *args, false);
  if (interface == "event:emit_to") return emit(host, interface, *args, true);
  if (interface == "event:listen") return listen(host, caller_label, interface, *args);
  if (interface == "event:unlisten") return unlisten(host, caller_label, interface, *args);
  if (interface == "window:set_fullscreen") return set_full_screen(host, caller_label, interface, *args);
  if (interface == "window:start_resize_dragging") return start_resize_drag(host, caller_label, interface, *args);
  if (interface == "window:set_position" || interface == "window:set_size")
    return place_window(host, caller_label, interface, *args);
  // Only window:set_title is left: the list above let no other name through without a branch.
  return set_title(host, caller_label, interface, *args);
}

// The handlers that answer later keep finish but none of the string views or the payload, which
// need to last only for this call. A new handler of that kind has to copy what its callback uses.
void answer_shell_call(ShellHost& host, std::string_view caller_label, std::string_view interface,
                       const Payload& payload, Finish finish) {
  if (interface == start_drag_interface) return start_drag(host, caller_label, interface, payload, std::move(finish));
  if (interface == open_dialog_interface || interface == save_dialog_interface)
    return choose_paths(host, caller_label, interface, payload, std::move(finish));
  if (interface == message_dialog_interface)
    return show_message(host, caller_label, interface, payload, std::move(finish));
  // Everything else is answered before this returns.
  finish(answer_shell_interface(host, caller_label, interface, payload));
}

}  // namespace lv_shell::detail
