/*
 * Asks the update endpoints in order until one gives a readable release description, then compares
 * its version with the running one. A failed request, an unsuccessful status or an unreadable body
 * moves on to the next endpoint, while a 204 or a valid description ends the search. update_info
 * turns what was found into JSON.
 */
#include "support/update_check.hpp"

#include "support/logging.hpp"

namespace lv_app_lib::support {

std::expected<std::optional<FoundUpdate>, std::string> check_for_update(const UpdaterSetup& setup) {
  if (setup.endpoints.empty()) return std::unexpected(std::string("Updater does not have any endpoints set."));
  auto current = parse_semver(without_v_prefix(setup.current_version));
  if (!current) return std::unexpected(current.error());
  auto log = logger_for(support_target);

  std::optional<Release> release;
  // The text returned when no endpoint gives a release. A bad status does not set it, so an
  // earlier endpoint's failure, or else the general message, is what the caller gets.
  std::optional<std::string> last_failure;
  for (const std::string& endpoint : setup.endpoints) {
    // An endpoint without https ends the whole check; it is not skipped like one that fails.
    if (!is_https(endpoint)) {
      return std::unexpected(std::string("The configured updater endpoint must use a secure protocol like `https`."));
    }
    log->debug("checking for updates {}", endpoint);
    // New for each endpoint, so the part of an answer that broke off is not mixed into the next
    // one.
    std::string body;
    auto head = https_get(endpoint, "application/json", {max_release_bytes, setup.https.ca_file, setup.https.time_limit},
                          [&body](const ResponseHead&, std::string_view chunk) -> std::expected<void, std::string> {
                            body += chunk;
                            return {};
                          });
    if (!head) {
      log->error("failed to check for updates: {}", head.error());
      last_failure = std::move(head.error());
      continue;
    }
    if (head->status < 200 || head->status > 299) {
      log->error("update endpoint did not respond with a successful status code");
      continue;
    }
    // Must come before the parsing, since a 204 has no body and would count as a damaged
    // description.
    if (head->status == 204) {
      log->debug("update endpoint returned 204 No Content");
      return std::nullopt;
    }
    auto read = read_release(body);
    if (!read) {
      log->error("failed to deserialize update response: {}", read.error());
      last_failure = std::move(read.error());
      continue;
    }
    release = std::move(*read);
    break;
  }
  if (!release) {
    return std::unexpected(last_failure.value_or("Could not fetch a valid release JSON from the remote"));
  }
  // No downgrades, and no reinstalling what runs.
  if (release->version <= *current) return std::nullopt;
  // Looked at only once the release is known to be newer: a package error does not matter to a
  // program that is up to date.
  if (!release->package) return std::unexpected(std::move(release->package.error()));
  return FoundUpdate{std::move(release->version), std::move(*current), std::move(release->notes),
                     std::move(*release->package), setup.pubkey};
}

lv_base::json::Json update_info(const FoundUpdate& found) {
  lv_base::json::Json info = lv_base::json::Json::object();
  info["version"] = to_string(found.version);
  info["currentVersion"] = to_string(found.current_version);
  info["notes"] = found.notes ? lv_base::json::Json(*found.notes) : lv_base::json::Json(nullptr);
  return info;
}

}  // namespace lv_app_lib::support
