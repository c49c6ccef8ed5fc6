#include "lv_app_lib/startup.hpp"
#include "startup/utf8.hpp"
#include "unsigned_decimal.hpp"

namespace lv_app_lib {
namespace {

// MiB to bytes is a shift by 20: from 2^44 MiB on, the byte count no longer fits in 64 bits.
constexpr std::uint64_t largest_mebibytes = (std::uint64_t{1} << 44) - 1;

}  // namespace

std::uint64_t memory_budget_from(std::optional<std::string_view> mebibytes) {
  if (!mebibytes) return default_memory_budget;
  auto trimmed = utf8::trim(*mebibytes);
  if (!trimmed) return default_memory_budget;
  auto value = unsigned_decimal(*trimmed);
  if (!value || *value == 0 || *value > largest_mebibytes) return default_memory_budget;
  return *value << 20;
}

}  // namespace lv_app_lib
