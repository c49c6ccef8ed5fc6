/*
 * Turns an edit error into one line of text by visiting the variant it holds. The wording differs
 * by kind of error, and a kind that carries a message has it appended after a fixed prefix. As
 * there is no catch-all, a new kind needs its own handler here to compile.
 */
#include "lv_edit/error.hpp"

#include <fmt/format.h>

#include "lv_base/overloaded.hpp"

namespace lv_edit {

std::string EditError::text() const {
  return std::visit(lv_base::Overloaded{
                        [](const Invalid& e) { return fmt::format("invalid edit: {}", e.message); },
                        [](const TooLarge& e) {
                          return fmt::format("result of {}x{} exceeds the limit of {} pixels", e.width,
                                             e.height, e.limit);
                        },
                        [](const Cancelled&) { return std::string("cancelled"); },
                        [](const Unavailable& e) { return fmt::format("unavailable: {}", e.message); },
                        [](const Failed& e) { return fmt::format("edit failed: {}", e.message); },
                    },
                    value_);
}

}  // namespace lv_edit
