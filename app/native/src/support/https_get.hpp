#pragma once
// One GET request over HTTPS, its body handed over chunk by chunk. Only https is spoken, on the first
// request and on every redirect (at most five); a connection must come up within 30 s, a transfer
// slower than 64 bytes a second for a minute or longer than the caller's time limit is given up, and a
// body beyond the caller's cap ends the transfer.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lv_app_lib::support {

struct HttpsOptions {
  std::uint64_t max_body_bytes = 0;
  // The certificate authorities to trust in place of the system's; only tests set it.
  std::optional<std::filesystem::path> ca_file;
  // For the whole transfer, redirects included: a server that trickles stays under any speed floor.
  std::chrono::milliseconds time_limit = std::chrono::minutes(1);
};

// The final response's status line and announced size, after any redirects.
struct ResponseHead {
  long status = 0;
  std::string status_text;  // "404 Not Found"
  std::optional<std::uint64_t> content_length;  // none when absent or not an unsigned decimal number
};

// Called with every body chunk in arrival order; an error ends the transfer and becomes its result.
using BodySink = std::function<std::expected<void, std::string>(const ResponseHead&, std::string_view chunk)>;

// The error is the HTTP client's text, the cap's, or the sink's.
std::expected<ResponseHead, std::string> https_get(const std::string& url, std::string_view accept,
                                                   const HttpsOptions& options, const BodySink& sink);

bool is_https(std::string_view url);

}  // namespace lv_app_lib::support
