#pragma once
// Which addresses may leave the program for the desktop's browser or mail program, and in what form.
// Pure; any thread.

#include <string>
#include <string_view>

namespace lv_app_lib::commands {

// True for an "https://", "http://" or "mailto:" address (schemes in lower case, with something after
// them) made only of well-formed UTF-8 without white space, control characters or double quotes.
bool openable_url(std::string_view address);

// A "mailto:" address with only its to, cc, bcc, subject and body fields kept: a page must not be able
// to make the mail program attach a local file. Other addresses come back unchanged.
std::string mail_fields_kept(std::string_view address);

}  // namespace lv_app_lib::commands
