/*
 * Keeps at most one pending program path behind a mutex, hands it out once, and swaps the process
 * image for that program with execv.
 */
#include "support/restart.hpp"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "support/logging.hpp"

namespace lv_app_lib::support {
namespace {

std::mutex request_mutex;
std::optional<std::filesystem::path> requested;

}  // namespace

void request_restart(std::filesystem::path program) {
  std::lock_guard lock(request_mutex);
  // A later request replaces one not yet taken.
  requested = std::move(program);
}

std::optional<std::filesystem::path> take_restart_request() {
  std::lock_guard lock(request_mutex);
  return std::exchange(requested, std::nullopt);
}

void restart_into(const std::filesystem::path& program) {
  // A successful execv runs no destructors, so log lines still buffered would be lost.
  spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) { logger->flush(); });
  const std::string path = program.string();
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  ::execv(path.c_str(), argv);
  logger_for(support_target)->error("cannot start the update {}: {}", path, std::strerror(errno));
}

}  // namespace lv_app_lib::support
