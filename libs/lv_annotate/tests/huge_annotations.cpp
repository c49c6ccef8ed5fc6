/*
 * Builds annotations whose content or size is out of all proportion to the picture they are drawn
 * on. A single table maps each case name to a function that makes its annotation;
 * huge_case_names() lists the keys and huge_case() looks one up and runs it. Nothing large exists
 * until a case is asked for, and each request builds a fresh annotation.
 */
#include "huge_annotations.hpp"

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <stdexcept>

#include "png_fixtures.hpp"

namespace lv_annotate::raster::testing {
namespace {

using model::Annotation;

constexpr std::size_t kMillion = 1'000'000;

Annotation text(std::string content, double rotation) {
  Annotation::Text t;
  t.id = "text";
  t.position = {4, 10};
  t.content = std::move(content);
  t.color = {255, 0, 0, 255};
  t.size = 20;
  t.background = model::Color{0, 0, 255, 128};
  t.rotation = rotation;
  return Annotation{t};
}

// Starts inside the picture, then winds a million points round a circle far below and to the right.
Annotation far_pen(bool highlighter) {
  Annotation::Pen pen;
  pen.id = "pen";
  pen.points = {{10, 10}, {60, 40}};
  pen.points.reserve(kMillion);
  // Two points are already there, so the loop ends at exactly a million. At 0.01 radians a step,
  // one round takes about 628 points, which makes some 1,590 rounds with x and y between 3000 and
  // 7000, wholly outside the 128 x 96 picture.
  for (std::size_t i = pen.points.size(); i < kMillion; ++i) {
    const double turn = static_cast<double>(i) * 0.01;
    pen.points.push_back({5000 + 2000 * std::cos(turn), 5000 + 2000 * std::sin(turn)});
  }
  pen.stroke = {{0, 128, 0, highlighter ? std::uint8_t{128} : std::uint8_t{255}}, 40};
  pen.highlighter = highlighter;
  return Annotation{pen};
}

// The transparent std::less<> lets find() take a string_view without first making a std::string.
const std::map<std::string, std::function<Annotation()>, std::less<>>& cases() {
  static const std::map<std::string, std::function<Annotation()>, std::less<>> table{
      {"text one line", [] { return text(std::string(kMillion, 'W'), 0); }},
      {"text one line turned", [] { return text(std::string(kMillion, 'W'), 30); }},
      {"text many lines",
       [] {
         std::string content;
         // 250,000 lines of four characters each, newline included, keep the total at a million.
         for (std::size_t i = 0; i < kMillion / 4; ++i) content += "WWW\n";
         return text(std::move(content), 0);
       }},
      {"pen far away", [] { return far_pen(false); }},
      {"highlighter far away", [] { return far_pen(true); }},
      {"marker of the largest radius",
       [] {
         Annotation::Marker m;
         m.id = "marker";
         m.position = {64, 48};
         m.number = 4294967295u;
         m.color = {255, 0, 0, 200};
         m.radius = 1e7;
         return Annotation{m};
       }},
      {"stamp with a huge label",
       [] {
         Annotation::Stamp s;
         s.id = "stamp";
         s.position = {100, 48};
         s.symbol = model::StampSymbol::question;
         s.color = {255, 0, 0, 200};
         s.radius = 1e7;
         s.label = std::string(kMillion, 'W');
         return Annotation{s};
       }},
      {"picture of a gigabyte in a small box",
       [] {
         Annotation::Image image;
         image.id = "image";
         image.bounds = {10, 10, 16, 16};
         // 16384 x 16384 is 268,435,456 pixels, which at four bytes each fill one gibibyte once
         // unpacked.
         image.src = png_data_url(black_bilevel_png(16384, 16384));
         return Annotation{image};
       }},
  };
  return table;
}

}  // namespace

const std::vector<std::string>& huge_case_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    // The map iterates in key order, so the names come out sorted, not in the order the table is
    // written.
    for (const auto& [name, make] : cases()) all.push_back(name);
    return all;
  }();
  return names;
}

Annotation huge_case(std::string_view name) {
  const auto found = cases().find(name);
  if (found == cases().end()) throw std::out_of_range("no such case: " + std::string(name));
  return found->second();
}

}  // namespace lv_annotate::raster::testing
