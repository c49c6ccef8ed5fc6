#pragma once
// What a read skipped or replaced, as texts for the user. Only the first few dozen are kept: a file
// can ask for millions (a stack.xml of unknown elements), and nobody reads past the first screenful,
// so the rest are counted and their texts never made.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace lv_ora {

class Warnings {
 public:
  static constexpr std::size_t kKept = 40;

  // `keep` 0 for a read whose warnings nobody looks at: each then costs one increment.
  explicit Warnings(std::size_t keep = kKept) : keep_(keep) {}

  // Adds the text that `make` gives; `make` is called only when the text is kept.
  template <typename Make>
  void add(Make&& make) {
    if (kept_.size() < keep_) kept_.push_back(std::forward<Make>(make)());
    ++given_;
  }

  // How many were added, kept or not.
  std::size_t size() const { return given_; }
  // Forgets every warning added after the first `given`.
  void resize(std::size_t given) {
    if (given < kept_.size()) kept_.resize(given);
    if (given < given_) given_ = given;
  }

  const std::vector<std::string>& kept() const { return kept_; }
  std::vector<std::string> take_kept() && { return std::move(kept_); }
  std::size_t dropped() const { return given_ - kept_.size(); }

 private:
  std::size_t keep_;
  std::size_t given_ = 0;
  std::vector<std::string> kept_;
};

}  // namespace lv_ora
