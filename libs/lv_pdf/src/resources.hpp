#pragma once
// The resources an edited page draws with: always a dictionary of the page's own, so that adding to
// it never changes what other pages sharing the old one (through the page tree or a reference) show.

#include <qpdf/QPDFObjectHandle.hh>
#include <string>

namespace lv_pdf {

// A copy of the page's own or inherited /Resources, or an empty dictionary.
QPDFObjectHandle own_resources(QPDFObjectHandle page);

// A copy of the sub-dictionary `key` (/XObject, /Font) of `resources`, followed through a reference,
// or an empty dictionary; set back into `resources` as its own.
QPDFObjectHandle own_subdictionary(QPDFObjectHandle resources, const std::string& key);

// `stem` with "x" appended until `dictionary` has no key of that name ("/LvrAnnot", "/LvrAnnotx", ...).
std::string free_name(QPDFObjectHandle dictionary, const std::string& stem);

}  // namespace lv_pdf
