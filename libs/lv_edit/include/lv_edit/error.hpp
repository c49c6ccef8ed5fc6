#pragma once
// The one failure of every pixel edit. Its text is what the log shows; the command layer maps each kind
// to the code the front end matches.

#include <cstdint>
#include <string>
#include <variant>

namespace lv_edit {

class EditError {
 public:
  struct Invalid {
    std::string message;
    friend bool operator==(const Invalid&, const Invalid&) = default;
  };
  struct TooLarge {
    std::uint64_t width;
    std::uint64_t height;
    std::uint64_t limit;  // in pixels
    friend bool operator==(const TooLarge&, const TooLarge&) = default;
  };
  struct Cancelled {
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
  };
  struct Unavailable {
    std::string message;
    friend bool operator==(const Unavailable&, const Unavailable&) = default;
  };
  struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  using Variant = std::variant<Invalid, TooLarge, Cancelled, Unavailable, Failed>;

  explicit EditError(Variant value) : value_(std::move(value)) {}

  static EditError invalid(std::string message) { return EditError(Invalid{std::move(message)}); }
  static EditError too_large(std::uint64_t width, std::uint64_t height, std::uint64_t limit) {
    return EditError(TooLarge{width, height, limit});
  }
  static EditError cancelled() { return EditError(Cancelled{}); }
  static EditError unavailable(std::string message) { return EditError(Unavailable{std::move(message)}); }
  static EditError failed(std::string message) { return EditError(Failed{std::move(message)}); }

  const Variant& value() const { return value_; }
  // "invalid edit: …", "result of {w}x{h} exceeds the limit of {limit} pixels", "cancelled",
  // "unavailable: …", "edit failed: …".
  std::string text() const;

  friend bool operator==(const EditError&, const EditError&) = default;

 private:
  Variant value_;
};

}  // namespace lv_edit
