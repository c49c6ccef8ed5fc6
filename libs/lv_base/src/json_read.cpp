/*
 * Reads parsed JSON into typed values and words the errors when something does not fit. Scalars
 * are checked and stored directly, while sequences and records go through reader functions that
 * receive an untyped target. A record may be an object, matched by key, or an array, matched by
 * position; RecordBody hides the difference, and `read_tagged` picks a variant first and hands
 * back a RecordBody for the rest. Reading stops at the first error, and what was stored before it
 * stays stored, so a target is to be used only after success.
 */
#include "lv_base/json_read.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace lv_base::json {
namespace {

// Strings are quoted the way the messages have always quoted them: control characters escaped,
// everything else (UTF-8 included) kept as it is.
std::string quote(std::string_view text) {
  std::string out = "\"";
  // Unsigned, because as a negative char a UTF-8 byte would pass the test for control characters
  // below.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string count_of_elements(std::size_t count) {
  return fmt::format("{} element{}", count, count == 1 ? "" : "s");
}

// Tells a number out of range from something that is no integer at all: 300 for a u8 is an invalid
// value, while 1.0 is an invalid type, whole or not. `expected` is the type name shown in the
// message.
template <class T>
Status read_integer(const Json& v, T& out, std::string_view expected) {
  // Has to be asked first, since is_number_integer is true for unsigned numbers as well.
  if (v.is_number_unsigned()) {
    auto value = v.get<std::uint64_t>();
    // Compared in 64 bits before the cast, so nothing wraps: 3000000000 is refused for an i32.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return std::unexpected(invalid_value(fmt::format("integer `{}`", value), expected));
    }
    out = static_cast<T>(value);
    return {};
  }
  if (v.is_number_integer()) {  // negative: nlohmann keeps non-negative integers unsigned
    auto value = v.get<std::int64_t>();
    // For an unsigned T the minimum is 0, so -1 is refused here.
    if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
      return std::unexpected(invalid_value(fmt::format("integer `{}`", value), expected));
    }
    out = static_cast<T>(value);
    return {};
  }
  return std::unexpected(invalid_type(v, expected));
}

// The result is a position in `variants`, so the order of that list is part of its meaning to the
// caller. Names must match exactly, case included.
Read<std::size_t> variant_index(std::string_view name, std::span<const std::string_view> variants) {
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (variants[i] == name) return i;
  }
  return std::unexpected(unknown_variant(name, variants));
}

}  // namespace

