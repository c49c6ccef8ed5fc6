#pragma once
// Argument types of the command table that no component library reads for us: text that names a file,
// any JSON value, a map of texts, and records whose reader arrives with the subsystem that owns their
// command. Each one lets through only the JSON that its argument can really be.

#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lv_base/json_read.hpp"

namespace lv_app_lib::commands {

using lv_base::json::Json;

// Text that names a file. A NUL byte inside is refused: the system calls would end the name there and
// reach another file.
struct Path {
  std::string text;
};
lv_base::json::Status read_json(const Json& v, Path& out, const lv_base::json::ReadContext& ctx);

// Any JSON value, passed on unread. Null is refused: an optional key given null never gets here, and a
// required one must not read as present.
struct AnyJson {
  Json value;
};
lv_base::json::Status read_json(const Json& v, AnyJson& out, const lv_base::json::ReadContext& ctx);

// Any JSON value, null included: a value the caller may set to null on purpose.
struct JsonValue {
  Json value;
};
lv_base::json::Status read_json(const Json& v, JsonValue& out, const lv_base::json::ReadContext& ctx);

// A JSON object whose values are all strings.
struct TextMap {
  std::map<std::string, std::string, std::less<>> texts;
};
lv_base::json::Status read_json(const Json& v, TextMap& out, const lv_base::json::ReadContext& ctx);

// The JSON a record can take before its reader exists.
struct RecordForm {
  enum class Kind {
    fields,          // an object of its keys or an array of its fields
    unit_variants,   // one of `variants`, as a string or a map of that one key to null
    list_of_fields,  // an array whose every element is an object or an array
  };
  Kind kind;
  std::string_view name;  // as the type messages name the record: "struct ExportOptions"
  std::span<const std::string_view> variants = {};
};

lv_base::json::Status check_form(const Json& v, const RecordForm& form);

// A record passed on unread once its JSON has the record's form.
template <const RecordForm& form>
struct RecordJson {
  Json value;
};

template <const RecordForm& form>
lv_base::json::Status read_json(const Json& v, RecordJson<form>& out, const lv_base::json::ReadContext&) {
  if (auto status = check_form(v, form); !status) return status;
  out.value = v;
  return {};
}

// What a body receives for an argument read as T: the value itself, and a path (or list of paths) as
// plain text, now that it is known to be safe to hand to the system.
template <class T>
struct Received {
  using type = T;
  static T from(T&& value) { return std::move(value); }
};

template <>
struct Received<Path> {
  using type = std::string;
  static std::string from(Path&& path) { return std::move(path.text); }
};

template <>
struct Received<std::vector<Path>> {
  using type = std::vector<std::string>;
  static type from(std::vector<Path>&& paths) {
    type texts;
    texts.reserve(paths.size());
    for (Path& path : paths) texts.push_back(std::move(path.text));
    return texts;
  }
};

}  // namespace lv_app_lib::commands
