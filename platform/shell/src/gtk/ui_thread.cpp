/*
 * Queues tasks on the GLib main loop from whichever thread calls, and remembers which thread is
 * the UI thread.
 */
#include "ui_thread.hpp"

#include <glib.h>

#include <atomic>
#include <thread>

namespace lv_shell::detail {
namespace {

// Holds the id of no thread at first, so on_ui_thread() is false everywhere until mark_ui_thread()
// has run.
std::atomic<std::thread::id> ui_thread_id{};

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void free_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void post_to_main_loop(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)), free_task);
}

bool on_ui_thread() { return std::this_thread::get_id() == ui_thread_id.load(); }

void mark_ui_thread() { ui_thread_id.store(std::this_thread::get_id()); }

}  // namespace lv_shell::detail
