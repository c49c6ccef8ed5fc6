#pragma once
// Managed state: one shared object per type, registered at start-up and looked up by type from any
// thread (command bodies take their own share before moving work elsewhere).

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace lv_shell {

class StateRegistry {
 public:
  // Any thread. False, and nothing changes, when a state of that type is already registered.
  template <class T>
  bool manage(std::shared_ptr<T> state) {
    std::lock_guard lock(mutex_);
    return states_.emplace(std::type_index(typeid(T)), std::move(state)).second;
  }

  // Any thread. Null when no state of that type is registered.
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto found = states_.find(std::type_index(typeid(T)));
    if (found == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace lv_shell
