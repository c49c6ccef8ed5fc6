#pragma once
// The states that start-up and the subsystems' setups register, looked up by type by the commands that
// receive them. Registered before the first call; read-only afterwards.

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace lv_app_lib {

class ManagedStates {
 public:
  // Registers `state` unless a state of that type is already there; true when it was registered.
  template <class T>
  bool manage(std::shared_ptr<T> state) {
    return states_.try_emplace(std::type_index(typeid(T)), std::move(state)).second;
  }

  // The registered state of that type, or nullptr.
  template <class T>
  std::shared_ptr<T> get() const {
    auto found = states_.find(std::type_index(typeid(T)));
    if (found == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace lv_app_lib
