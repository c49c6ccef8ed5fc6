/*
 * Reduces an event mask to one meaning, the first matching test deciding, and names the events to
 * ask for.
 */
#include "inotify_events.hpp"

#include <sys/inotify.h>

namespace lv_folder::watch {

Seen classify(std::uint32_t mask) {
  if (mask & IN_Q_OVERFLOW) return Seen::overflow;
  if (mask & (IN_CREATE | IN_MOVED_TO)) return Seen::created;
  if (mask & (IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) return Seen::removed;
  if (mask & (IN_MODIFY | IN_CLOSE_WRITE)) return Seen::modified;
  if (mask & IN_ATTRIB) return Seen::attributes;
  return Seen::nothing;
}

std::uint32_t watched_events() {
  // IN_ONLYDIR makes the kernel refuse a path that is not a folder; IN_EXCL_UNLINK silences files
  // already unlinked but still open.
  return IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_MODIFY |
         IN_CLOSE_WRITE | IN_ATTRIB | IN_ONLYDIR | IN_EXCL_UNLINK;
}

}  // namespace lv_folder::watch
