#pragma once
// The cache keys of the drag and estimate caches: what identifies a state, as bytes in a fixed order,
// hashed to 64 bits.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lv_base/blake3.hpp"

namespace lv_app_lib::documents {

// Numbers little-endian, texts ended by 0xFF (which UTF-8 never holds).
class KeyInput {
 public:
  void number(std::uint64_t value, int size = 8) {
    for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  void text(std::string_view value) {
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    bytes_.push_back(0xFF);
  }
  // The first 8 bytes of the BLAKE3 digest, little-endian.
  std::uint64_t key() const {
    const lv_base::Blake3Digest digest = lv_base::blake3(bytes_);
    std::uint64_t key = 0;
    for (int i = 7; i >= 0; --i) key = (key << 8) | digest[static_cast<std::size_t>(i)];
    return key;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace lv_app_lib::documents
