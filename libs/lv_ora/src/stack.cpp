/*
 * Builds the tree of stacks and layers from the XML of a document, with each element's attributes
 * kept as text. The XML reader drives `StackBuilder` through its start and end events; open stacks
 * wait on a stack of their own, and each moves into its parent when it closes. Limits on nesting
 * and counts are applied as elements arrive, so an oversized document stops the parse early. The
 * canvas size and the presence of a root stack are checked at the end, in `finish`.
 */
#include "lv_ora/stack.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <set>
#include <utility>

#include "warn.hpp"
#include "xml_events.hpp"

namespace lv_ora {
namespace {

// The root stack counts as well: with 32 open, one more is refused.
constexpr std::size_t kMaxOpenStacks = 32;
// Stacks hold no pixels, so the layer limit does not bound them, yet each costs a node to build and a
// group to flatten: room for every layer of the largest document in a group of its own, four times over.
constexpr std::size_t kMaxStacks = 1024;

// Decides only what is warned about; unknown attributes are still stored in the map.
constexpr std::array<std::string_view, 15> kKnownAttributes = {
    "x",       "y",       "w",        "h",         "src",        "name",        "xres",        "yres",
    "opacity", "version", "selected", "isolation", "visibility", "edit-locked", "composite-op"};

bool known_attribute(std::string_view name) {
  for (const std::string_view known : kKnownAttributes) {
    if (known == name) return true;
  }
  return false;
}

// Follows the start and end tags with the state that decides where an element counts: one image,
// stacks inside it, layers inside a stack; everything else is skipped with its whole content.
class StackBuilder final : public detail::XmlEvents {
 public:
  StackBuilder(const Limits& limits, Warnings& warnings) : limits_(limits), warnings_(warnings) {}

  std::expected<bool, OraError> start(std::string_view tag, const char* const* attributes) override {
    if (skip_depth_ > 0) {
      // Counts nested elements so that their end tags pair up: a skipped <a><b/></a> takes the
      // depth through 1, 2, 1 and 0, and normal handling resumes after </a>.
      ++skip_depth_;
      return true;
    }
    const std::string_view name = detail::local_name(tag);
    // Both flags are needed: an image inside the image, or after it, falls through to the unknown
    // elements and cannot replace the attributes already taken.
    if (name == "image" && !inside_image_ && !image_) {
      image_ = attributes_of(attributes, "image");
      inside_image_ = true;
    } else if (name == "stack" && inside_image_) {
      if (open_.size() == kMaxOpenStacks)
        return std::unexpected(OraError::invalid("stacks are nested too deeply"));
      // Stacks are counted over the whole document, closed ones included: the 1024th is accepted
      // and the 1025th ends the parse.
      if (++stack_count_ > kMaxStacks) {
        return std::unexpected(OraError::limit(fmt::format("more than {} stacks", kMaxStacks)));
      }
      open_.push_back(StackSpec{{}, attributes_of(attributes, "stack")});
    } else if (name == "layer" && inside_image_ && !open_.empty()) {
      if (++layer_count_ > limits_.max_layers) {
        return std::unexpected(OraError::limit(fmt::format("more than {} layers", limits_.max_layers)));
      }
      // The parent is the innermost open stack. Children keep document order, since a nested stack
      // is appended on closing, before any later sibling starts.
      open_.back().children.emplace_back(LayerSpec{attributes_of(attributes, "layer")});
      // A layer's own content has no meaning.
      skip_depth_ = 1;
    } else {
      detail::warn(warnings_, "ignored unknown element <{}>", name);
      skip_depth_ = 1;
    }
    return true;
  }

  // Gets no tag name, so the state alone tells what closed: skipped content first, then the
  // innermost open stack, and the image when no stack is open. Each branch of `start` must
  // therefore leave state that one call here undoes.
  void end() override {
    if (skip_depth_ > 0) {
      --skip_depth_;
    } else if (!open_.empty()) {
      // Moved out before the pop destroys the slot; the parent is then the new back of `open_`.
      StackSpec closed = std::move(open_.back());
      open_.pop_back();
      if (!open_.empty()) {
        open_.back().children.emplace_back(std::make_unique<StackSpec>(std::move(closed)));
      } else if (!root_) {
        // The first top-level stack to close becomes the root; later ones are parsed and counted,
        // then dropped with a warning.
        root_ = std::move(closed);
      } else {
        detail::warn(warnings_, "ignored extra top-level <stack>");
      }
    } else {
      inside_image_ = false;
    }
  }

  // To be called once, after a complete read: it moves the root out of the builder.
  std::expected<ParsedStack, OraError> finish() && {
    if (!image_) return std::unexpected(OraError::xml("missing <image> element"));
    const auto width = canvas_side(*image_, "w");
    if (!width) return std::unexpected(width.error());
    const auto height = canvas_side(*image_, "h");
    if (!height) return std::unexpected(height.error());
    // Multiplied in 64 bits, as 65536 x 65536 would wrap to 0 in 32 and slip under the limit.
    if (std::uint64_t{*width} * *height > limits_.max_pixels) {
      return std::unexpected(OraError::limit(
          fmt::format("canvas {}x{} exceeds {} pixels", *width, *height, limits_.max_pixels)));
    }
    if (!root_) return std::unexpected(OraError::invalid("missing root <stack>"));
    return ParsedStack{std::move(*root_), *width, *height};
  }

 private:
  // The XML reader has already refused duplicate names and values it cannot normalise.
  Attributes attributes_of(const char* const* attributes, std::string_view element_name) {
    Attributes map;
    for (const char* const* pair = attributes; *pair != nullptr; pair += 2) {
      const std::string name = pair[0];
      // Warns once per pair of element and attribute: the same unknown name on 500 layers gives
      // one warning, and another if it also stands on a stack. The set is touched only for unknown
      // names.
      if (!known_attribute(name) && reported_.emplace(element_name, name).second) {
        detail::warn(warnings_, "ignored unknown attribute `{}` on <{}>", name, element_name);
      }
      map.emplace(name, pair[1]);
    }
    return map;
  }

  // A side that is missing, unreadable or zero gets the same error.
  static std::expected<std::uint32_t, OraError> canvas_side(const Attributes& image, const char* name) {
    const auto found = image.find(name);
    const auto value = found == image.end() ? std::nullopt : detail::parse_u32(found->second);
    if (!value || *value == 0) {
      return std::unexpected(OraError::invalid(fmt::format("<image> has no valid `{}`", name)));
    }
    return *value;
  }

  // Held by reference, so the limits and the warnings must outlive the builder.
  const Limits& limits_;
  Warnings& warnings_;
  std::optional<Attributes> image_;
  bool inside_image_ = false;
  int skip_depth_ = 0;
  // The stacks not yet closed, outermost first; the back one receives new layers.
  std::vector<StackSpec> open_;
  std::optional<StackSpec> root_;
  std::uint64_t layer_count_ = 0;
  std::size_t stack_count_ = 0;
  std::set<std::pair<std::string, std::string>> reported_;
};

}  // namespace

std::expected<ParsedStack, OraError> parse_stack(std::span<const std::uint8_t> xml, const Limits& limits,
                                                 Warnings& warnings) {
  StackBuilder builder(limits, warnings);
  if (auto read = detail::read_xml_events(xml, builder); !read) return std::unexpected(read.error());
  return std::move(builder).finish();
}

}  // namespace lv_ora
