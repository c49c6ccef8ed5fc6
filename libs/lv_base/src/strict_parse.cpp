// The strict parser builds the value itself from the library's parse events instead of letting the
// library build it: the library's own builders insert object keys by searching the keys already there
// and, when a callback may discard values, search a parent array after every closed object. Both cost
// time in proportion to what came before, so a large document took seconds to minutes.

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "lv_base/json_read.hpp"

namespace lv_base::json {
namespace {

constexpr std::size_t kMaxDepth = 128;
// Objects this small are checked for a repeated key by comparing with each earlier key: cheaper than
// a hash table for the few fields a record has.
constexpr std::size_t kScannedKeys = 16;

// The keys of one open object, hashed by their position in it so that no key is copied.
class KeyIndex {
 public:
  explicit KeyIndex(const Json::object_t& members) : positions_(0, KeyHash{&members}, SameKey{&members}) {}

  // Takes in the member just appended; false when an earlier member has its key.
  bool admit_last() {
    const Json::object_t& members = *positions_.hash_function().members;
    if (members.size() <= kScannedKeys) {
      const std::string& key = members.back().first;
      for (std::size_t i = 0; i + 1 < members.size(); ++i) {
        if (members.data()[i].first == key) return false;
      }
      return true;
    }
    if (positions_.empty()) {
      for (std::size_t i = 0; i + 1 < members.size(); ++i) positions_.insert(i);
    }
    return positions_.insert(members.size() - 1).second;
  }

 private:
  struct KeyHash {
    const Json::object_t* members;
    std::size_t operator()(std::size_t i) const {
      return std::hash<std::string_view>{}(members->data()[i].first);
    }
  };
  struct SameKey {
    const Json::object_t* members;
    bool operator()(std::size_t a, std::size_t b) const {
      return members->data()[a].first == members->data()[b].first;
    }
  };
  std::unordered_set<std::size_t, KeyHash, SameKey> positions_;
};

// Receives the parse events of one text and builds its value, refusing at the first repeated key,
// over-large object or over-deep nesting.
class StrictBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() {
    place(nullptr);
    return true;
  }
  bool boolean(bool value) {
    place(value);
    return true;
  }
  bool number_integer(number_integer_t value) {
    place(value);
    return true;
  }
  bool number_unsigned(number_unsigned_t value) {
    place(value);
    return true;
  }
  bool number_float(number_float_t value, const string_t&) {
    place(value);
    return true;
  }
  bool string(string_t& value) {
    place(std::move(value));
    return true;
  }
  bool binary(binary_t& value) {
    place(Json::binary(std::move(value)));
    return true;
  }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }

  bool key(string_t& name) {
    Open& object = open_.back();
    Json::object_t& members = object.value->get_ref<Json::object_t&>();
    if (members.size() == kMaxObjectMembers) {
      return refuse(fmt::format("too many fields in one object (the limit is {})", kMaxObjectMembers));
    }
    // Appended directly: the map's own insertion would search all earlier keys first.
    members.emplace_back(std::move(name), nullptr);
    if (!object.keys->admit_last()) return refuse(duplicate_field(members.back().first).message);
    member_ = &members.back().second;
    return true;
  }

  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    // Drop the library's "[json.exception.parse_error.101] " tag; keep its position and reason.
    std::string_view what = e.what();
    if (auto end = what.find("] "); what.starts_with('[') && end != std::string_view::npos) {
      what.remove_prefix(end + 2);
    }
    return refuse(std::string(what));
  }

  Read<Json> result() && {
    if (refused_) return std::unexpected(std::move(*refused_));
    return std::move(root_);
  }

 private:
  struct Open {
    Json* value;
    std::optional<KeyIndex> keys;  // objects only
  };

  // Puts a finished value where the document has it: the root, the next element of the innermost
  // array, or the member whose key came last.
  template <class Value>
  Json* place(Value&& value) {
    if (open_.empty()) {
      root_ = Json(std::forward<Value>(value));
      return &root_;
    }
    Json& container = *open_.back().value;
    if (container.is_array()) {
      auto& elements = container.get_ref<Json::array_t&>();
      elements.emplace_back(std::forward<Value>(value));
      return &elements.back();
    }
    *member_ = Json(std::forward<Value>(value));
    return member_;
  }

  bool open(Json container) {
    if (open_.size() >= kMaxDepth) return refuse("recursion limit exceeded");
    // The pointer stays valid while the container is open: only the innermost container grows.
    Json* placed = place(std::move(container));
    std::optional<KeyIndex> keys;
    if (placed->is_object()) keys.emplace(placed->get_ref<const Json::object_t&>());
    open_.push_back({placed, std::move(keys)});
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  bool refuse(std::string message) {
    refused_ = JsonError{std::move(message)};
    return false;
  }

  Json root_;
  std::vector<Open> open_;
  Json* member_ = nullptr;
  std::optional<JsonError> refused_;
};

// Positions count from 1, as the library's own messages count them.
JsonError nul_after_value(std::string_view text, std::size_t at) {
  const std::string_view before = text.substr(0, at);
  const std::size_t line_start = before.rfind('\n') + 1;  // npos + 1 is 0: the first line
  return {fmt::format(
      "parse error at line {}, column {}: syntax error while parsing value - unexpected NUL byte; "
      "expected end of input",
      std::ranges::count(before, '\n') + 1, at - line_start + 1)};
}

}  // namespace

Read<Json> parse_strict(std::string_view text) {
  StrictBuilder builder;
  Json::sax_parse(text.begin(), text.end(), &builder);
  auto parsed = std::move(builder).result();
  if (!parsed) return parsed;
  // The library takes a NUL byte outside a string for the end of the text. Inside a string it is an
  // error, so in a text that parsed a NUL can only follow the value: refuse rather than ignore the rest.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    return std::unexpected(nul_after_value(text, nul));
  }
  return parsed;
}

}  // namespace lv_base::json