// Scalars are shown with their value, containers only by kind, which keeps the message short
// however large the input is.
std::string describe(const Json& found) {
  switch (found.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", found.get<bool>());
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer: return fmt::format("integer `{}`", found.dump());
    case Json::value_t::number_float: return fmt::format("floating point `{}`", found.dump());
    case Json::value_t::string: return "string " + quote(found.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "byte array";
    case Json::value_t::discarded: break;
  }
  return "nothing";
}

JsonError invalid_type(const Json& found, std::string_view expected) {
  return {fmt::format("invalid type: {}, expected {}", describe(found), expected)};
}

JsonError invalid_value(std::string_view found_description, std::string_view expected) {
  return {fmt::format("invalid value: {}, expected {}", found_description, expected)};
}

JsonError invalid_length(std::size_t length, std::string_view expected) {
  return {fmt::format("invalid length {}, expected {}", length, expected)};
}

JsonError missing_field(std::string_view key) { return {fmt::format("missing field `{}`", key)}; }

JsonError duplicate_field(std::string_view key) { return {fmt::format("duplicate field `{}`", key)}; }

JsonError unknown_variant(std::string_view name, std::span<const std::string_view> variants) {
  std::string expected;
  switch (variants.size()) {
    case 0: return {fmt::format("unknown variant `{}`, there are no variants", name)};
    case 1: expected = fmt::format("`{}`", variants[0]); break;
    case 2: expected = fmt::format("`{}` or `{}`", variants[0], variants[1]); break;
    // The backticks around the separator close one name and open the next: three variants read as
    // one of `a`, `b`, `c`.
    default: expected = fmt::format("one of `{}`", fmt::join(variants, "`, `"));
  }
  return {fmt::format("unknown variant `{}`, expected {}", name, expected)};
}

std::string elements_in_sequence(std::size_t count) { return count_of_elements(count) + " in sequence"; }

// The context chooses between two wordings of one error. Three elements where two belong give
// "invalid length 3, expected 2 elements in sequence" or "invalid length 3, expected fewer
// elements in array".
JsonError too_many_elements(std::size_t length, std::size_t expected_count, const ReadContext& ctx) {
  return invalid_length(length, ctx.excess == Excess::in_sequence ? elements_in_sequence(expected_count)
                                                                  : std::string("fewer elements in array"));
}

bool is_null(const Json& v) { return v.is_null(); }

Status read_json(const Json& v, bool& out, const ReadContext&) {
  if (!v.is_boolean()) return std::unexpected(invalid_type(v, "a boolean"));
  out = v.get<bool>();
  return {};
}

Status read_json(const Json& v, std::uint8_t& out, const ReadContext&) { return read_integer(v, out, "u8"); }
Status read_json(const Json& v, std::uint16_t& out, const ReadContext&) {
  return read_integer(v, out, "u16");
}
Status read_json(const Json& v, std::uint32_t& out, const ReadContext&) {
  return read_integer(v, out, "u32");
}
Status read_json(const Json& v, std::uint64_t& out, const ReadContext&) {
  return read_integer(v, out, "u64");
}
Status read_json(const Json& v, std::int32_t& out, const ReadContext&) { return read_integer(v, out, "i32"); }
Status read_json(const Json& v, std::int64_t& out, const ReadContext&) { return read_integer(v, out, "i64"); }

// Integers are accepted too; beyond 2^53 they may be rounded to the nearest double.
Status read_json(const Json& v, double& out, const ReadContext&) {
  if (!v.is_number()) return std::unexpected(invalid_type(v, "f64"));
  out = v.get<double>();
  return {};
}

Status read_json(const Json& v, float& out, const ReadContext&) {
  if (!v.is_number()) return std::unexpected(invalid_type(v, "f32"));
  double wide = v.get<double>();
  // A narrowing cast of an out-of-range value is undefined; the nearest f32 is an infinity.
  constexpr double kMax = std::numeric_limits<float>::max();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // So 1e39 becomes infinity and -1e39 negative infinity. A NaN fails both comparisons and goes
  // through the cast.
  out = wide > kMax ? kInf : wide < -kMax ? -kInf : static_cast<float>(wide);
  return {};
}

Status read_json(const Json& v, std::string& out, const ReadContext&) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  out = v.get_ref<const std::string&>();
  return {};
}

// Accepts a variant without content in two spellings: "a", or an object with the single key "a"
// whose value is null or an empty object. An unknown name is reported before an unsuitable value.
Read<std::size_t> read_variant_name(const Json& v, std::span<const std::string_view> names) {
  if (v.is_string()) return variant_index(v.get_ref<const std::string&>(), names);
  if (!v.is_object()) return std::unexpected(invalid_type(v, "string or map"));
  if (v.size() != 1) return std::unexpected(invalid_value("map", "map with a single key"));
  auto entry = v.items().begin();
  auto index = variant_index(entry.key(), names);
  if (!index) return index;
  const Json& unit = entry.value();
  if (!unit.is_null() && !(unit.is_object() && unit.empty())) {
    return std::unexpected(invalid_type(unit, "unit"));
  }
  return index;
}

// Passes each element to `read` in order, together with the same `sink`. An empty array succeeds
// without a call.
Status read_elements(const Json& v, ElementReader read, void* sink, const ReadContext& ctx) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
  for (const Json& element : v) {
    if (auto s = read(element, sink, ctx); !s) return s;
  }
  return {};
}

Status read_exact_elements(const Json& v, std::size_t count, ElementReader read, void* sink,
                           const ReadContext& ctx) {
  std::string expected = fmt::format("an array of length {}", count);
  if (!v.is_array()) return std::unexpected(invalid_type(v, expected));
  // Elements are read before the length is judged, so a bad element is reported ahead of a wrong
  // count: with 3 expected, an array of two whose second is bad names that element. Never more
  // than `count` elements reach the sink.
  for (std::size_t i = 0; i < v.size() && i < count; ++i) {
    if (auto s = read(v[i], sink, ctx); !s) return s;
  }
  if (v.size() < count) return std::unexpected(invalid_length(v.size(), expected));
  if (v.size() > count) return std::unexpected(too_many_elements(v.size(), count, ctx));
  return {};
}

// The type is settled here, so the later reading only has to tell an object from an array.
Read<RecordBody> RecordBody::of(const Json& v, std::string_view expected) {
  if (v.is_object()) return RecordBody(v, std::nullopt, 0);
  if (v.is_array()) return RecordBody(v, std::nullopt, 0);
  return std::unexpected(invalid_type(v, expected));
}

// For a tagged object: its tag has been used already and must not also fill a field that has the
// same key. The caller vouches that the value is an object.
RecordBody RecordBody::object_without(const Json& object, std::string_view tag_key) {
  return RecordBody(object, tag_key, 0);
}

