// The installed faces as fontconfig lists them. A fresh configuration is loaded for the scan and
// dropped afterwards, so fonts installed later are seen only by the next process.

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <memory>

#include "lv_annotate/font_set.hpp"

namespace lv_annotate::text {
namespace {

std::uint16_t opentype_weight(FcPattern* pattern) {
  int integer = 0;
  double real = 0;
  if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &integer) == FcResultMatch)
    real = integer;
  else if (FcPatternGetDouble(pattern, FC_WEIGHT, 0, &real) != FcResultMatch)
    real = FC_WEIGHT_REGULAR;
  return static_cast<std::uint16_t>(std::lround(FcWeightToOpenTypeDouble(real)));
}

// fontconfig gives widths as percentages of normal; faces are compared on the nine named widths.
std::uint16_t stretch_class(FcPattern* pattern) {
  constexpr double kPercent[] = {50, 62.5, 75, 87.5, 100, 112.5, 125, 150, 200};
  int integer = 0;
  double width = 100;
  if (FcPatternGetInteger(pattern, FC_WIDTH, 0, &integer) == FcResultMatch)
    width = integer;
  else
    FcPatternGetDouble(pattern, FC_WIDTH, 0, &width);
  std::size_t best = 4;
  for (std::size_t i = 0; i < std::size(kPercent); ++i) {
    if (std::abs(kPercent[i] - width) < std::abs(kPercent[best] - width)) best = i;
  }
  return static_cast<std::uint16_t>(best + 1);
}

FaceStyle style(FcPattern* pattern) {
  int slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
  if (slant == FC_SLANT_ITALIC) return FaceStyle::italic;
  if (slant == FC_SLANT_OBLIQUE) return FaceStyle::oblique;
  return FaceStyle::normal;
}

std::optional<FaceRecord> record_of(FcPattern* pattern) {
  FcBool variable = FcFalse;
  // A variable font is also listed once per named instance; those are the faces to choose from.
  if (FcPatternGetBool(pattern, FC_VARIABLE, 0, &variable) == FcResultMatch && variable) return std::nullopt;
  FcChar8* file = nullptr;
  if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  FaceRecord record;
  record.path = reinterpret_cast<const char*>(file);
  int index = 0;
  FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
  record.index = static_cast<std::uint32_t>(index);
  FcChar8* family = nullptr;
  for (int n = 0; FcPatternGetString(pattern, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
    record.families.emplace_back(reinterpret_cast<const char*>(family));
  }
  record.weight = opentype_weight(pattern);
  record.stretch = stretch_class(pattern);
  record.style = style(pattern);
  return record;
}

}  // namespace

std::vector<FaceRecord> installed_faces() {
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(), &FcConfigDestroy);
  if (!config) return {};
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> any(FcPatternCreate(), &FcPatternDestroy);
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
      FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_WIDTH, FC_SLANT, FC_FILE, FC_INDEX, FC_VARIABLE, nullptr),
      &FcObjectSetDestroy);
  if (!any || !objects) return {};
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> listed(
      FcFontList(config.get(), any.get(), objects.get()), &FcFontSetDestroy);
  if (!listed) return {};
  std::vector<FaceRecord> faces;
  for (int i = 0; i < listed->nfont; ++i) {
    if (auto record = record_of(listed->fonts[i])) faces.push_back(std::move(*record));
  }
  return faces;
}

}  // namespace lv_annotate::text
