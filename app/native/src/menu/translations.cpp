/*
 * Looks up menu labels while noting which ones were asked for.
 */
#include "menu/translations.hpp"

#include <algorithm>

namespace lv_app_lib::menu {

std::string MenuTranslations::tr(std::string_view english) {
  std::lock_guard used_lock(used_mutex_);
  // Recorded before the lookup, so a label without a translation is still reported by `used`.
  if (std::ranges::find(used_, english) == used_.end()) used_.emplace_back(english);
  std::lock_guard labels_lock(labels_mutex_);
  // Empty until the first `replace`; until then labels stay English.
  if (labels_) {
    auto found = labels_->find(std::string(english));
    if (found != labels_->end()) return found->second;
  }
  return std::string(english);
}

std::vector<std::string> MenuTranslations::used() const {
  std::lock_guard lock(used_mutex_);
  return used_;
}

void MenuTranslations::replace(LabelMap labels) {
  std::lock_guard lock(labels_mutex_);
  labels_ = std::move(labels);
}

}  // namespace lv_app_lib::menu
