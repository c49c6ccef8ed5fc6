#pragma once
// Strict JSON reading shared by every component: command arguments, annotations, edit operations and
// stored documents all go through these functions, so a malformed value is refused the same way, with
// the same wording, wherever it arrives.
//
// The messages follow one fixed grammar that the front end and stored files already rely on:
//   invalid type: string "x", expected f64
//   invalid value: integer `256`, expected u8
//   invalid length 3, expected struct Rect with 4 elements
//   unknown variant `Check`, expected one of `check`, `cross`, ...
//   missing field `height`        duplicate field `x`

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lv_base::json {

// Objects keep their keys in document order, so the first problem reported is the first one written.
using Json = nlohmann::ordered_json;

struct JsonError {
  std::string message;
  friend bool operator==(const JsonError&, const JsonError&) = default;
};

template <class T>
using Read = std::expected<T, JsonError>;
using Status = std::expected<void, JsonError>;

// No record has anywhere near this many fields; an object beyond it is refused rather than built.
inline constexpr std::size_t kMaxObjectMembers = 250'000;

// Parses JSON text, refusing what a lenient parser would silently accept: a key repeated within one
// object ("duplicate field `x`"), nesting deeper than 128 levels, and an object with more than
// kMaxObjectMembers keys. Takes time in proportion to the text's length.
Read<Json> parse_strict(std::string_view text);

// --- Message parts -------------------------------------------------------------------------------

// The found value as the messages name it: null, boolean `true`, integer `5`, floating point `2.5`,
// string "x", sequence, map.
std::string describe(const Json& found);
JsonError invalid_type(const Json& found, std::string_view expected);
JsonError invalid_value(std::string_view found_description, std::string_view expected);
JsonError invalid_length(std::size_t length, std::string_view expected);
JsonError missing_field(std::string_view key);
JsonError duplicate_field(std::string_view key);
JsonError unknown_variant(std::string_view name, std::span<const std::string_view> variants);
// "1 element in sequence", "4 elements in sequence".
std::string elements_in_sequence(std::size_t count);

// How an array with more elements than a fixed-size record takes is reported. Values nested inside a
// tagged record (annotations, edit operations) say "{n} elements in sequence"; values read directly
// (command arguments, document entries) say "fewer elements in array".
enum class Excess { in_sequence, in_array };

struct ReadContext {
  Excess excess = Excess::in_array;
};

JsonError too_many_elements(std::size_t length, std::size_t expected_count, const ReadContext& ctx);

// --- Values --------------------------------------------------------------------------------------
// Integers must be written without a fraction or an exponent and lie within the type's range.
// Floats accept any number; a value beyond the f32 range becomes an infinity of that sign.

Status read_json(const Json& v, bool& out, const ReadContext& ctx = {});
Status read_json(const Json& v, std::uint8_t& out, const ReadContext& ctx = {});
Status read_json(const Json& v, std::uint16_t& out, const ReadContext& ctx = {});
Status read_json(const Json& v, std::uint32_t& out, const ReadContext& ctx = {});
Status read_json(const Json& v, std::uint64_t& out, const ReadContext& ctx = {});
Status read_json(const Json& v, std::int32_t& out, const ReadContext& ctx = {});
Status read_json(const Json& v, std::int64_t& out, const ReadContext& ctx = {});
Status read_json(const Json& v, float& out, const ReadContext& ctx = {});
Status read_json(const Json& v, double& out, const ReadContext& ctx = {});
Status read_json(const Json& v, std::string& out, const ReadContext& ctx = {});

// A unit variant of an enumeration: its name as a string, or an object whose single key is the name
// and whose value is null or an empty object. Returns the name's index in `names`.
Read<std::size_t> read_variant_name(const Json& v, std::span<const std::string_view> names);

// Visits the elements of an array (anything else fails as "a sequence").
using ElementReader = Status (*)(const Json& element, void* sink, const ReadContext& ctx);
Status read_elements(const Json& v, ElementReader read, void* sink, const ReadContext& ctx);
// Same for an array of exactly `count` elements ("an array of length {count}").
Status read_exact_elements(const Json& v, std::size_t count, ElementReader read, void* sink,
                           const ReadContext& ctx);

template <class T>
Status read_json(const Json& v, std::vector<T>& out, const ReadContext& ctx = {}) {
  std::vector<T> items;
  auto status = read_elements(
      v,
      [](const Json& element, void* sink, const ReadContext& c) -> Status {
        T item{};
        if (auto s = read_json(element, item, c); !s) return s;
        static_cast<std::vector<T>*>(sink)->push_back(std::move(item));
        return {};
      },
      &items, ctx);
  if (!status) return status;
  out = std::move(items);
  return {};
}

template <class T, std::size_t N>
Status read_json(const Json& v, std::array<T, N>& out, const ReadContext& ctx = {}) {
  struct Sink {
    std::array<T, N> items{};
    std::size_t next = 0;
  } sink;
  auto status = read_exact_elements(
      v, N,
      [](const Json& element, void* raw, const ReadContext& c) -> Status {
        auto& s = *static_cast<Sink*>(raw);
        return read_json(element, s.items[s.next++], c);
      },
      &sink, ctx);
  if (!status) return status;
  out = std::move(sink.items);
  return {};
}

// --- Records -------------------------------------------------------------------------------------
// A record is read from an object with its keys (other keys are ignored, the first missing required
// key in declaration order is reported) or from an array of its fields in declaration order.

enum class Presence {
  required,   // reading fails when the key is missing
  defaulted,  // a missing key keeps the value already in the target; null is an error
  optional,   // missing or null both mean "none"
};

struct Field {
  std::string_view key;
  Presence presence;
  void* target;
  ElementReader read;
};

template <class T>
Field required(std::string_view key, T& out) {
  return {key, Presence::required, &out,
          [](const Json& v, void* t, const ReadContext& c) { return read_json(v, *static_cast<T*>(t), c); }};
}

template <class T>
Field defaulted(std::string_view key, T& out) {
  Field f = required(key, out);
  f.presence = Presence::defaulted;
  return f;
}

bool is_null(const Json& v);

// Any JSON value, null included, taken as it is (annotations and crops that are stored unread).
// `presence` says whether the key may be missing (then the target keeps its value).
Field any_value(std::string_view key, Json& out, Presence presence);

template <class T>
Field optional(std::string_view key, std::optional<T>& out) {
  return {key, Presence::optional, &out, [](const Json& v, void* t, const ReadContext& c) -> Status {
            auto& target = *static_cast<std::optional<T>*>(t);
            if (is_null(v)) {
              target.reset();
              return {};
            }
            T value{};
            if (auto s = read_json(v, value, c); !s) return s;
            target = std::move(value);
            return {};
          }};
}

// The fields of a record as they arrived: the keys of an object (less a tag key that names a variant)
// or the elements of an array (less a leading tag). It borrows the value it was made from.
class RecordBody {
 public:
  // `expected` names the record in the type message when `v` is neither an object nor an array.
  static Read<RecordBody> of(const Json& v, std::string_view expected);
  static Read<RecordBody> of(Json&&, std::string_view) = delete;
  static RecordBody object_without(const Json& object, std::string_view tag_key);
  static RecordBody elements_after_first(const Json& array);

  // `record_name` ("struct Rect", "struct variant Annotation::Rect") names the record in the length
  // message of an array that ends before a required field.
  Status read_fields(std::string_view record_name, std::span<const Field> fields,
                     const ReadContext& ctx) const;

 private:
  RecordBody(const Json& value, std::optional<std::string_view> skip_key, std::size_t first_element)
      : value_(&value), skip_key_(skip_key), first_element_(first_element) {}

  Status read_object(std::span<const Field> fields, const ReadContext& ctx) const;
  Status read_array(std::string_view record_name, std::span<const Field> fields,
                    const ReadContext& ctx) const;

  const Json* value_;                         // an object or an array
  std::optional<std::string_view> skip_key_;  // objects: the tag key, not a field
  std::size_t first_element_;                 // arrays: the index of the first field
};

// Reads a plain record: `name` is its type name ("struct Rect").
Status read_record(const Json& v, std::string_view name, std::span<const Field> fields,
                   const ReadContext& ctx);

// A record tagged by one of its keys ("kind", "op"), the tag anywhere in the object; or an array whose
// first element is the tag. `expected` names the union in the type message ("internally tagged enum
// Annotation").
struct Tagged {
  std::size_t variant;
  RecordBody body;
};
Read<Tagged> read_tagged(const Json& v, std::string_view tag_key, std::string_view expected,
                         std::span<const std::string_view> variants);
// The body borrows the value: a temporary would leave it dangling.
Read<Tagged> read_tagged(Json&&, std::string_view, std::string_view,
                         std::span<const std::string_view>) = delete;

}  // namespace lv_base::json
