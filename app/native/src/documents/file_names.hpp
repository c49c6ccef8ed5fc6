#pragma once
// Reading and making file names: the extension a name ends in, the short extension a document's
// source entry is stored under, and names made safe to stand for one file.

#include <string>
#include <string_view>

namespace lv_app_lib::documents {

// The text after the last dot of the last component, as written; empty when there is no dot or the
// only dot starts the name (".ora").
std::string_view extension_of(std::string_view path);

// The extension lower-cased when it is 1 to 8 ASCII letters or digits; otherwise "png".
std::string source_ext(std::string_view name);

// `text` without '/', ':' and '\', so that it names a single file.
std::string filter_name(std::string_view text);

}  // namespace lv_app_lib::documents
