#pragma once
// A counting semaphore whose permits are guards: a Permit gives its permit back when it is destroyed.

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace lv_app_lib {

class Semaphore {
 public:
  class Permit {
   public:
    Permit(Permit&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
    Permit& operator=(Permit&&) = delete;
    ~Permit();

   private:
    friend class Semaphore;
    explicit Permit(Semaphore& owner) : owner_(&owner) {}
    Semaphore* owner_;
  };

  explicit Semaphore(std::size_t permits) : available_(permits) {}

  // Blocks, without a time limit, until a permit is free.
  Permit acquire();

 private:
  void release();

  std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t available_;
};

}  // namespace lv_app_lib
