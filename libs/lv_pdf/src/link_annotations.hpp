#pragma once
// Writes page links as link annotations of a page. Never fails: a link that cannot be written (a box
// that is not finite, a page beyond the last, an address of another kind) is left out.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <span>
#include <string_view>
#include <vector>

#include "link_mapping.hpp"

namespace lv_pdf::links {

// http://, https:// or mailto: (any letter case), at least 7 bytes, every byte printable ASCII.
bool writable_url(std::string_view url);

enum class Mode {
  replace,  // the page's own link annotations go, its other annotations stay before the new ones
  add,      // the page's /Annots is not read: the new links are all it holds
};

void rewrite(QPDF& pdf, QPDFObjectHandle page, const std::vector<QPDFObjectHandle>& pages,
             std::span<const PageLink> links, Mode mode);

}  // namespace lv_pdf::links
