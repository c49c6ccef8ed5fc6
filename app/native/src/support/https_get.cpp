/*
 * Runs one blocking libcurl transfer and streams its body to the caller's sink. While it runs,
 * libcurl calls on_header for each header line and on_body for each chunk, and both work on one
 * Transfer on the stack of https_get. A callback that wants to stop leaves its reason there and
 * returns an error code, and https_get prefers that reason to libcurl's own. The head is returned
 * once the transfer ends well.
 */
#include "support/https_get.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>
#include <mutex>

#include "lv_base/ascii.hpp"
#include "lv_shell/config.hpp"
#include "unsigned_decimal.hpp"

namespace lv_app_lib::support {
namespace {

constexpr long connect_timeout_s = 30;
constexpr long low_speed_bytes = 64;
constexpr long low_speed_seconds = 60;
constexpr long max_redirects = 5;

// Reaches the callbacks as a void pointer. Options and sink are borrowed, so they must live until
// the transfer is over.
struct Transfer {
  const HttpsOptions* options;
  const BodySink* sink;
  ResponseHead head;
  std::uint64_t received = 0;
  std::string failure;  // why a callback stopped the transfer
};

using lv_base::ascii::starts_with_ignoring_case;
using lv_base::ascii::trim_space;

// Every response of a redirect chain starts with its status line, which starts the head afresh.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // Drops what a redirect announced, so its content length cannot pass for the final response's.
    transfer.head = {};
    const auto space = line.find(' ');
    // "HTTP/1.1 404 Not Found" gives the text "404 Not Found" and the status 404; a code that is
    // no number gives 0.
    if (space != std::string_view::npos) transfer.head.status_text = std::string(trim_space(line.substr(space + 1)));
    const std::string_view code = std::string_view(transfer.head.status_text).substr(0, 3);
    transfer.head.status = static_cast<long>(unsigned_decimal(code).value_or(0));
  } else if (starts_with_ignoring_case(line, "content-length:")) {
    transfer.head.content_length = unsigned_decimal(trim_space(line.substr(15)));
  }
  // libcurl aborts the transfer when a callback returns anything but the length it was given.
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // Counted before the sink sees the chunk: with a cap of 100 and 90 received, a chunk of 20 is
  // refused whole.
  transfer.received += length;
  if (transfer.received > transfer.options->max_body_bytes) {
    transfer.failure = fmt::format("the response is larger than {} bytes", transfer.options->max_body_bytes);
    return CURL_WRITEFUNC_ERROR;
  }
  if (auto taken = (*transfer.sink)(transfer.head, std::string_view(data, length)); !taken) {
    transfer.failure = std::move(taken.error());
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

void init_once() {
  static std::once_flag once;
  // Threads that arrive during the first call wait until libcurl is set up.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool is_https(std::string_view url) { return starts_with_ignoring_case(url, "https://"); }

std::expected<ResponseHead, std::string> https_get(const std::string& url, std::string_view accept,
                                                   const HttpsOptions& options, const BodySink& sink) {
  // The client reads the address up to its first NUL: whatever follows would silently go.
  if (url.find('\0') != std::string::npos) return std::unexpected(std::string("the address holds a NUL character"));
  init_once();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return std::unexpected(std::string("the HTTP client could not be set up"));
  // libcurl keeps a pointer to this list instead of copying it, so it has to outlive the transfer.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, fmt::format("Accept: {}", accept).c_str()), &curl_slist_free_all);
  const std::string agent = fmt::format("{}/{}", lv_shell::identity().product_name, lv_shell::identity().version);
  Transfer transfer{&options, &sink, {}, 0, {}};
  char error_text[CURL_ERROR_SIZE] = {};

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Holds for every request of the transfer, redirects included.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  // A failed download names the status with its reason phrase, which HTTP/2 no longer sends.
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, max_redirects);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, connect_timeout_s);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, low_speed_bytes);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, low_speed_seconds);
  // libcurl takes 0 for no limit at all, so a zero time limit would switch this off.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.time_limit.count()));
  // Refuses an announced size above the cap before the body arrives; on_body catches bodies that
  // announce none.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_body_bytes));
  // Keeps libcurl from using signals for time-outs, which does not go with several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  if (options.ca_file) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file->c_str());

  const CURLcode done = curl_easy_perform(c);
  // Checked first because libcurl would report a stopped callback merely as a write error.
  if (!transfer.failure.empty()) return std::unexpected(std::move(transfer.failure));
  if (done != CURLE_OK) {
    return std::unexpected(error_text[0] != '\0' ? fmt::format("{}: {}", curl_easy_strerror(done), error_text)
                                                 : std::string(curl_easy_strerror(done)));
  }
  // An HTTP error status such as 404 also ends here as a success; the caller has to look at the
  // status.
  return std::move(transfer.head);
}

}  // namespace lv_app_lib::support
