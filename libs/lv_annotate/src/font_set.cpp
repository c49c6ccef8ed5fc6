#include "lv_annotate/font_set.hpp"

#include <algorithm>

namespace lv_annotate::text {
namespace {

constexpr std::uint16_t kNormalStretch = 5;
constexpr std::uint16_t kBoldWeight = 700;
constexpr std::uint16_t kRegularWeight = 400;
// A face answering a bold query is only used as bold from this weight up.
constexpr std::uint16_t kLeastBoldWeight = 600;

// In order of preference. The first family has no lighter cut and is taken as bold whatever weight
// it reports. The last entry stands for the generic sans-serif family, which the font database maps
// to "Arial".
constexpr std::string_view kFamilies[] = {"Arial Rounded MT Bold", "Helvetica Neue", "Segoe UI", "Arial",
                                          "DejaVu Sans",           "Arial"};

bool answers_to(const FaceRecord& face, std::string_view family) {
  return std::ranges::find(face.families, family) != face.families.end();
}

// Picks among `values` by the CSS rules: the value itself, else the nearest on the preferred side,
// else the nearest on the other side.
template <class T>
T nearest_preferring(const std::vector<T>& values, T wanted, bool prefer_lower) {
  std::optional<T> below, above;
  for (T v : values) {
    if (v == wanted) return v;
    if (v < wanted && (!below || v > *below)) below = v;
    if (v > wanted && (!above || v < *above)) above = v;
  }
  if (prefer_lower) return below ? *below : *above;
  return above ? *above : *below;
}

std::uint16_t matching_weight(const std::vector<std::uint16_t>& weights, std::uint16_t wanted) {
  if (std::ranges::find(weights, wanted) != weights.end()) return wanted;
  // From 400 to 500, the heavier weights up to 500 come first, then the lighter ones, then the rest.
  if (wanted >= 400 && wanted <= 500) {
    std::optional<std::uint16_t> up_to_500, lighter, heavier;
    for (std::uint16_t w : weights) {
      if (w > wanted && w <= 500 && (!up_to_500 || w < *up_to_500)) up_to_500 = w;
      if (w < wanted && (!lighter || w > *lighter)) lighter = w;
      if (w > 500 && (!heavier || w < *heavier)) heavier = w;
    }
    return up_to_500 ? *up_to_500 : lighter ? *lighter : *heavier;
  }
  return nearest_preferring(weights, wanted, wanted < 400);
}

FaceStyle matching_style(const std::vector<FaceStyle>& styles) {
  for (FaceStyle s : {FaceStyle::normal, FaceStyle::oblique, FaceStyle::italic}) {
    if (std::ranges::find(styles, s) != styles.end()) return s;
  }
  return styles.front();
}

}  // namespace

std::optional<std::size_t> query_face(std::span<const FaceRecord> faces, std::string_view family,
                                      std::uint16_t weight) {
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (answers_to(faces[i], family)) candidates.push_back(i);
  }
  if (candidates.empty()) return std::nullopt;

  // Narrow down by width, then style, then weight, as CSS does.
  auto keep = [&](auto value_of, auto wanted) {
    std::erase_if(candidates, [&](std::size_t i) { return value_of(faces[i]) != wanted; });
  };
  auto values = [&](auto value_of) {
    std::vector<decltype(value_of(faces[0]))> out;
    for (std::size_t i : candidates) out.push_back(value_of(faces[i]));
    return out;
  };
  auto stretch_of = [](const FaceRecord& f) { return f.stretch; };
  auto style_of = [](const FaceRecord& f) { return f.style; };
  auto weight_of = [](const FaceRecord& f) { return f.weight; };
  keep(stretch_of, nearest_preferring(values(stretch_of), kNormalStretch, true));
  keep(style_of, matching_style(values(style_of)));
  keep(weight_of, matching_weight(values(weight_of), weight));
  return candidates.front();
}

FontSet choose_font_set(std::span<const FaceRecord> faces) {
  FontSet fallback;
  for (std::size_t position = 0; position < std::size(kFamilies); ++position) {
    const std::string_view family = kFamilies[position];
    if (auto bold = query_face(faces, family, kBoldWeight)) {
      if (position == 0 || faces[*bold].weight >= kLeastBoldWeight) {
        if (auto face = load_face(faces[*bold])) return FontSet{face, face};
      }
    }
    if (fallback.face) continue;
    if (auto regular = query_face(faces, family, kRegularWeight)) {
      if (auto face = load_face(faces[*regular])) fallback.face = std::move(face);
    }
  }
  return fallback;
}

FontSet FontSet::system() { return choose_font_set(installed_faces()); }

}  // namespace lv_annotate::text
