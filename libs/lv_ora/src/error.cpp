/*
 * Turns an error into message text by visiting the variant it holds: a prefix for the kind of
 * failure, then that kind's detail. The visitor has no catch-all, so a new kind needs its own
 * lambda here before this compiles.
 */
#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "lv_base/overloaded.hpp"
#include "lv_ora/document.hpp"
#include "lv_base/utf8.hpp"

namespace lv_ora {

std::string OraError::text() const {
  return std::visit(lv_base::Overloaded{
                        [](const Io& e) { return fmt::format("I/O error: {}", e.error.message); },
                        [](const Zip& e) { return fmt::format("ZIP error: {}", e.what); },
                        [](const Png& e) { return fmt::format("PNG error: {}", e.what); },
                        [](const Xml& e) { return fmt::format("invalid stack.xml: {}", e.what); },
                        [](const Invalid& e) { return fmt::format("invalid OpenRaster file: {}", e.what); },
                        [](const UnsafePath& e) {
                          // The path is the raw value from the document and may hold a NUL, as
                          // confined_entry_path reports it unchanged, so it is quoted and not
                          // inserted bare.
                          return fmt::format("unsafe entry path in stack.xml: {}", lv_base::utf8::quoted(e.src));
                        },
                        [](const Limit& e) { return fmt::format("limit exceeded: {}", e.what); },
                    },
                    value_);
}

}  // namespace lv_ora
