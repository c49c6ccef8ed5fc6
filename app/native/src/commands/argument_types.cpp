/*
 * Checks JSON arguments and reads them into the types of the command table. Each reader returns a
 * status and writes its output only after the value has passed. check_form serves records that are
 * passed on unread: it tests their outer shape or variant name and leaves the field values to a
 * later reader.
 */
#include "commands/argument_types.hpp"

namespace lv_app_lib::commands {

namespace json = lv_base::json;

json::Status read_json(const Json& v, Path& out, const json::ReadContext& ctx) {
  std::string text;
  if (auto status = json::read_json(v, text, ctx); !status) return status;
  if (text.find('\0') != std::string::npos) {
    return std::unexpected(json::invalid_value(json::describe(v), "a path without NUL bytes"));
  }
  out.text = std::move(text);
  return {};
}

json::Status read_json(const Json& v, AnyJson& out, const json::ReadContext&) {
  if (json::is_null(v)) return std::unexpected(json::invalid_type(v, "any JSON value"));
  out.value = v;
  return {};
}

json::Status read_json(const Json& v, JsonValue& out, const json::ReadContext&) {
  out.value = v;
  return {};
}

json::Status read_json(const Json& v, TextMap& out, const json::ReadContext&) {
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, "a map"));
  // Entries gather in a local map, so a value that is not a string leaves out untouched, and
  // success replaces its old entries instead of merging with them.
  TextMap map;
  for (const auto& [key, value] : v.items()) {
    if (!value.is_string()) return std::unexpected(json::invalid_type(value, "a string"));
    map.texts.emplace(key, value.get<std::string>());
  }
  out = std::move(map);
  return {};
}

namespace {

// Tests the outer type only: {} and [] both pass, and neither keys nor the number of fields are
// looked at.
json::Status check_fields(const Json& v, std::string_view name) {
  if (!v.is_object() && !v.is_array()) return std::unexpected(json::invalid_type(v, name));
  return {};
}

}  // namespace

json::Status check_form(const Json& v, const RecordForm& form) {
  switch (form.kind) {
    case RecordForm::Kind::fields: return check_fields(v, form.name);
    case RecordForm::Kind::unit_variants: {
      auto variant = json::read_variant_name(v, form.variants);
      // The variant read is not kept; only its error matters here.
      if (!variant) return std::unexpected(variant.error());
      return {};
    }
    case RecordForm::Kind::list_of_fields: {
      if (!v.is_array()) return std::unexpected(json::invalid_type(v, "a sequence"));
      // An empty list passes, and the first element of a wrong type ends the check with its error.
      for (const Json& element : v) {
        if (auto status = check_fields(element, form.name); !status) return status;
      }
      return {};
    }
  }
  return {};
}

}  // namespace lv_app_lib::commands
