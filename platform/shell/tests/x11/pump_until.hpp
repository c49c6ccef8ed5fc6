#pragma once
// Turning the GTK main loop in a test until something has happened.

#include <glib.h>

#include <chrono>

namespace lv_shell::detail {

// Runs the main loop until `done` holds; false when it does not within a generous bound.
template <class Done>
bool pump_until(Done done, std::chrono::seconds bound = std::chrono::seconds(10)) {
  const auto give_up = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(10'000);
  }
  return true;
}

}  // namespace lv_shell::detail
