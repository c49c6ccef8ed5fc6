#pragma once
// The layer tree of an archive's stack.xml, with every attribute kept as written (after XML
// normalisation) for the reader to interpret. Strict where a document would be unusable, tolerant of
// everything else: elements and attributes it has no use for are passed over with a warning.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "lv_ora/document.hpp"
#include "lv_ora/warnings.hpp"

namespace lv_ora {

// Attribute name (prefix included) to its normalised value.
using Attributes = std::map<std::string, std::string>;

struct StackSpec;

struct LayerSpec {
  Attributes attributes;
};

// One child of a stack: a layer, or a nested stack (held by pointer, the type being recursive).
using StackChild = std::variant<LayerSpec, std::unique_ptr<StackSpec>>;

struct StackSpec {
  std::vector<StackChild> children;  // document order: the top one first
  Attributes attributes;
};

struct ParsedStack {
  StackSpec root;
  std::uint32_t width = 0;  // the canvas, both sides at least 1
  std::uint32_t height = 0;
};

// Uses `limits.max_pixels` and `limits.max_layers`; adds warnings in document order, and keeps
// those given before a failure.
std::expected<ParsedStack, OraError> parse_stack(std::span<const std::uint8_t> xml, const Limits& limits,
                                                 Warnings& warnings);

}  // namespace lv_ora
