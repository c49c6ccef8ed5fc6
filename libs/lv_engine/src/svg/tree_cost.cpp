#include "svg/tree_cost.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <vector>

namespace lv_engine::svg {
namespace {

constexpr int kCapped = kMaxLayerDepth + 1;
// The layer walk follows the same references as the element count, so it visits about as many
// elements; this bounds it should clip paths and masks multiply the visits further.
constexpr long kMaxVisits = 1'000'000;
// Chains of references nest the walk as deeply as they are long; the XML parser already refuses
// documents nested deeper than this, and the walk stops there as well, well inside the thread's stack.
// What lies deeper is not counted, so the element count takes such a drawing as over its budget.
constexpr int kMaxNesting = 256;

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A presentation property, from the style attribute (which wins) or the attribute of that name.
std::string property(const pugi::xml_node& node, std::string_view name) {
  std::string_view style = node.attribute("style").value();
  std::string found = node.attribute(std::string(name).c_str()).value();
  while (!style.empty()) {
    const std::size_t end = std::min(style.find(';'), style.size());
    const std::string_view declaration = style.substr(0, end);
    const std::size_t colon = declaration.find(':');
    if (colon != std::string_view::npos && trim(declaration.substr(0, colon)) == name)
      found = std::string(trim(declaration.substr(colon + 1)));
    style.remove_prefix(std::min(end + 1, style.size()));
  }
  return std::string(trim(found));
}

bool is_set(const std::string& value, std::string_view neutral) { return !value.empty() && value != neutral; }

bool opacity_below_one(const std::string& value) {
  if (value.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(value.c_str(), &end);
  if (end == value.c_str()) return false;
  if (*end == '%') v /= 100;
  return v < 1;
}

bool needs_layer(const pugi::xml_node& node) {
  return opacity_below_one(property(node, "opacity")) || property(node, "isolation") == "isolate" ||
         is_set(property(node, "clip-path"), "none") || is_set(property(node, "mask"), "none") ||
         is_set(property(node, "filter"), "none") || is_set(property(node, "mix-blend-mode"), "normal");
}

// "#id" or "url(#id)" to "id"; empty for anything else.
std::string_view local_reference(std::string_view value) {
  value = trim(value);
  if (value.starts_with("url(") && value.ends_with(")")) value = trim(value.substr(4, value.size() - 5));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
    value = value.substr(1, value.size() - 2);
  return value.starts_with("#") ? value.substr(1) : std::string_view{};
}

std::string_view use_reference(const pugi::xml_node& use) {
  std::string_view href = use.attribute("href").value();
  if (href.empty()) href = use.attribute("xlink:href").value();
  return local_reference(href);
}

class Walk {
 public:
  explicit Walk(const pugi::xml_document& document) {
    std::vector<pugi::xml_node> pending{document.document_element()};
    while (!pending.empty()) {
      const pugi::xml_node node = pending.back();
      pending.pop_back();
      if (const auto id = node.attribute("id")) ids_.emplace(id.value(), node);
      for (const pugi::xml_node& child : node.children())
        if (child.type() == pugi::node_element) pending.push_back(child);
    }
  }

  // Adds `node` and what it stands for to `counted`, giving up once that passes `budget`.
  void count_expanded(const pugi::xml_node& node, std::uint64_t& counted, std::uint64_t budget) {
    if (nesting_ >= kMaxNesting) counted = budget;
    if (++counted > budget) return;
    ++nesting_;
    for (const pugi::xml_node& child : node.children())
      if (child.type() == pugi::node_element && counted <= budget) count_expanded(child, counted, budget);
    if (std::string_view(node.name()) == "use" && counted <= budget)
      follow(use_reference(node),
             [&](const pugi::xml_node& target) { count_expanded(target, counted, budget); });
    --nesting_;
  }

  int depth(const pugi::xml_node& node, int so_far) {
    if (++visits_ > kMaxVisits || nesting_ >= kMaxNesting) return so_far;
    ++nesting_;
    const int result = depth_below(node, so_far);
    --nesting_;
    return result;
  }

 private:
  int depth_below(const pugi::xml_node& node, int so_far) {
    const int here = so_far + (needs_layer(node) ? 1 : 0);
    if (here > kMaxLayerDepth) return kCapped;
    int deepest = here;
    auto visit = [&](const pugi::xml_node& inner) {
      if (deepest <= kMaxLayerDepth) deepest = std::max(deepest, depth(inner, here));
    };
    for (const pugi::xml_node& child : node.children())
      if (child.type() == pugi::node_element) visit(child);
    if (std::string_view(node.name()) == "use") follow(use_reference(node), visit);
    follow(local_reference(property(node, "clip-path")), visit);
    follow(local_reference(property(node, "mask")), visit);
    return std::min(deepest, kCapped);
  }

  template <typename Visit>
  void follow(std::string_view id, Visit&& visit) {
    if (id.empty()) return;
    const auto it = ids_.find(std::string(id));
    if (it == ids_.end() || std::find(path_.begin(), path_.end(), it->second) != path_.end()) return;
    path_.push_back(it->second);  // a reference cycle is followed once
    visit(it->second);
    path_.pop_back();
  }

  std::unordered_map<std::string, pugi::xml_node> ids_;
  std::vector<pugi::xml_node> path_;
  long visits_ = 0;
  int nesting_ = 0;
};

}  // namespace

TreeCost tree_cost(std::string_view document, std::uint64_t element_budget) {
  pugi::xml_document xml;
  if (!xml.load_buffer(document.data(), document.size())) return {};
  Walk walk(xml);
  TreeCost cost;
  walk.count_expanded(xml.document_element(), cost.expanded_elements, element_budget);
  if (cost.expanded_elements <= element_budget) cost.layer_depth = walk.depth(xml.document_element(), 0);
  return cost;
}

}  // namespace lv_engine::svg
