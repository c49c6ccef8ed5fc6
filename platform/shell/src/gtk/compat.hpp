#pragma once
// WebKitGTK 2.50 quirks, in one place, each with the reason it is needed.

#include <webkit2/webkit2.h>

#include <string_view>

namespace lv_shell::detail::compat {

// Forces the X11 back end: global shortcuts, window placement and screen grabs are X11 facilities.
void use_x11_backend();

// Response headers for a custom-scheme answer. webkit_uri_scheme_response_set_content_type() alone is
// invisible to fetch(): the page reads Content-Type from the headers, so it goes there too.
SoupMessageHeaders* response_headers(std::string_view content_type);

// Custom schemes that pages fetch from: secure (so pages on them are secure contexts) and
// CORS-enabled (so fetch() may call them across origins at all).
void register_fetchable_scheme(WebKitWebContext* context, const char* scheme);

}  // namespace lv_shell::detail::compat
