#pragma once
// The decode probe built beside the engine's tests, for lv_test::run_child: "decode FILE" prints "W H"
// of decode_file's picture or "error: TEXT"; "thumbnail FILE SIDE" does the same for a thumbnail's size
// in bytes; "size FILE" prints "W H" of upright_header_size. It reports its own peak memory.

#include <cstdint>
#include <string>
#include <vector>

namespace lv_engine::test {

inline constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

inline std::vector<std::string> decode_probe(std::vector<std::string> args) {
  args.insert(args.begin(), LV_DECODE_PROBE);
  return args;
}

}  // namespace lv_engine::test
