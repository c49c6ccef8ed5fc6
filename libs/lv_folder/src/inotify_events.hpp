#pragma once
// What one inotify record says happened to the path it names.

#include <cstdint>

namespace lv_folder::watch {

enum class Seen {
  nothing,     // reads and opens, and the watch's own bookkeeping
  created,     // made, or moved in
  removed,     // deleted or moved away, the watched folder itself included
  modified,    // data written
  attributes,  // some attribute changed: a change only when the modification time or size did
  overflow,    // the kernel dropped records: anything may have changed
};

Seen classify(std::uint32_t mask);

// The records a folder is watched for.
std::uint32_t watched_events();

}  // namespace lv_folder::watch
