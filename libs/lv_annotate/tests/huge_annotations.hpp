#pragma once
// Annotations that ask for far more than a small picture can show: a text of a million characters, a
// pen stroke of a million points, a marker and a stamp at the largest radius, a small PNG that unpacks
// to a gigabyte. The tests draw them in a process of their own to bound time and memory.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lv_annotate/annotation.hpp"

namespace lv_annotate::raster::testing {

// Every case is drawn on a picture of this size.
inline constexpr std::uint32_t kHugeCaseWidth = 128, kHugeCaseHeight = 96;

// The names of the cases, in a fixed order.
const std::vector<std::string>& huge_case_names();

// The annotation of one case; throws std::out_of_range for an unknown name.
model::Annotation huge_case(std::string_view name);

}  // namespace lv_annotate::raster::testing
