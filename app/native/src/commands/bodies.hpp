#pragma once
// The command bodies that have landed, by the family that owns them. The table names each one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/command.hpp"
#include "lv_app_lib/app_state.hpp"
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

// --- Screen capture (capture.cpp) ---

Outcome capture_capabilities(Context& ctx);
Outcome request_capture_permission(Context& ctx);

// --- Image editing (edit.cpp) ---

Outcome edit_capabilities(Context& ctx, std::shared_ptr<AppState> state);
Outcome cancel_edit(Context& ctx, std::shared_ptr<AppState> state);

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

}  // namespace lv_app_lib::commands
