#pragma once
// File names as people sort them: "img2" before "img10", letter case ignored, spaces passed over.

#include <compare>
#include <string_view>

namespace lv_folder {

// Compares two UTF-8 names character by character after Unicode lower-casing, skipping White_Space on
// both sides. Where both names reach an ASCII digit the two digit runs compare as numbers, except that
// a run starting with "0" compares digit by digit as a fraction would ("a02" before "a1", "a007"
// before "a7"). Equal names ("Photo.PNG" and "photo.png", "a 1" and "a1") compare equivalent.
std::weak_ordering compare_names(std::string_view a, std::string_view b);

}  // namespace lv_folder
