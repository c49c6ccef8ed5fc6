#include "lv_ora/stack.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <set>
#include <utility>

#include "xml_text.hpp"

namespace lv_ora {
namespace {

constexpr std::size_t kMaxOpenStacks = 32;

constexpr std::array<std::string_view, 15> kKnownAttributes = {
    "x",       "y",       "w",        "h",         "src",        "name",        "xres",        "yres",
    "opacity", "version", "selected", "isolation", "visibility", "edit-locked", "composite-op"};

bool known_attribute(std::string_view name) {
  for (const std::string_view known : kKnownAttributes) {
    if (known == name) return true;
  }
  return false;
}

// The document is walked in order with the same state a reader of start and end tags keeps, so an
// element counts only where it stands: one image, stacks inside it, layers inside a stack.
class StackBuilder {
 public:
  StackBuilder(const Limits& limits, std::vector<std::string>& warnings)
      : limits_(limits), warnings_(warnings) {}

  std::expected<void, OraError> visit(const pugi::xml_node& element) {
    const std::string_view name = detail::local_name(element.name());
    if (name == "image" && !inside_image_ && !image_) return visit_image(element);
    if (name == "stack" && inside_image_) return visit_stack(element);
    if (name == "layer" && inside_image_ && !open_.empty()) return visit_layer(element);
    warnings_.push_back(fmt::format("ignored unknown element <{}>", name));
    return {};
  }

  std::expected<ParsedStack, OraError> finish() && {
    if (!image_) return std::unexpected(OraError::xml("missing <image> element"));
    const auto width = canvas_side(*image_, "w");
    if (!width) return std::unexpected(width.error());
    const auto height = canvas_side(*image_, "h");
    if (!height) return std::unexpected(height.error());
    if (std::uint64_t{*width} * *height > limits_.max_pixels) {
      return std::unexpected(OraError::limit(
          fmt::format("canvas {}x{} exceeds {} pixels", *width, *height, limits_.max_pixels)));
    }
    if (!root_) return std::unexpected(OraError::invalid("missing root <stack>"));
    return ParsedStack{std::move(*root_), *width, *height};
  }

 private:
  std::expected<void, OraError> visit_image(const pugi::xml_node& element) {
    auto attributes = attributes_of(element, "image");
    if (!attributes) return std::unexpected(attributes.error());
    image_ = std::move(*attributes);
    inside_image_ = true;
    auto visited = visit_children(element);
    inside_image_ = false;
    return visited;
  }

  std::expected<void, OraError> visit_stack(const pugi::xml_node& element) {
    if (open_.size() == kMaxOpenStacks) {
      return std::unexpected(OraError::invalid("stacks are nested too deeply"));
    }
    auto attributes = attributes_of(element, "stack");
    if (!attributes) return std::unexpected(attributes.error());
    open_.push_back(StackSpec{{}, std::move(*attributes)});
    if (auto visited = visit_children(element); !visited) return visited;
    StackSpec closed = std::move(open_.back());
    open_.pop_back();
    if (!open_.empty()) {
      open_.back().children.emplace_back(std::make_unique<StackSpec>(std::move(closed)));
    } else if (!root_) {
      root_ = std::move(closed);
    } else {
      warnings_.push_back("ignored extra top-level <stack>");
    }
    return {};
  }

  // A layer's own content has no meaning and is passed over unread.
  std::expected<void, OraError> visit_layer(const pugi::xml_node& element) {
    if (++layer_count_ > limits_.max_layers) {
      return std::unexpected(OraError::limit(fmt::format("more than {} layers", limits_.max_layers)));
    }
    auto attributes = attributes_of(element, "layer");
    if (!attributes) return std::unexpected(attributes.error());
    open_.back().children.emplace_back(LayerSpec{std::move(*attributes)});
    return {};
  }

  std::expected<void, OraError> visit_children(const pugi::xml_node& element) {
    for (const pugi::xml_node& child : element.children()) {
      if (child.type() != pugi::node_element) continue;
      if (auto visited = visit(child); !visited) return visited;
    }
    return {};
  }

  std::expected<Attributes, OraError> attributes_of(const pugi::xml_node& element,
                                                    std::string_view element_name) {
    Attributes attributes;
    for (const pugi::xml_attribute& attribute : element.attributes()) {
      const std::string name = attribute.name();
      auto value = detail::attribute_value(attribute);
      if (!value) return std::unexpected(value.error());
      if (!known_attribute(name) && reported_.emplace(element_name, name).second) {
        warnings_.push_back(fmt::format("ignored unknown attribute `{}` on <{}>", name, element_name));
      }
      if (!attributes.emplace(name, std::move(*value)).second) {
        return std::unexpected(OraError::xml(fmt::format("duplicate attribute `{}`", name)));
      }
    }
    return attributes;
  }

  static std::expected<std::uint32_t, OraError> canvas_side(const Attributes& image, const char* name) {
    const auto found = image.find(name);
    const auto value = found == image.end() ? std::nullopt : detail::parse_u32(found->second);
    if (!value || *value == 0) {
      return std::unexpected(OraError::invalid(fmt::format("<image> has no valid `{}`", name)));
    }
    return *value;
  }

  const Limits& limits_;
  std::vector<std::string>& warnings_;
  std::optional<Attributes> image_;
  bool inside_image_ = false;
  std::vector<StackSpec> open_;
  std::optional<StackSpec> root_;
  std::uint64_t layer_count_ = 0;
  std::set<std::pair<std::string, std::string>> reported_;
};

}  // namespace

std::expected<ParsedStack, OraError> parse_stack(std::span<const std::uint8_t> xml, const Limits& limits,
                                                 std::vector<std::string>& warnings) {
  pugi::xml_document document;
  if (auto loaded = detail::load_xml(xml, document); !loaded) return std::unexpected(loaded.error());
  StackBuilder builder(limits, warnings);
  for (const pugi::xml_node& node : document.children()) {
    if (node.type() != pugi::node_element) continue;
    if (auto visited = builder.visit(node); !visited) return std::unexpected(visited.error());
  }
  return std::move(builder).finish();
}

}  // namespace lv_ora
