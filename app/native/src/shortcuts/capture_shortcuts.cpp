/*
 * Turns the configured shortcuts to and from JSON and yields the per-key list that registration
 * and matching walk. One table drives it all: its row index is the key's enum value, its position
 * in the accelerator array and its place in an array-form record. Reading keeps texts untrimmed,
 * and trimming happens only in `entries`, so what is written back is what was received.
 */
#include "shortcuts/capture_shortcuts.hpp"
#include "json_or_null.hpp"

#include <nlohmann/json.hpp>

namespace lv_app_lib::shortcuts {
namespace {

namespace json = lv_base::json;

// Rows must stay in the order of `ShortcutKey`, since `facts` indexes by the enum value. The three
// capture rows must also stay first, because `read_json` tells them apart by index alone.
constexpr std::array<KeyFacts, key_count> all_facts{{
    {"region", "Region", "region", false},
    {"window", "Window", "window", false},
    {"screen", "Screen", "screen", false},
    {"recordRegion", "RecordRegion", "region", true},
    {"recordWindow", "RecordWindow", "window", true},
    {"recordScreen", "RecordScreen", "screen", true},
}};

constexpr std::string_view default_record_region = "CommandOrControl+Alt+Shift+2";

// A string, or null for none.
json::Status read_accelerator(const Json& v, void* target, const json::ReadContext& ctx) {
  // The cast is unchecked: every field that names this reader must point at an optional string, as
  // `read_json` does with its accelerator slots.
  auto& out = *static_cast<std::optional<std::string>*>(target);
  if (json::is_null(v)) {
    out.reset();
    return {};
  }
  std::string text;
  if (auto status = json::read_json(v, text, ctx); !status) return status;
  out = std::move(text);
  return {};
}

// Unicode white space (the White_Space property), as UTF-8, at the start or the end of `text`.
std::size_t white_space_at(std::string_view text, bool at_end) {
  static constexpr std::string_view spaces[] = {
      " ", "\t", "\n", "\v", "\f", "\r", "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
      "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a", "\u2028", "\u2029", "\u202f",
      "\u205f", "\u3000",
  };
  // Valid UTF-8 sequences are never a prefix or suffix of one another, so at most one entry
  // matches and the order of the list is free. The answer is a byte count, such as 3 for U+3000.
  for (std::string_view space : spaces) {
    if (at_end ? text.ends_with(space) : text.starts_with(space)) return space.size();
  }
  return 0;
}

std::string trimmed(std::string_view text) {
  while (std::size_t n = white_space_at(text, false)) text.remove_prefix(n);
  while (std::size_t n = white_space_at(text, true)) text.remove_suffix(n);
  return std::string(text);
}

}  // namespace

const KeyFacts& facts(ShortcutKey key) { return all_facts[static_cast<std::size_t>(key)]; }

std::string default_record_screen() { return "CommandOrControl+Alt+Shift+1"; }

CaptureShortcuts default_shortcuts() {
  return {{"CommandOrControl+Shift+2", std::nullopt, "CommandOrControl+Shift+1", std::string(default_record_region),
           std::nullopt, default_record_screen()}};
}

json::Status read_json(const Json& v, CaptureShortcuts& out, const json::ReadContext& ctx) {
  // These starting values are what a key missing from an object keeps: no capture keys, but
  // defaults for recordRegion and recordScreen. An explicit null differs from a missing key, as
  // `read_accelerator` then clears the default.
  CaptureShortcuts read{{std::nullopt, std::nullopt, std::nullopt, std::string(default_record_region), std::nullopt,
                         default_record_screen()}};
  // In an array the three capture keys must be there; in an object a missing one means none.
  const auto presence = v.is_array() ? json::Presence::required : json::Presence::defaulted;
  std::array<json::Field, key_count> fields;
  for (std::size_t i = 0; i < key_count; ++i) {
    fields[i] = json::Field{all_facts[i].json, i < 3 ? presence : json::Presence::defaulted, &read.accelerators[i],
                            read_accelerator};
  }
  if (auto status = json::read_record(v, "struct CaptureShortcuts", fields, ctx); !status) return status;
  // Assigned only after the whole record was read, so a failure leaves the caller's value
  // untouched.
  out = std::move(read);
  return {};
}

Json to_json(const CaptureShortcuts& shortcuts) {
  Json out = Json::object();
  for (std::size_t i = 0; i < key_count; ++i) {
    const auto& accelerator = shortcuts.accelerators[i];
    out[std::string(all_facts[i].json)] = json_or_null(accelerator);
  }
  return out;
}

std::vector<std::pair<ShortcutKey, std::optional<std::string>>> entries(const CaptureShortcuts& shortcuts) {
  std::vector<std::pair<ShortcutKey, std::optional<std::string>>> out;
  for (std::size_t i = 0; i < key_count; ++i) {
    std::optional<std::string> accelerator;
    if (shortcuts.accelerators[i]) {
      std::string text = trimmed(*shortcuts.accelerators[i]);
      if (!text.empty()) accelerator = std::move(text);
    }
    // A key without an accelerator still gets its entry, so the list has one entry per key, in key
    // order.
    out.emplace_back(static_cast<ShortcutKey>(i), std::move(accelerator));
  }
  return out;
}

Json to_json(const ShortcutState& state) {
  Json errors = Json::array();
  for (const ShortcutError& error : state.errors) {
    Json entry = Json::object();
    entry["key"] = std::string(facts(error.key).json);
    entry["accelerator"] = error.accelerator;
    entry["message"] = error.message;
    errors.push_back(std::move(entry));
  }
  Json out = Json::object();
  out["shortcuts"] = to_json(state.shortcuts);
  out["errors"] = std::move(errors);
  return out;
}

}  // namespace lv_app_lib::shortcuts
