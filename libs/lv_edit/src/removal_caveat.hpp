#pragma once
// The caveat both background-removal methods add when the share removed looks implausible.

#include <string>
#include <vector>

namespace lv_edit::background {

// `removed` is the share of the picture that became background, 0 to 1.
inline void add_removal_caveat(std::vector<std::string>& notes, double removed) {
  if (removed < 0.01) {
    notes.emplace_back("Caveat: almost nothing was removed; the background may not be plain.");
  } else if (removed > 0.98) {
    notes.emplace_back("Caveat: almost everything was removed; the subject may match the background.");
  }
}

}  // namespace lv_edit::background
