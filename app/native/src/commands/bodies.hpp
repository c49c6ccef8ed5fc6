#pragma once
// The command bodies that have landed, by the family that owns them. The table names each one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_state.hpp"
#include "desktop/open_panel.hpp"
#include "clipboard/clipboard.hpp"
#include "commands/capture_mode_arg.hpp"
#include "commands/command.hpp"
#include "documents/export_options.hpp"
#include "documents/padding.hpp"
#include "files/watch_state.hpp"
#include "lv_annotate/annotation.hpp"
#include "lv_annotate/geometry.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/session.hpp"
#include "lv_edit/op.hpp"
#include "lv_edit/region.hpp"
#include "lv_folder/folder_entry.hpp"
#include "lv_media/movie_matrix.hpp"
#include "media/media_serving.hpp"
#include "menu/menus.hpp"
#include "pdf/page_spec.hpp"
#include "record/record_host.hpp"
#include "record/record_json.hpp"
#include "record/recording_state.hpp"
#include "session/recovery.hpp"
#include "shortcuts/shortcuts.hpp"
#include "support/updater.hpp"
#include "windows/window_host.hpp"
#include "windows/windows_state.hpp"

namespace lv_app_lib::commands {

// --- Image engine (engine.cpp) ---

Outcome open_image(Context& ctx, std::shared_ptr<AppState> state, std::string path);
Outcome close_image(Context& ctx, std::shared_ptr<AppState> state, std::uint64_t doc_id);
Outcome engine_stats(Context& ctx, std::shared_ptr<AppState> state);
Outcome preload_images(Context& ctx, std::shared_ptr<AppState> state, std::vector<std::string> paths);

// --- Annotation model (annotate.cpp) ---

// One picture the front end draws for an emoji glyph: {"glyph": text, "png": [bytes]} or [glyph, png].
struct NativeEmoji {
  std::string glyph;
  std::vector<std::uint8_t> png;
};
lv_base::json::Status read_json(const Json& v, NativeEmoji& out, const lv_base::json::ReadContext& ctx);
Outcome register_native_emoji(Context& ctx, std::vector<NativeEmoji> items);

// --- Layered documents and flattened export (documents.cpp) ---

Outcome save_document(Context& ctx, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                      std::optional<std::string> source_path, AnyJson annotations,
                      std::optional<lv_annotate::model::Rect> crop, std::string out_path);
Outcome fork_document(Context& ctx, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                      std::optional<std::string> source_path, AnyJson annotations,
                      std::optional<lv_annotate::model::Rect> crop, std::string name);
Outcome open_document(Context& ctx, std::string path);
Outcome new_blank_document(Context& ctx, std::shared_ptr<AppState> state, std::uint32_t width,
                           std::uint32_t height, std::string background);
Outcome export_flattened(Context& ctx, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                         std::vector<lv_annotate::model::Annotation> annotations, std::string out_path,
                         std::optional<lv_annotate::model::Rect> crop,
                         std::optional<documents::ExportOptions> options,
                         std::optional<documents::Padding> pad);
// The size in bytes that export_flattened would write with these options.
Outcome estimate_export(Context& ctx, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                        std::vector<lv_annotate::model::Annotation> annotations,
                        std::optional<lv_annotate::model::Rect> crop, documents::ExportOptions options,
                        std::optional<documents::Padding> pad);
// Exports into a fresh drag folder and answers {"path", "icon"} for the shell's drag-out.
Outcome prepare_drag(Context& ctx, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                     std::vector<lv_annotate::model::Annotation> annotations,
                     std::optional<lv_annotate::model::Rect> crop, std::string file_name,
                     std::optional<documents::ExportOptions> options, std::optional<documents::Padding> pad);

// --- Region pictures and the feedback picture (pictures.cpp) ---

// The selected pixels of the picture itself, without annotations, as a PNG layer or on the clipboard.
Outcome region_image(Context& ctx, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                     lv_annotate::model::Rect rect, std::optional<lv_edit::region::RegionShape> shape);
Outcome copy_region(Context& ctx, std::shared_ptr<AppState> state, std::shared_ptr<clipboard::Clipboard> board,
                    std::uint64_t doc_id, lv_annotate::model::Rect rect,
                    std::optional<lv_edit::region::RegionShape> shape);
// The flattened picture, at most 2000 pixels a side, as base64 JPEG text.
Outcome feedback_image(Context& ctx, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                       std::vector<lv_annotate::model::Annotation> annotations,
                       std::optional<lv_annotate::model::Rect> crop, std::optional<documents::Padding> pad);

// --- Clipboard (clipboard.cpp) ---

// Flattens as an export would and puts the result on the clipboard; answers {"width", "height",
// "renderMs", "redactionsVerified", "warnings"}.
Outcome copy_flattened(Context& ctx, std::shared_ptr<AppState> state, std::shared_ptr<clipboard::Clipboard> board,
                       std::uint64_t doc_id, std::vector<lv_annotate::model::Annotation> annotations,
                       std::optional<lv_annotate::model::Rect> crop, std::optional<documents::Padding> pad);
Outcome read_clipboard_text(Context& ctx, std::shared_ptr<clipboard::Clipboard> board);
Outcome write_clipboard_text(Context& ctx, std::shared_ptr<clipboard::Clipboard> board, std::string text);

// --- Screen capture (capture.cpp) ---

Outcome capture_capabilities(Context& ctx);
Outcome request_capture_permission(Context& ctx);
Outcome capture_permission(Context& ctx);
Outcome open_capture_settings(Context& ctx);
// Sets the running capture's cancel flag; with none running it has no effect.
Outcome cancel_capture(Context& ctx, std::shared_ptr<capture::CaptureState> capture);
// A screenshot as a new open picture "Screenshot {local time}", or null when the user dismissed the
// window or region choice. One at a time: a second one fails with "busy".
Outcome capture_screen(Context& ctx, std::string window, std::shared_ptr<AppState> state,
                       std::shared_ptr<capture::CaptureState> capture, std::shared_ptr<windows::WindowHost> host,
                       lv_capture::CaptureMode mode, bool hide_window);
// The calling window as shot on screen, as a new open picture "Bug report {local time}".
Outcome capture_app_window(Context& ctx, std::string window, std::shared_ptr<AppState> state,
                           std::shared_ptr<capture::CaptureState> capture, std::shared_ptr<windows::WindowHost> host);
Outcome request_resize_access(Context& ctx);
// The windows the caller may capture at a chosen size: [{"id", "title"}].
Outcome sizable_windows(Context& ctx, std::string window, std::shared_ptr<capture::CaptureState> capture,
                        std::shared_ptr<windows::WindowHost> host);
// {"summary", "exact"}: the window `id` shot at width × height pixels, put back when `restore`.
Outcome capture_window_at_size(Context& ctx, std::string window, std::shared_ptr<AppState> state,
                               std::shared_ptr<capture::CaptureState> capture,
                               std::shared_ptr<windows::WindowHost> host, std::uint64_t id, std::uint32_t width,
                               std::uint32_t height, bool restore, bool hide_window);
// The clipboard's picture as a new open picture "Pasted image {local time}", or null when it holds none.
Outcome paste_image(Context& ctx, std::shared_ptr<AppState> state, std::shared_ptr<clipboard::Clipboard> board);
// The clipboard's picture as a PNG layer, or null when it holds none.
Outcome clipboard_image_layer(Context& ctx, std::shared_ptr<clipboard::Clipboard> board);

// --- Image editing (edit.cpp) ---

// Runs one operation on a copy of an open picture, within `region` when one is given, sending its
// progress to `window`; the result becomes a new derived picture.
Outcome edit_image(Context& ctx, std::string window, std::shared_ptr<AppState> state, std::uint64_t doc_id,
                   lv_edit::EditOp op, std::optional<lv_annotate::model::Rect> region,
                   std::optional<lv_edit::region::RegionShape> shape);
Outcome edit_capabilities(Context& ctx, std::shared_ptr<AppState> state);
Outcome cancel_edit(Context& ctx, std::shared_ptr<AppState> state);

// --- Reading a picture without changing it (reading.cpp) ---

// The picture's lines of text with their words and boxes, as a JSON array.
Outcome recognize_text(Context& ctx, std::shared_ptr<AppState> state, std::uint64_t doc_id);
// {"quad": the four corners of a sheet of paper, top-left first and clockwise, or null; "confidence"}.
Outcome detect_document(Context& ctx, std::shared_ptr<AppState> state, std::uint64_t doc_id);

// --- PDF page editing (pdf.cpp) ---

// The PDF's bytes as the raw answer.
Outcome read_pdf(Context& ctx, std::string path);
// The PNG of one rendered page as the raw body, with the PDF's path in "x-pdf" (percent-encoded) and
// the page index in "x-index"; answers the stored picture's path.
Outcome write_pdf_page(Context& ctx, Payload payload);
// Writes the edited PDF to `out_path`; answers {"standardFont", "covered", "flattenedPages", "lostChars"}.
Outcome export_pdf(Context& ctx, std::shared_ptr<AppState> state, std::string source_path,
                   std::vector<pdf::PdfPageSpec> pages, std::string out_path);
// Writes the edited PDF into a fresh drag folder; answers {"path", "icon"}.
Outcome prepare_pdf_drag(Context& ctx, std::shared_ptr<AppState> state, std::string source_path,
                         std::vector<pdf::PdfPageSpec> pages, std::string file_name);

// --- Library browsing (library.cpp) ---

// Lists the folder of `path`, or the folder holding the file `path` with that file selected, and
// stores the listing for the thumbnail route. Answers {"listingId", "folder", "entries",
// "selectedIndex"}.
Outcome list_folder(Context& ctx, std::shared_ptr<AppState> state, std::string path,
                    std::optional<lv_folder::SortKey> sort);
// Lists the supported files among `paths`; "none of the paths is a supported image" when none is.
Outcome list_paths(Context& ctx, std::shared_ptr<AppState> state, std::vector<std::string> paths,
                   std::optional<lv_folder::SortKey> sort);
// {"exists", "isDir", "size", "modifiedMs"} of `path` with links followed; never fails.
Outcome file_stat(Context& ctx, std::string path);
// The folder that every entry lies directly in, as text; empty when there is no single one.
std::string common_parent(const std::vector<lv_folder::FolderEntry>& entries);
// Makes the window's watcher of `paths`, which sends it "fs-change" {"path", "kind"}, in place of its
// earlier one; no paths stop its watching.
Outcome watch_paths(Context& ctx, std::shared_ptr<files::WatchState> watches, AppHandle& app, std::string window,
                    std::vector<std::string> paths);
// What the picture's EXIF record says; "not_found" "{path} does not exist" only when there is no file.
Outcome image_metadata(Context& ctx, std::string path);

// --- Workspace persistence (session.cpp) ---

using session::SessionState;
Outcome pref_get(Context& ctx, std::shared_ptr<SessionState> session, std::string key);
Outcome pref_set(Context& ctx, std::shared_ptr<SessionState> session, std::string key, JsonValue value);
Outcome recent_add(Context& ctx, std::shared_ptr<SessionState> session, AppHandle& app, std::string path,
                   std::optional<std::string> file_type, std::optional<std::uint32_t> width,
                   std::optional<std::uint32_t> height);
Outcome recent_clear(Context& ctx, std::shared_ptr<SessionState> session, AppHandle& app);
Outcome recent_list(Context& ctx, std::shared_ptr<SessionState> session, std::optional<std::uint32_t> limit);
Outcome recovery_begin(Context& ctx, std::shared_ptr<SessionState> session, std::string window);
Outcome recovery_save(Context& ctx, std::shared_ptr<SessionState> session, std::shared_ptr<AppState> state,
                      std::string session_id, std::vector<session::RecoveryItem> items);
Outcome recovery_list(Context& ctx, std::shared_ptr<SessionState> session);
Outcome recovery_restore(Context& ctx, std::shared_ptr<SessionState> session, std::shared_ptr<AppState> state,
                         std::string session_id);
Outcome recovery_discard(Context& ctx, std::shared_ptr<SessionState> session, std::string session_id);

// --- Desktop shell: document windows (windows.cpp) ---

Outcome new_window(Context& ctx, std::shared_ptr<windows::WindowHost> host,
                   std::shared_ptr<windows::WindowsState> state, std::vector<std::string> paths);
Outcome ui_ready(Context& ctx, std::shared_ptr<windows::WindowsState> state, std::string window);
Outcome take_initial_paths(Context& ctx, std::shared_ptr<windows::WindowsState> state, std::string window);
Outcome set_window_dirty(Context& ctx, std::shared_ptr<windows::WindowsState> state, std::string window,
                         std::uint32_t count);
Outcome confirm_quit(Context& ctx, AppHandle& app, std::shared_ptr<windows::WindowHost> host,
                     std::shared_ptr<windows::WindowsState> state);
Outcome window_frame(Context& ctx, std::shared_ptr<windows::WindowHost> host, std::string window);
Outcome set_window_frame(Context& ctx, std::shared_ptr<windows::WindowHost> host, std::string window,
                         std::optional<double> x, std::optional<double> y, double width, double height);
Outcome center_window(Context& ctx, std::shared_ptr<windows::WindowHost> host, std::string window);
Outcome toggle_fill_screen(Context& ctx, std::shared_ptr<windows::WindowHost> host,
                           std::shared_ptr<windows::WindowsState> state, std::string window);
Outcome toggle_full_screen(Context& ctx, std::shared_ptr<windows::WindowHost> host, std::string window);
Outcome set_drag_faded(Context& ctx, std::shared_ptr<windows::WindowHost> host, std::string window, bool faded);

// --- Desktop shell: menu translation (menu.cpp) ---

// Every menu label seen so far, in English, in order of first use.
Outcome menu_strings(Context& ctx, std::shared_ptr<menu::Menus> menus);
// Puts `labels` in place of the last translations and rebuilds the menu bar.
Outcome set_menu_labels(Context& ctx, AppHandle& app, std::shared_ptr<menu::Menus> menus, TextMap labels);

// --- Desktop shell: global capture shortcuts (shortcuts.cpp) ---

// The accelerators as last received and what failed to register.
Outcome capture_shortcuts(Context& ctx, std::shared_ptr<shortcuts::Shortcuts> shortcuts);
// Registers `configured` in place of the last accelerators and stores them; failures are listed in the
// answer, not returned.
Outcome set_capture_shortcuts(Context& ctx, AppHandle& app, std::shared_ptr<shortcuts::Shortcuts> shortcuts,
                              shortcuts::CaptureShortcuts configured);

// --- Desktop shell: open dialog, sharing, cloud folders, addresses (desktop.cpp) ---

// The paths chosen in the open dialog over `window`; an empty list when it was dismissed.
Outcome pick_open_paths(Context& ctx, AppHandle& app, std::shared_ptr<desktop::OpenPanel> panel, std::string window,
                        std::vector<std::string> extensions);
// The desktop's programs for PNG pictures as [{title, icon}].
Outcome share_services(Context& ctx, AppHandle& app);
// Opens the file with the first program of that exact title among those for the file's type.
Outcome share_file(Context& ctx, AppHandle& app, std::string title, std::string path);
// Asks the desktop portal to make the picture the desktop background.
Outcome set_desktop_picture(Context& ctx, std::string path);
// The cloud-storage folders under $HOME as [{id, name, path, icon}].
Outcome cloud_folders(Context& ctx, AppHandle& app);
// Hands a web or mail address to its default program.
Outcome open_url(Context& ctx, std::string url);
// Shows the file or folder selected in the file manager, else opens the folder that holds it.
Outcome reveal_in_folder(Context& ctx, std::string path);

// --- Support: log, crash reports, diagnostics, self-test (support.cpp) ---

// The crash report an earlier run left, once; null when there is none.
Outcome take_crash_report(Context& ctx);
Outcome diagnostics(Context& ctx, AppHandle& app);
// The log file's path, or the log folder's while the file is missing.
Outcome log_path(Context& ctx);
// Logs a front-end error (its first 4000 characters) under the target "ui".
Outcome log_ui_error(Context& ctx, std::string message);
Outcome selftest_enabled(Context& ctx);
// Writes the self-test report and ends the program with its status; failures are bare texts.
Outcome selftest_report(Context& ctx, AppHandle& app, AnyJson report);

// --- The loopback media server (media_addresses.cpp) ---

// Admits a file the page opens to the media server and answers its address there.
Outcome media_url(Context& ctx, std::shared_ptr<media::MediaServing> serving, std::string path);

// --- Updates (updates.cpp) ---

// Whether this build has an update key and this copy may replace itself.
Outcome update_supported(Context& ctx, std::shared_ptr<support::Updater> updater);
// {"version", "currentVersion", "notes"} of a newer release, kept pending; null when there is none.
Outcome update_check(Context& ctx, std::shared_ptr<support::Updater> updater);
// Installs the pending update with "update-progress" events to every window, then restarts.
Outcome update_install(Context& ctx, AppHandle& app, std::shared_ptr<support::Updater> updater);

// --- Animation and video (media.cpp) ---

Outcome probe_media(Context& ctx, std::string path);
Outcome open_media(Context& ctx, AppHandle& app, std::string path);
Outcome save_media(Context& ctx, std::string path, std::string out_path, lv_media::MediaTransform transform);
Outcome transform_animation(Context& ctx, std::string path, lv_media::MediaTransform transform);
Outcome edit_animation(Context& ctx, std::shared_ptr<AppState> state, std::string path, lv_edit::EditOp op);
Outcome load_animation(Context& ctx, std::shared_ptr<AppState> state, std::string path);
Outcome trim_video(Context& ctx, std::string path, double start, double end);
// The path of a new copy of `source` with `op` applied to every frame: an MP4, M4V or MOV video, or an
// animated GIF, PNG or WebP.
std::expected<std::filesystem::path, CmdError> edit_animation_impl(const AppState& state,
                                                                   const std::filesystem::path& source,
                                                                   const lv_edit::EditOp& op);

// --- Annotated animations and videos, saved and dragged out (media_export.cpp, media_drag.cpp) ---

// Writes the animation or video at `source_path` to `out_path` with the annotations drawn on every frame
// and every frame cut to `crop`; a video's export holds the edit slot and sends "edit-progress".
Outcome export_animated(Context& ctx, std::string window, std::shared_ptr<AppState> state,
                        std::string source_path, std::vector<lv_annotate::model::Annotation> annotations,
                        std::optional<lv_annotate::model::Rect> crop, std::string out_path);
// {"path", "icon"}: the annotated copy under `file_name` in a fresh drag folder, or the one made for
// the same request within the last 15 minutes.
Outcome prepare_animated_drag(Context& ctx, std::string window, std::shared_ptr<AppState> state,
                              std::string source_path, std::vector<lv_annotate::model::Annotation> annotations,
                              std::optional<lv_annotate::model::Rect> crop, std::string file_name);
// {"path", "icon"}: a turned or mirrored copy in a fresh drag folder, or the file itself when
// `transform` changes nothing.
Outcome prepare_media_drag(Context& ctx, std::string path, lv_media::MediaTransform transform);

// --- Screen recording (record.cpp) ---

Outcome record_screen(Context& ctx, AppHandle& app, std::string window, std::shared_ptr<record::RecordingState> recording,
                      std::shared_ptr<windows::WindowHost> windows, std::shared_ptr<record::RecordHost> host,
                      lv_capture::CaptureMode mode, bool hide_window, std::optional<record::RecordOptions> options,
                      std::optional<record::SizedRecord> sized);
Outcome stop_recording(Context& ctx, AppHandle& app, std::shared_ptr<record::RecordingState> recording);
Outcome cancel_recording(Context& ctx, std::shared_ptr<record::RecordingState> recording);
Outcome pause_recording(Context& ctx, std::shared_ptr<record::RecordingState> recording, bool paused);
Outcome record_status(Context& ctx, std::shared_ptr<record::RecordingState> recording);
// The windows a window picker offers, in its CSS pixels; null outside a window pick.
Outcome record_windows(Context& ctx, std::string window, std::shared_ptr<record::RecordingState> recording,
                       std::shared_ptr<windows::WindowHost> windows);
Outcome record_screen_picked(Context& ctx, std::string window, std::shared_ptr<record::RecordingState> recording,
                             std::shared_ptr<windows::WindowHost> windows, bool chosen);
Outcome record_region_picked(Context& ctx, std::string window, std::shared_ptr<record::RecordingState> recording,
                             std::shared_ptr<windows::WindowHost> windows, std::optional<lv_record::CssRect> rect);
Outcome record_setup(Context& ctx, std::shared_ptr<record::RecordingState> recording);
Outcome install_record_tools(Context& ctx);
Outcome studio_info(Context& ctx, std::shared_ptr<record::RecordingState> recording);
Outcome studio_audio(Context& ctx, std::shared_ptr<record::RecordingState> recording, bool on);
Outcome studio_system_audio(Context& ctx, std::shared_ptr<record::RecordingState> recording, bool on);
Outcome studio_audio_input(Context& ctx, std::shared_ptr<record::RecordingState> recording, std::optional<std::string> id);
Outcome studio_audio_inputs(Context& ctx, std::shared_ptr<record::RecordingState> recording);
Outcome studio_pointer(Context& ctx, std::shared_ptr<record::RecordingState> recording, lv_record::Pointer pointer);
Outcome studio_camera(Context& ctx, std::shared_ptr<record::RecordingState> recording,
                      std::shared_ptr<windows::WindowHost> windows, std::shared_ptr<record::RecordHost> host, bool show);
Outcome studio_camera_full(Context& ctx, std::shared_ptr<record::RecordingState> recording,
                           std::shared_ptr<windows::WindowHost> windows, std::shared_ptr<record::RecordHost> host, bool full);
Outcome studio_draw(Context& ctx, std::shared_ptr<record::RecordingState> recording,
                    std::shared_ptr<windows::WindowHost> windows, std::shared_ptr<record::RecordHost> host, bool on);
// True when the drawing layer exists.
Outcome studio_blur(Context& ctx, std::shared_ptr<record::RecordingState> recording,
                    std::shared_ptr<windows::WindowHost> windows, std::vector<record::BlurBox> boxes);

}  // namespace lv_app_lib::commands

namespace lv_media {
// {"rotate": 0 to 65535, "flip": bool} or [rotate, flip].
lv_base::json::Status read_json(const lv_base::json::Json& v, MediaTransform& out,
                                const lv_base::json::ReadContext& ctx);
}  // namespace lv_media
