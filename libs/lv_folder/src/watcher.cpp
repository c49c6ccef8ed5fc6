#include "lv_folder/watcher.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "inotify_events.hpp"
#include "lv_folder/debouncer.hpp"

namespace lv_folder::watch {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Facts {
  std::int64_t modified_ns = 0;
  std::int64_t size = 0;
  bool operator==(const Facts&) const = default;
};

std::optional<Facts> facts_of(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return Facts{std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec, status.st_size};
}

bool exists_now(const fs::path& path) { return facts_of(path).has_value(); }

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Everything the thread alone touches.
class Loop {
 public:
  Loop(std::vector<Route> routes, std::unordered_map<int, fs::path> folders, Sink sink)
      : routes_(std::move(routes)), folders_(std::move(folders)), sink_(std::move(sink)) {
    for (const Route& route : routes_) by_key_.insert_or_assign(route.key, &route);
  }
  Loop(const Loop&) = delete;  // `by_key_` points into `routes_`
  Loop& operator=(const Loop&) = delete;

  void run(int events, int stop) {
    std::array<pollfd, 2> fds{{{stop, POLLIN, 0}, {events, POLLIN, 0}}};
    for (;;) {
      if (::poll(fds.data(), fds.size(), timeout_ms()) < 0 && errno != EINTR) return;
      if (fds[0].revents != 0) return;
      if (fds[1].revents & POLLIN) read_events(events);
      else if (fds[1].revents != 0) return;
      send_due();
    }
  }

  // Attribute records are judged against what the files looked like before; called once the folders
  // are watched, before any record is read.
  void record_present_files() {
    for (const Route& route : routes_) {
      if (!route.is_dir) {
        remember(route.path);
        continue;
      }
      std::error_code ec;
      for (fs::directory_iterator it(route.path, ec), end; !ec && it != end; it.increment(ec))
        if (route.matches(it->path())) remember(it->path());
    }
  }

 private:
  // The time to the earliest deadline, rounded up so that the wake-up finds it due.
  int timeout_ms() const {
    const auto deadline = pending_.earliest_deadline();
    if (!deadline) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
  }

  void remember(const fs::path& path) {
    if (auto facts = facts_of(path)) facts_.insert_or_assign(path.string(), *facts);
    else facts_.erase(path.string());
  }

  void read_events(int events) {
    alignas(inotify_event) std::array<char, 16384> buffer;
    const ssize_t got = ::read(events, buffer.data(), buffer.size());
    if (got <= 0) return;
    const Clock::time_point now = Clock::now();
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      inotify_event event;
      std::memcpy(&event, buffer.data() + at, sizeof event);
      const char* name = buffer.data() + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      if (at > got) break;
      handle(event, event.len > 0 ? std::string(name, ::strnlen(name, event.len)) : std::string(), now);
    }
  }

  void handle(const inotify_event& event, const std::string& name, Clock::time_point now) {
    const Seen seen = classify(event.mask);
    if (seen == Seen::overflow) {
      // Records were lost: any route may have changed, so each is told to look again.
      for (const Route& route : routes_) pending_.add(route.key, ChangeKind::modified, now);
      return;
    }
    auto folder = folders_.find(event.wd);
    if (seen == Seen::nothing || folder == folders_.end()) return;
    const fs::path changed = name.empty() ? folder->second : folder->second / name;
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) folders_.erase(folder);

    const bool concerned =
        std::any_of(routes_.begin(), routes_.end(), [&](const Route& route) { return route.matches(changed); });
    if (!concerned) return;
    const std::optional<Facts> before = lookup(changed);
    remember(changed);
    if (seen == Seen::attributes && before == lookup(changed)) return;
    const ChangeKind kind = seen == Seen::created   ? ChangeKind::created
                            : seen == Seen::removed ? ChangeKind::removed
                                                    : ChangeKind::modified;
    for (const Route& route : routes_)
      if (route.matches(changed)) pending_.add(route.key, kind, now);
  }

  std::optional<Facts> lookup(const fs::path& path) const {
    auto found = facts_.find(path.string());
    if (found == facts_.end()) return std::nullopt;
    return found->second;
  }

  // A file route tells what the file is now, whatever the burst did to it: there or gone.
  void send_due() {
    for (auto& [key, kind] : pending_.drain_due(Clock::now())) {
      auto route = by_key_.find(key);
      if (route != by_key_.end() && !route->second->is_dir)
        kind = exists_now(route->second->path) ? ChangeKind::modified : ChangeKind::removed;
      sink_(Change{std::move(key), kind});
    }
  }

  std::vector<Route> routes_;
  std::unordered_map<std::string, const Route*> by_key_;  // a later route of a key stands for it
  std::unordered_map<int, fs::path> folders_;              // by watch descriptor
  std::unordered_map<std::string, Facts> facts_;          // of the files the routes concern
  Debouncer<std::string, Clock> pending_;
  Sink sink_;
};

lv_base::IoError last_error(std::string_view what) { return lv_base::IoError::from_errno(errno, what); }

}  // namespace

struct Watcher::Running {
  Descriptor events;
  Descriptor stop;
  std::thread thread;

  ~Running() {
    const std::uint64_t one = 1;
    if (thread.joinable()) {
      (void)!::write(stop.get(), &one, sizeof one);
      thread.join();
    }
  }
};

std::expected<Watcher, lv_base::IoError> Watcher::start(std::span<const std::string> paths, Sink sink) {
  std::vector<Route> routes;
  std::vector<fs::path> folders;
  for (const std::string& path : paths) {
    std::optional<Route> route = route_for(path);
    if (!route) continue;
    fs::path folder = watched_folder(*route);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
    routes.push_back(std::move(*route));
  }

  auto running = std::make_unique<Running>();
  running->events = Descriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (running->events.get() < 0) return std::unexpected(last_error("inotify"));
  running->stop = Descriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (running->stop.get() < 0) return std::unexpected(last_error("eventfd"));

  std::unordered_map<int, fs::path> watched;
  for (fs::path& folder : folders) {
    const int wd = ::inotify_add_watch(running->events.get(), folder.c_str(), watched_events());
    if (wd >= 0) watched.insert_or_assign(wd, std::move(folder));
  }

  auto loop = std::make_unique<Loop>(std::move(routes), std::move(watched), std::move(sink));
  loop->record_present_files();
  try {
    running->thread = std::thread(
        [loop = std::move(loop), events = running->events.get(), stop = running->stop.get()] {
          ::pthread_setname_np(::pthread_self(), "lv-folder-watch");
          loop->run(events, stop);
        });
  } catch (const std::system_error& e) {
    return std::unexpected(lv_base::IoError::from(e.code()));
  }
  return Watcher(std::move(running));
}

Watcher::Watcher(std::unique_ptr<Running> running) : running_(std::move(running)) {}
Watcher::Watcher(Watcher&&) noexcept = default;
Watcher& Watcher::operator=(Watcher&&) noexcept = default;
Watcher::~Watcher() = default;

}  // namespace lv_folder::watch
