/*
 * Thin wrappers over GDK, libsoup and WebKitGTK calls that choose the display back end, build
 * answer headers and register scheme rules.
 */
#include "compat.hpp"

#include <gdk/gdk.h>

#include <string>

namespace lv_shell::detail::compat {

// Has to run before GTK opens a display to have an effect.
void use_x11_backend() { gdk_set_allowed_backends("x11"); }

SoupMessageHeaders* response_headers(std::string_view content_type) {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // A string_view need not end in NUL, so the std::string copy supplies the terminator.
  soup_message_headers_replace(headers, "Content-Type", std::string(content_type).c_str());
  return headers;
}

void register_fetchable_scheme(WebKitWebContext* context, const char* scheme) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

}  // namespace lv_shell::detail::compat
