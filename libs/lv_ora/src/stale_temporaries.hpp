#pragma once
// Temporary files that saves killed midway left beside their archives. Each carries the id of the
// process that wrote it: once that process is gone, nobody will rename or remove the file, so the
// next save to the folder does.

#include <filesystem>

namespace lv_ora::detail {

// Removes the writer's temporary files in `folder`, named exactly "." + an archive's name + "." +
// process id + "-" + nanoseconds (0 to 999,999,999) + ".tmp", that are regular files of this user and
// whose process no longer runs. Everything else stays, and a failure only leaves a file where it was.
void remove_stale_temporaries(const std::filesystem::path& folder);

}  // namespace lv_ora::detail
