#include "lv_app_lib/startup.hpp"
#include "lv_base/utf8.hpp"
#include "unsigned_decimal.hpp"

namespace lv_app_lib {
namespace {

// MiB to bytes is a shift by 20: from 2^44 MiB on, the byte count no longer fits in 64 bits.
constexpr std::uint64_t largest_mebibytes = (std::uint64_t{1} << 44) - 1;

}  // namespace

std::uint64_t memory_budget_from(std::optional<std::string_view> mebibytes) {
  if (!mebibytes) return default_memory_budget;
  if (!lv_base::utf8::is_valid(*mebibytes)) return default_memory_budget;
  auto value = unsigned_decimal(lv_base::utf8::trim_white_space(*mebibytes));
  if (!value || *value == 0 || *value > largest_mebibytes) return default_memory_budget;
  return *value << 20;
}

}  // namespace lv_app_lib