// The array counterpart: element 0 was the tag, so field 0 takes element 1.
RecordBody RecordBody::elements_after_first(const Json& array) { return RecordBody(array, std::nullopt, 1); }

Status RecordBody::read_fields(std::string_view record_name, std::span<const Field> fields,
                               const ReadContext& ctx) const {
  return value_->is_object() ? read_object(fields, ctx) : read_array(record_name, fields, ctx);
}

// Walks the keys in the object and looks up each among the fields, so unknown keys are passed over
// and errors come in the object's order. Fields absent from the object keep what their targets
// held.
Status RecordBody::read_object(std::span<const Field> fields, const ReadContext& ctx) const {
  std::vector<bool> given(fields.size(), false);
  for (const auto& [key, value] : value_->items()) {
    if (skip_key_ && key == *skip_key_) continue;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key != key) continue;
      if (auto s = fields[i].read(value, fields[i].target, ctx); !s) return s;
      // Noted only after a successful read; a null counts as given if the field's reader accepts
      // it.
      given[i] = true;
      break;
    }
  }
  // Runs last, so a bad value is reported before a missing field. Of several missing ones the
  // first in field order is named.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!given[i] && fields[i].presence == Presence::required) {
      return std::unexpected(missing_field(fields[i].key));
    }
  }
  return {};
}

Status RecordBody::read_array(std::string_view record_name, std::span<const Field> fields,
                              const ReadContext& ctx) const {
  // Cannot wrap below zero even if the array is shorter than the elements to skip.
  std::size_t length = value_->size() - std::min(first_element_, value_->size());
  std::size_t required_count = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Ends as the position after the last required field, because by position an earlier optional
    // one cannot be left out. For required, optional, required, optional it is 3: two elements are
    // too few, three are enough.
    if (fields[i].presence == Presence::required) required_count = i + 1;
  }
  for (std::size_t i = 0; i < length && i < fields.size(); ++i) {
    if (auto s = fields[i].read((*value_)[first_element_ + i], fields[i].target, ctx); !s) return s;
  }
  if (length < required_count) {
    return std::unexpected(
        invalid_length(length, fmt::format("{} with {}", record_name, count_of_elements(fields.size()))));
  }
  if (length > fields.size()) return std::unexpected(too_many_elements(length, fields.size(), ctx));
  return {};
}

// `name` serves twice: as what was expected when the value is neither object nor array, and at the
// start of the message about too few elements.
Status read_record(const Json& v, std::string_view name, std::span<const Field> fields,
                   const ReadContext& ctx) {
  auto body = RecordBody::of(v, name);
  if (!body) return std::unexpected(body.error());
  return body->read_fields(name, fields, ctx);
}

// Finds the variant from a tag that is an object's `tag_key`, wherever it stands, or an array's
// first element. With variants a and b and the key "kind", both {"kind":"b","x":1} and ["b",1]
// give index 1 and a body holding just x. The fields are not read yet: the caller picks them by
// the index and calls `read_fields`.
Read<Tagged> read_tagged(const Json& v, std::string_view tag_key, std::string_view expected,
                         std::span<const std::string_view> variants) {
  auto read_tag = [&](const Json& tag) -> Read<std::size_t> {
    if (!tag.is_string()) return std::unexpected(invalid_type(tag, "variant identifier"));
    return variant_index(tag.get_ref<const std::string&>(), variants);
  };
  if (v.is_object()) {
    auto tag = v.find(tag_key);
    if (tag == v.end()) return std::unexpected(missing_field(tag_key));
    auto variant = read_tag(*tag);
    if (!variant) return std::unexpected(variant.error());
    return Tagged{*variant, RecordBody::object_without(v, tag_key)};
  }
  if (v.is_array()) {
    // An empty array has no place for the tag, so it gets the same error as an object without the
    // key.
    if (v.empty()) return std::unexpected(missing_field(tag_key));
    auto variant = read_tag(v.front());
    if (!variant) return std::unexpected(variant.error());
    return Tagged{*variant, RecordBody::elements_after_first(v)};
  }
  return std::unexpected(invalid_type(v, expected));
}

// A field that takes its value unread, null included, as a copy. The Field keeps the address of
// `out`, which must therefore live until the record is read.
Field any_value(std::string_view key, Json& out, Presence presence) {
  return {key, presence, &out, [](const Json& v, void* target, const ReadContext&) -> Status {
            *static_cast<Json*>(target) = v;
            return {};
          }};
}

}  // namespace lv_base::json
