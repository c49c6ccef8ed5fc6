#pragma once
// Counting the values of JSON text as it arrives, before any tree is built: a tree takes up to about a
// hundred bytes for each value, so text of empty arrays and objects, which compresses to nearly
// nothing, grows twenty-five times over when parsed. Keys count as values; the text is not checked.

#include <cstdint>
#include <span>

namespace lv_app_lib::documents {

class JsonValueCounter {
 public:
  void feed(std::span<const std::uint8_t> text);
  std::uint64_t count() const { return count_; }

 private:
  std::uint64_t count_ = 0;
  bool in_string_ = false;
  bool escaped_ = false;
  bool in_scalar_ = false;  // inside a number, true, false or null
};

}  // namespace lv_app_lib::documents
