#pragma once
// A link as the user sees it on a page picture, to be written into the edited page as a link annotation.

#include <cstddef>
#include <string>
#include <variant>

#include "lv_pdf/geometry.hpp"

namespace lv_pdf::links {

// A web or mail address; only http, https and mailto addresses in printable ASCII are written.
struct UriTarget {
  std::string url;
  bool operator==(const UriTarget&) const = default;
};

// A page of the same document (zero-based, in page order), shown whole.
struct PageTarget {
  std::size_t index = 0;
  bool operator==(const PageTarget&) const = default;
};

using LinkTarget = std::variant<UriTarget, PageTarget>;

// `bounds`: the link's box in pixels of the page picture; for a page replaced by a picture, pixels of that
// picture.
struct LinkOut {
  LinkTarget target;
  PixelBox bounds;
};

}  // namespace lv_pdf::links
