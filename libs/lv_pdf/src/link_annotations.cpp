/*
 * Writes links, already mapped to page space, into a page as annotation dictionaries. rewrite
 * collects the annotations to keep, appends one new dictionary per link and only then sets the
 * page's /Annots. target_entry supplies the one key that depends on the kind of link, /Dest for a
 * page or /A for an address. When it returns none, or the box is not finite, that link is skipped
 * and the rest go on.
 */
#include "link_annotations.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "lv_base/overloaded.hpp"

namespace lv_pdf::links {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
    return p == ((t >= 'A' && t <= 'Z') ? static_cast<char>(t - 'A' + 'a') : t);
  });
}

// An entry without a /Subtype name counts as no link, so kept_annotations keeps it.
bool is_link_annotation(QPDFObjectHandle entry) {
  if (!entry.isDictionary()) return false;
  QPDFObjectHandle subtype = entry.getKey("/Subtype");
  return subtype.isName() && subtype.getName() == "/Link";
}

std::vector<QPDFObjectHandle> kept_annotations(QPDFObjectHandle page) {
  std::vector<QPDFObjectHandle> kept;
  QPDFObjectHandle annots = page.isDictionary() ? page.getKey("/Annots") : QPDFObjectHandle::newNull();
  if (!annots.isArray()) return kept;
  for (QPDFObjectHandle entry : annots.aitems()) {
    if (!is_link_annotation(entry)) kept.push_back(entry);
  }
  return kept;
}

QPDFObjectHandle real(double value) { return QPDFObjectHandle::newReal(static_cast<float>(value)); }

// The annotation's target entry, or none when the link cannot be written.
std::optional<std::pair<std::string, QPDFObjectHandle>> target_entry(
    const LinkTarget& target, const std::vector<QPDFObjectHandle>& pages) {
  using Entry = std::optional<std::pair<std::string, QPDFObjectHandle>>;
  return std::visit(lv_base::Overloaded{
                        [&](const PageTarget& page) -> Entry {
                          // Indexes are zero-based: with 3 pages, 2 is the last that works and 3
                          // gives none.
                          if (page.index >= pages.size()) return std::nullopt;
                          QPDFObjectHandle dest = QPDFObjectHandle::newArray();
                          // The destination holds the page object itself, not its number, so it
                          // still points to the same page if pages are reordered.
                          dest.appendItem(pages[page.index]);
                          dest.appendItem(QPDFObjectHandle::newName("/Fit"));
                          return std::pair{std::string("/Dest"), dest};
                        },
                        [&](const UriTarget& uri) -> Entry {
                          if (!writable_url(uri.url)) return std::nullopt;
                          QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
                          action.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
                          action.replaceKey("/URI", QPDFObjectHandle::newString(uri.url));
                          return std::pair{std::string("/A"), action};
                        },
                    },
                    target);
}

}  // namespace

bool writable_url(std::string_view url) {
  if (url.size() < 7) return false;
  const bool known_scheme = starts_with_ignoring_case(url, "http://") ||
                            starts_with_ignoring_case(url, "https://") ||
                            starts_with_ignoring_case(url, "mailto:");
  return known_scheme && std::all_of(url.begin(), url.end(), [](char c) {
           // Through unsigned char the range test doesn't depend on whether char is signed. A
           // space passes; a tab, a line break or a UTF-8 byte above 0x7E does not.
           const auto byte = static_cast<unsigned char>(c);
           return byte >= 0x20 && byte <= 0x7E;
         });
}

void rewrite(QPDF& pdf, QPDFObjectHandle page, const std::vector<QPDFObjectHandle>& pages,
             std::span<const PageLink> links, Mode mode) {
  std::vector<QPDFObjectHandle> annots;
  if (mode == Mode::replace) annots = kept_annotations(page);
  for (const PageLink& link : links) {
    const Rect& b = link.bounds;
    // Also catches the inverted infinite box that map_overlay leaves when no corner maps to a
    // number.
    if (!std::isfinite(b.x0) || !std::isfinite(b.y0) || !std::isfinite(b.x1) || !std::isfinite(b.y1))
      continue;
    auto target = target_entry(link.link->target, pages);
    if (!target) continue;
    QPDFObjectHandle annot = QPDFObjectHandle::newDictionary();
    annot.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    annot.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
    // Corners may come reversed: x0 = 10, x1 = 4 is written as 4, 10.
    annot.replaceKey("/Rect",
                     QPDFObjectHandle::newArray({real(std::min(b.x0, b.x1)), real(std::min(b.y0, b.y1)),
                                                 real(std::max(b.x0, b.x1)), real(std::max(b.y0, b.y1))}));
    // The third number is the border's width; at 0 viewers draw no frame around the link.
    annot.replaceKey("/Border", QPDFObjectHandle::newArray({QPDFObjectHandle::newInteger(0),
                                                            QPDFObjectHandle::newInteger(0),
                                                            QPDFObjectHandle::newInteger(0)}));
    // 4 is the Print bit of the PDF annotation flags.
    annot.replaceKey("/F", QPDFObjectHandle::newInteger(4));
    annot.replaceKey("/P", page);
    annot.replaceKey(target->first, target->second);
    annots.push_back(pdf.makeIndirectObject(annot));
  }
  if (!page.isDictionary()) return;
  if (annots.empty()) {
    // With nothing to hold, the key goes altogether, so a page whose annotations were all replaced
    // links keeps no stale ones.
    page.removeKey("/Annots");
  } else {
    page.replaceKey("/Annots", QPDFObjectHandle::newArray(annots));
  }
}

}  // namespace lv_pdf::links
