/*
 * Converts the pointer's mode from its JSON name and back through one table of names.
 */
#include <array>
#include <string_view>

#include "lv_record/pointer.hpp"

namespace lv_record {
namespace {

// The position of a name is the mode's numeric value, so the order must match the enumeration.
constexpr std::array<std::string_view, 3> kPointerNames = {"hidden", "normal", "big"};

}  // namespace

lv_base::json::Read<Pointer> read_pointer(const lv_base::json::Json& value) {
  auto index = lv_base::json::read_variant_name(value, kPointerNames);
  if (!index) return std::unexpected(index.error());
  return Pointer(*index);
}

const char* pointer_name(Pointer mode) { return kPointerNames[std::size_t(mode)].data(); }

}  // namespace lv_record
