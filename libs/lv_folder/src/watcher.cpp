/*
 * Watches folders through inotify on a background thread and hands the resulting changes to a
 * sink. Watcher::start turns the paths into routes, sets up the watches and moves them with the
 * router into the thread, where run feeds kernel records to the router and passes on the changes
 * that fall due. The sink is called on that thread. Destroying a Watcher signals the thread and
 * joins it, so this waits for a sink call in progress and must not be done from inside the sink.
 */
#include "lv_folder/watcher.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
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
#include <utility>
#include <vector>

#include "change_router.hpp"
#include "folder_watches.hpp"

namespace lv_folder::watch {
namespace {

namespace fs = std::filesystem;
using Clock = ChangeRouter::Clock;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // After the swap the other object holds the old descriptor and closes it when destroyed, at once
  // if it is a temporary.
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

// The watcher's thread: waits for kernel records, for the earliest deadline or for the stop signal.
void run(ChangeRouter& router, FolderWatches& watches, const Sink& sink, int events, int stop) {
  std::array<pollfd, 2> fds{{{stop, POLLIN, 0}, {events, POLLIN, 0}}};
  // Must hold at least one record with the longest file name, or read fails instead of returning a
  // part of it.
  alignas(inotify_event) std::array<char, 16384> buffer;
  for (;;) {
    int timeout = -1;
    if (auto deadline = router.earliest_deadline()) {
      // Rounded up, so the wake-up finds the deadline passed.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      // A deadline already passed would give a negative number, which poll takes as waiting
      // without end; 0 makes it return at once.
      timeout = static_cast<int>(std::max<std::int64_t>(left, 0));
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
    // Checked before the events, so a stop does not wait for queued records to be handled.
    if (fds[0].revents != 0) return;
    if (fds[1].revents & POLLIN) {
      const ssize_t got = ::read(events, buffer.data(), buffer.size());
      const Clock::time_point now = Clock::now();
      for (ssize_t at = 0; got > 0 && at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
        inotify_event event;
        std::memcpy(&event, buffer.data() + at, sizeof event);
        const char* name = buffer.data() + at + sizeof event;
        // len counts the zero bytes that pad the name, so it gives the step to the next record but
        // not the name's length, which strnlen finds below.
        at += static_cast<ssize_t>(sizeof event + event.len);
        if (at > got) break;
        // The folder is looked up before note sees the same record, so the lookup uses the watches
        // as they stood when it arrived.
        router.handle(watches.folder_of(event.wd), event.mask,
                      std::string_view(name, ::strnlen(name, event.len)), now);
        for (const fs::path& folder : watches.note(event.wd, event.mask)) router.watched_again(folder, now);
      }
    } else if (fds[1].revents != 0) {
      return;
    }
    // Runs after records as well as after a timeout, so a steady stream of events does not hold
    // back changes that are due.
    for (const Change& change : router.take_due(Clock::now())) sink(change);
  }
}

lv_base::IoError last_error(std::string_view what) { return lv_base::IoError::from_errno(errno, what); }

}  // namespace

struct Watcher::Running {
  Descriptor events;
  Descriptor stop;
  std::thread thread;

  // Joins before the members are destroyed, so both descriptors stay open as long as the thread
  // uses them. If start failed earlier, there is no thread to join.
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
    // A path without a route is skipped without an error, so start can succeed with nothing to
    // watch.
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

  FolderWatches watches(running->events.get());
  for (const fs::path& folder : folders) watches.watch(folder);

  auto router = std::make_unique<ChangeRouter>(std::move(routes));
  // Comes after the watches are set, so a file that appears in between leaves a kernel record
  // instead of going unnoticed.
  router->record_present_files();
  try {
    // The thread gets bare descriptor numbers, since Running keeps ownership and outlives it.
    running->thread =
        std::thread([router = std::move(router), watches = std::move(watches), sink = std::move(sink),
                     events = running->events.get(), stop = running->stop.get()]() mutable {
          ::pthread_setname_np(::pthread_self(), "lv-folder-watch");
          run(*router, watches, sink, events, stop);
        });
  } catch (const std::system_error& e) {
    return std::unexpected(lv_base::IoError::from(e.code()));
  }
  return Watcher(std::move(running));
}

Watcher::Watcher(std::unique_ptr<Running> running) : running_(std::move(running)) {}
Watcher::Watcher(Watcher&&) noexcept = default;
// Assigning over a running Watcher destroys its old Running, which stops and joins that thread.
Watcher& Watcher::operator=(Watcher&&) noexcept = default;
Watcher::~Watcher() = default;

}  // namespace lv_folder::watch
