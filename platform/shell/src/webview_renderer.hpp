#pragma once
// How the web views draw. Without a GPU render node, WebKit's DMA-BUF renderer still starts a GL stack
// in software before a page's first frame, which on a busy machine alone adds seconds to a window's
// first picture; its older path is used there instead, unless the user chose for themselves.

#include <filesystem>

namespace lv_shell::detail {

// Sets the environment that the web processes inherit, from what `devices` (the kernel's /dev/dri)
// holds. Called before any thread starts: the environment is not safe to change beside readers.
void choose_webview_renderer(const std::filesystem::path& devices);

}  // namespace lv_shell::detail
