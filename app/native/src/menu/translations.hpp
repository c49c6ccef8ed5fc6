#pragma once
// The menu's translation hook. Native code names every menu label in English; the front end, which
// knows the user's language, reads the labels seen so far and hands back a map to show instead. Any
// thread: `used` and `labels` have a lock each, and `tr` takes them in that order.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lv_app_lib::menu {

using LabelMap = std::map<std::string, std::string>;

class MenuTranslations {
 public:
  // Records `english` (once, in order of first use) and answers its translation from the current
  // map, or `english` itself. Keys match byte for byte.
  std::string tr(std::string_view english);
  // Every label recorded so far, in order of first use.
  std::vector<std::string> used() const;
  // The new map takes the old one's place whole; labels it lacks show in English again.
  void replace(LabelMap labels);

 private:
  mutable std::mutex used_mutex_;
  std::vector<std::string> used_;
  std::mutex labels_mutex_;
  std::optional<LabelMap> labels_;
};

}  // namespace lv_app_lib::menu
