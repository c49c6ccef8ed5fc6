// Built on fontconfig, which librsvg reaches through pango. The mapping is a set of substitution rules
// read before the system's own configuration, so that a drawing asking for a family first and a
// generic one after it still gets its own family when installed.

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <stdexcept>

#include "lv_engine/svg_fontdb.hpp"

namespace lv_engine::svg {
namespace {

constexpr GenericFamily kGenericFamilies[] = {
    {"serif", "Times New Roman"}, {"sans-serif", "Arial"},      {"cursive", "Comic Sans MS"},
    {"fantasy", "Papyrus"},       {"monospace", "Courier New"},
};

// A pattern asking for the families of a comma-separated list in turn, as text layout asks for them
// (fontconfig's own name syntax would read "sans-serif" as the family "sans" at size "serif").
FcPattern* families_pattern(std::string_view list) {
  FcPattern* pattern = FcPatternCreate();
  while (!list.empty()) {
    const std::size_t comma = std::min(list.find(','), list.size());
    std::string_view family = list.substr(0, comma);
    while (!family.empty() && family.front() == ' ') family.remove_prefix(1);
    while (!family.empty() && family.back() == ' ') family.remove_suffix(1);
    if (!family.empty())
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
    list.remove_prefix(std::min(comma + 1, list.size()));
  }
  return pattern;
}

bool installed(FcConfig* config, std::string_view family) {
  FcPattern* pattern = families_pattern(family);
  FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(config, pattern, fields);
  const bool found = fonts != nullptr && fonts->nfont > 0;
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(fields);
  FcPatternDestroy(pattern);
  return found;
}

std::string xml_escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else
      out += c;
  }
  return out;
}

std::string mapping_rules(FcConfig* system, std::span<const GenericFamily> mapping) {
  std::string rules = "<?xml version='1.0'?><fontconfig>";
  for (const GenericFamily& m : mapping) {
    if (!installed(system, m.family)) continue;
    rules += "<match target='pattern'><test qual='any' name='family'><string>" + xml_escaped(m.generic) +
             "</string></test><edit name='family' mode='prepend' binding='strong'><string>" +
             xml_escaped(m.family) + "</string></edit></match>";
  }
  return rules + "</fontconfig>";
}

}  // namespace

struct FontDb::Config {
  FcConfig* fc = nullptr;
  ~Config() {
    if (fc != nullptr) FcConfigDestroy(fc);
  }
};

FontDb::FontDb(std::span<const GenericFamily> mapping) : config_(std::make_unique<Config>()) {
  // The system's configuration alone first, to learn which mapped faces are installed.
  Config system{FcInitLoadConfigAndFonts()};
  if (system.fc == nullptr) throw std::runtime_error("fontconfig cannot load its configuration");
  config_->fc = FcConfigCreate();
  const std::string rules = mapping_rules(system.fc, mapping);
  if (!FcConfigParseAndLoadFromMemory(config_->fc, reinterpret_cast<const FcChar8*>(rules.c_str()), FcTrue) ||
      !FcConfigParseAndLoad(config_->fc, nullptr, FcTrue) || !FcConfigBuildFonts(config_->fc))
    throw std::runtime_error("fontconfig cannot build the font database");
}

FontDb::~FontDb() = default;

std::string FontDb::resolve(std::string_view family) const {
  FcPattern* pattern = families_pattern(family);
  FcConfigSubstitute(config_->fc, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config_->fc, pattern, &result);
  std::string name;
  FcChar8* found = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch)
    name = reinterpret_cast<const char*>(found);
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return name;
}

void FontDb::use_on_this_thread() const {
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config_->fc);
  pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));  // takes its own reference
  g_object_unref(map);
}

const FontDb& fontdb() {
  static const FontDb shared(kGenericFamilies);
  return shared;
}

}  // namespace lv_engine::svg
