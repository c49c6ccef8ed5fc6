/*
 * Lists the commands a page can call and finds one by its name. An entry of all_commands joins a
 * name, a shape, a body and the sources of that body's arguments; CommandTable::make indexes the
 * entries by name and refuses a repeated one. command_table builds the single table on its first
 * call and keeps it until the program ends, so a lookup goes through command_table to find and
 * ends at a Command or at null. Nothing here changes the table once it is built, which is what
 * keeps the pointers from find valid.
 */
#include "commands/table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "commands/bodies.hpp"
#include "lv_annotate/annotation.hpp"
#include "lv_annotate/geometry.hpp"

namespace lv_app_lib::commands {

// Takes over the list but indexes nothing: by_name_ and the length bounds are filled in by make,
// so a table built by this constructor alone would find no command.
CommandTable::CommandTable(std::vector<Command> commands) : commands_(std::move(commands)) {}

// Builds the table in one pass over the commands, filling the name index and the length bounds as
// it goes. The answer is either a table whose names all differ or a text naming the first repeated
// one. An empty list is accepted and gives a table in which find answers null whatever the name,
// since the index is empty.
std::expected<CommandTable, std::string> CommandTable::make(std::vector<Command> commands) {
  // The list moves into the table before the loop, so the names are read where the table keeps
  // them. The parameter has given up its contents here and must not be read further down.
  CommandTable table(std::move(commands));
  for (std::size_t i = 0; i < table.commands_.size(); ++i) {
    std::string_view name = table.commands_[i].name;
    // emplace leaves an existing entry alone and answers false in second, so the insertion and the
    // check for a repeat are one step. The index stores the position i and not a pointer, because
    // a position still fits after the table has been moved to its final place. Were open_image
    // listed at 0 and again at 5, the emplace at i = 5 would fail and the whole table would be
    // given up with "duplicate command open_image".
    if (!table.by_name_.emplace(name, i).second) {
      return std::unexpected(fmt::format("duplicate command {}", name));
    }
    // The first name sets shortest_ outright, so that its starting value cannot win the minimum
    // and hold the bound too low. The first four names, open_image, close_image, engine_stats and
    // preload_images, have 10, 11, 12 and 14 characters, so the bounds are then 10 and 14;
    // pref_get later lowers the shorter one to 8.
    table.shortest_ = i == 0 ? name.size() : std::min(table.shortest_, name.size());
    table.longest_ = std::max(table.longest_, name.size());
  }
  return table;
}

// Answers null for an unknown name, which the caller must check for. The pointer leads into
// commands_, so it is good only while this table exists and its list is left alone. The names
// listed below run from 8 characters, as in pref_get, to 26, as in request_capture_permission, so
// a name of 7 or 27 characters is turned away before the index is consulted.
const Command* CommandTable::find(std::string_view name) const {
  // A length outside the table's range cannot match: no hashing, no comparison.
  if (name.size() < shortest_ || name.size() > longest_) return nullptr;
  auto found = by_name_.find(name);
  // The index gives a position, which becomes an address in the list that make filled. Position
  // and list come from the same pass, so the subscript needs no check of its own.
  return found == by_name_.end() ? nullptr : &commands_[found->second];
}

namespace {

using std::string;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using Texts = std::vector<std::string>;
using Annotations = std::vector<lv_annotate::model::Annotation>;
using lv_annotate::model::Rect;
using S = Shape;
using lv_edit::EditOp;
using lv_edit::region::RegionShape;
using Paths = std::vector<Path>;
using windows::WindowHost;
using windows::WindowsState;
using clipboard::Clipboard;
using capture::CaptureState;
using record::RecordHost;
using record::RecordingState;

// The records whose readers come with the subsystems that own their commands, in the JSON forms they
// can take.
using Kind = RecordForm::Kind;


using lv_folder::SortKey;
using documents::ExportOptions;
using documents::Padding;
using PdfPageSpecs = std::vector<pdf::PdfPageSpec>;

// Arguments are written in the order of the body's parameters after the Context: pref_set takes
// the session, a key and a value, and its entry lists their sources the same way. state, app and
// window name what the program supplies, while key and optional_key name a field the page sends,
// in the page's spelling, so sessionId reaches recovery_save as session_id. optional_key goes with
// a std::optional parameter, as for the limit of recent_list, where the body decides what a
// missing value means.
std::vector<Command> all_commands() {
  // The shape has to suit the body. record_windows and studio_camera, listed as job and task, go
  // to the UI thread through ctx.run_on_ui, whereas studio_camera_full, listed as sync, hands the
  // window hosts on directly; read the body before giving an entry another shape. The order of the
  // entries does not matter to lookup, which goes by name, so a new command can join the group it
  // belongs to.
  return {
      // Image engine
      command("open_image", S::job, open_image, state<AppState>(), key<Path>("path")),
      command("close_image", S::task, close_image, state<AppState>(), key<u64>("docId")),
      command("engine_stats", S::task, engine_stats, state<AppState>()),
      command("preload_images", S::detached, preload_images, state<AppState>(), key<Paths>("paths")),

      // Annotation model and renderer
      command("register_native_emoji", S::inline_body, register_native_emoji,
              key<std::vector<NativeEmoji>>("items")),

      // Layered documents, flattened export, clipboard and drag-out
      command("save_document", S::job, save_document, state<AppState>(), key<u64>("docId"),
              optional_key<Path>("sourcePath"), key<AnyJson>("annotations"), optional_key<Rect>("crop"),
              key<Path>("outPath")),
      command("fork_document", S::job, fork_document, state<AppState>(), key<u64>("docId"),
              optional_key<Path>("sourcePath"), key<AnyJson>("annotations"), optional_key<Rect>("crop"),
              key<string>("name")),
      command("open_document", S::job, open_document, key<Path>("path")),
      command("export_flattened", S::job, export_flattened, state<AppState>(), key<u64>("docId"),
              key<Annotations>("annotations"), key<Path>("outPath"), optional_key<Rect>("crop"),
              optional_key<ExportOptions>("options"), optional_key<Padding>("pad")),
      command("copy_flattened", S::job, copy_flattened, state<AppState>(), state<Clipboard>(), key<u64>("docId"),
              key<Annotations>("annotations"), optional_key<Rect>("crop"), optional_key<Padding>("pad")),
      command("estimate_export", S::job, estimate_export, state<AppState>(), key<u64>("docId"),
              key<Annotations>("annotations"), optional_key<Rect>("crop"), key<ExportOptions>("options"),
              optional_key<Padding>("pad")),
      command("prepare_drag", S::job, prepare_drag, state<AppState>(), key<u64>("docId"),
              key<Annotations>("annotations"), optional_key<Rect>("crop"), key<Path>("fileName"),
              optional_key<ExportOptions>("options"), optional_key<Padding>("pad")),
      command("feedback_image", S::job, feedback_image, state<AppState>(), key<u64>("docId"),
              key<Annotations>("annotations"), optional_key<Rect>("crop"), optional_key<Padding>("pad")),
      command("region_image", S::job, region_image, state<AppState>(), key<u64>("docId"), key<Rect>("rect"),
              optional_key<RegionShape>("shape")),
      command("copy_region", S::job, copy_region, state<AppState>(), state<Clipboard>(), key<u64>("docId"), key<Rect>("rect"),
              optional_key<RegionShape>("shape")),
      command("new_blank_document", S::job, new_blank_document, state<AppState>(), key<u32>("width"), key<u32>("height"),
              key<string>("background")),
      command("read_clipboard_text", S::job, read_clipboard_text, state<Clipboard>()),
      command("write_clipboard_text", S::job, write_clipboard_text, state<Clipboard>(), key<string>("text")),

      // Screen capture
      command("capture_capabilities", S::inline_body, capture_capabilities),
      command("request_capture_permission", S::inline_body, request_capture_permission),
      command("capture_permission", S::sync, capture_permission),
      command("capture_screen", S::job, capture_screen, window(), state<AppState>(), state<CaptureState>(),
              state<WindowHost>(), key<lv_capture::CaptureMode>("mode"), key<bool>("hideWindow")),
      command("capture_app_window", S::job, capture_app_window, window(), state<AppState>(), state<CaptureState>(),
              state<WindowHost>()),
      command("paste_image", S::job, paste_image, state<AppState>(), state<Clipboard>()),
      command("clipboard_image_layer", S::job, clipboard_image_layer, state<Clipboard>()),
      command("cancel_capture", S::sync, cancel_capture, state<CaptureState>()),
      command("request_resize_access", S::sync, request_resize_access),
      command("open_capture_settings", S::sync, open_capture_settings),
      command("sizable_windows", S::job, sizable_windows, window(), state<CaptureState>(), state<WindowHost>()),
      command("capture_window_at_size", S::jobs, capture_window_at_size, window(), state<AppState>(),
              state<CaptureState>(), state<WindowHost>(), key<u64>("id"),
              key<u32>("width"), key<u32>("height"), key<bool>("restore"), key<bool>("hideWindow")),

      // Workspace persistence
      command("recent_list", S::job, recent_list, state<SessionState>(), optional_key<u32>("limit")),
      command("recent_add", S::sync, recent_add, state<SessionState>(), app(), key<Path>("path"),
              optional_key<string>("fileType"),
              optional_key<u32>("width"), optional_key<u32>("height")),
      command("recent_clear", S::sync, recent_clear, state<SessionState>(), app()),
      command("pref_get", S::sync, pref_get, state<SessionState>(), key<string>("key")),
      command("pref_set", S::sync, pref_set, state<SessionState>(), key<string>("key"),
              key<JsonValue>("value")),
      command("recovery_begin", S::sync, recovery_begin, state<SessionState>(), window()),
      command("recovery_save", S::job, recovery_save, state<SessionState>(), state<AppState>(),
              key<string>("sessionId"), key<std::vector<session::RecoveryItem>>("items")),
      command("recovery_list", S::job, recovery_list, state<SessionState>()),
      command("recovery_restore", S::job, recovery_restore, state<SessionState>(), state<AppState>(),
              key<string>("sessionId")),
      command("recovery_discard", S::job, recovery_discard, state<SessionState>(), key<string>("sessionId")),

      // Desktop shell
      command("new_window", S::task, new_window, state<WindowHost>(), state<WindowsState>(), key<Paths>("paths")),
      command("ui_ready", S::sync, ui_ready, state<WindowsState>(), window()),
      command("take_initial_paths", S::sync, take_initial_paths, state<WindowsState>(), window()),
      command("set_window_dirty", S::sync, set_window_dirty, state<WindowsState>(), window(), key<u32>("count")),
      command("confirm_quit", S::job, confirm_quit, app(), state<WindowHost>(), state<WindowsState>()),
      command("window_frame", S::sync, window_frame, state<WindowHost>(), window()),
      command("set_window_frame", S::sync, set_window_frame, state<WindowHost>(), window(),
              optional_key<double>("x"), optional_key<double>("y"), key<double>("width"), key<double>("height")),
      command("center_window", S::sync, center_window, state<WindowHost>(), window()),
      command("toggle_fill_screen", S::sync, toggle_fill_screen, state<WindowHost>(), state<WindowsState>(),
              window()),
      command("toggle_full_screen", S::sync, toggle_full_screen, state<WindowHost>(), window()),
      command("set_drag_faded", S::sync, set_drag_faded, state<WindowHost>(), window(), key<bool>("faded")),
      command("menu_strings", S::sync, menu_strings, state<menu::Menus>()),
      command("set_menu_labels", S::sync, set_menu_labels, app(), state<menu::Menus>(), key<TextMap>("labels")),
      command("capture_shortcuts", S::sync, capture_shortcuts, state<shortcuts::Shortcuts>()),
      command("set_capture_shortcuts", S::sync, set_capture_shortcuts, app(), state<shortcuts::Shortcuts>(),
              key<shortcuts::CaptureShortcuts>("shortcuts")),
      command("pick_open_paths", S::hop_in_job, pick_open_paths, app(), state<desktop::OpenPanel>(), window(),
              key<Texts>("extensions")),
      command("share_services", S::hop, share_services, app()),
      command("share_file", S::hop, share_file, app(), key<string>("title"), key<Path>("path")),
      command("set_desktop_picture", S::job, set_desktop_picture, key<Path>("path")),
      command("cloud_folders", S::task, cloud_folders, app()),
      command("open_url", S::job, open_url, key<string>("url")),
      command("reveal_in_folder", S::job, reveal_in_folder, key<Path>("path")),

      // Image editing operations
      command("edit_capabilities", S::inline_body, edit_capabilities, state<AppState>()),
      command("edit_image", S::job, edit_image, window(), state<AppState>(), key<u64>("docId"),
              key<EditOp>("op"), optional_key<Rect>("region"), optional_key<RegionShape>("regionShape")),
      command("detect_document", S::job, detect_document, state<AppState>(), key<u64>("docId")),
      command("recognize_text", S::job, recognize_text, state<AppState>(), key<u64>("docId")),
      command("cancel_edit", S::sync, cancel_edit, state<AppState>()),

      // Screen recording
      command("record_screen", S::jobs, record_screen, app(), window(), state<RecordingState>(), state<WindowHost>(),
              state<RecordHost>(), key<lv_capture::CaptureMode>("mode"), key<bool>("hideWindow"),
              optional_key<record::RecordOptions>("options"), optional_key<record::SizedRecord>("sized")),
      command("stop_recording", S::sync, stop_recording, app(), state<RecordingState>()),
      command("cancel_recording", S::sync, cancel_recording, state<RecordingState>()),
      command("pause_recording", S::sync, pause_recording, state<RecordingState>(), key<bool>("paused")),
      command("record_status", S::sync, record_status, state<RecordingState>()),
      command("record_windows", S::job, record_windows, window(), state<RecordingState>(), state<WindowHost>()),
      command("record_screen_picked", S::sync, record_screen_picked, window(), state<RecordingState>(),
              state<WindowHost>(), key<bool>("chosen")),
      command("record_region_picked", S::sync, record_region_picked, window(), state<RecordingState>(),
              state<WindowHost>(), optional_key<lv_record::CssRect>("rect")),
      command("record_setup", S::sync, record_setup, state<RecordingState>()),
      command("install_record_tools", S::job, install_record_tools),
      command("studio_info", S::sync, studio_info, state<RecordingState>()),
      command("studio_audio", S::sync, studio_audio, state<RecordingState>(), key<bool>("on")),
      command("studio_system_audio", S::sync, studio_system_audio, state<RecordingState>(), key<bool>("on")),
      command("studio_audio_input", S::sync, studio_audio_input, state<RecordingState>(), optional_key<string>("id")),
      command("studio_audio_inputs", S::job, studio_audio_inputs, state<RecordingState>()),
      command("studio_pointer", S::sync, studio_pointer, state<RecordingState>(), key<lv_record::Pointer>("pointer")),
      command("studio_camera", S::task, studio_camera, state<RecordingState>(), state<WindowHost>(),
              state<RecordHost>(), key<bool>("show")),
      command("studio_camera_full", S::sync, studio_camera_full, state<RecordingState>(), state<WindowHost>(),
              state<RecordHost>(), key<bool>("full")),
      command("studio_draw", S::sync, studio_draw, state<RecordingState>(), state<WindowHost>(), state<RecordHost>(),
              key<bool>("on")),
      command("studio_blur", S::sync, studio_blur, state<RecordingState>(), state<WindowHost>(),
              key<std::vector<record::BlurBox>>("boxes")),

      // Animation and video
      command("open_media", S::job, open_media, app(), key<Path>("path")),
      command("probe_media", S::job, probe_media, key<Path>("path")),
      command("save_media", S::job, save_media, key<Path>("path"), key<Path>("outPath"),
              key<lv_media::MediaTransform>("transform")),
      command("trim_video", S::job, trim_video, key<Path>("path"), key<double>("start"), key<double>("end")),
      command("transform_animation", S::job, transform_animation, key<Path>("path"),
              key<lv_media::MediaTransform>("transform")),
      command("edit_animation", S::job, edit_animation, state<AppState>(), key<Path>("path"), key<EditOp>("op")),
      command("load_animation", S::job, load_animation, state<AppState>(), key<Path>("path")),
      command("export_animated", S::job, export_animated, window(), state<AppState>(), key<Path>("sourcePath"),
              key<Annotations>("annotations"), optional_key<Rect>("crop"), key<Path>("outPath")),
      command("prepare_animated_drag", S::job, prepare_animated_drag, window(), state<AppState>(), key<Path>("sourcePath"),
              key<Annotations>("annotations"), optional_key<Rect>("crop"), key<Path>("fileName")),
      command("prepare_media_drag", S::job, prepare_media_drag, key<Path>("path"),
              key<lv_media::MediaTransform>("transform")),

      command("media_url", S::job, media_url, state<media::MediaServing>(), key<Path>("path")),

      // PDF page editing
      command("read_pdf", S::job, read_pdf, key<Path>("path")),
      command("write_pdf_page", S::job, write_pdf_page, payload()),
      command("export_pdf", S::job, export_pdf, state<AppState>(), key<Path>("sourcePath"),
              key<PdfPageSpecs>("pages"), key<Path>("outPath")),
      command("prepare_pdf_drag", S::job, prepare_pdf_drag, state<AppState>(), key<Path>("sourcePath"),
              key<PdfPageSpecs>("pages"), key<Path>("fileName")),

      // Library browsing
      command("list_folder", S::job, list_folder, state<AppState>(), key<Path>("path"),
              optional_key<SortKey>("sort")),
      command("list_paths", S::job, list_paths, state<AppState>(), key<Paths>("paths"),
              optional_key<SortKey>("sort")),
      command("file_stat", S::job, file_stat, key<Path>("path")),
      command("watch_paths", S::task, watch_paths, state<files::WatchState>(), app(), window(), key<Paths>("paths")),
      command("image_metadata", S::job, image_metadata, key<Path>("path")),

      // Support
      command("take_crash_report", S::sync, take_crash_report),
      command("diagnostics", S::sync, diagnostics, app()),
      command("log_path", S::sync, log_path),
      command("log_ui_error", S::sync, log_ui_error, key<string>("message")),
      command("update_supported", S::sync, update_supported, state<support::Updater>()),
      command("update_check", S::jobs, update_check, state<support::Updater>()),
      command("update_install", S::jobs, update_install, app(), state<support::Updater>()),
      command("selftest_enabled", S::sync, selftest_enabled),
      command("selftest_report", S::sync, selftest_report, app(), key<AnyJson>("report")),
  };
}

}  // namespace

// Hands out a reference to the same table on each call. As a local static it is built on the first
// call, and the language makes other threads that arrive during the build wait for it, so callers
// need neither a lock nor a set-up call. A repeated name therefore shows up at the first call and
// not when the program is compiled.
const CommandTable& command_table() {
  // A lambda called on the spot lets a const table come from a step that can fail: make answers an
  // expected, and the failure has to be dealt with before there is a table to store.
  static const CommandTable table = [] {
    auto made = CommandTable::make(all_commands());
    // A repeated name is a mistake in the list above, which a running program cannot put right, so
    // the process ends here instead of going on without a table. The name is written to standard
    // error first, because abort runs no destructors and no exit handlers that could report it
    // later.
    if (!made) {
      std::fprintf(stderr, "lorvane: %s\n", made.error().c_str());
      std::abort();
    }
    // The explicit move is needed because *made is not a plain local name, so returning it without
    // the move would copy the table with its list. The positions in by_name_ stay right, as the
    // list keeps its order when it moves.
    return std::move(*made);
  }();
  return table;
}

}  // namespace lv_app_lib::commands
