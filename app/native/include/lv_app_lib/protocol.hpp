#pragma once
// The lv: scheme through which pages fetch bulk picture data: tiles of open pictures, frames of decoded
// animations and thumbnails of folder entries. Only the request path counts, as it arrives.
//
//   /tile/{docId}/{level}/{col}/{row}   raw RGBA of one tile
//   /frame/{animationId}/{index}        raw RGBA of one frame
//   /thumb/{listingId}/{index}          a JPEG or PNG thumbnail

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "lv_app_lib/scheme_reply.hpp"

namespace lv_app_lib {

class AppState;

namespace protocol {

// Exactly `count` segments, each an unsigned 64-bit decimal number (one leading "+" allowed, leading
// zeros too); otherwise none.
std::optional<std::vector<std::uint64_t>> nums(std::span<const std::string_view> segments, std::size_t count);

// The answer to one request path. Slow: runs on a worker, never on the UI thread.
SchemeReply answer(std::string_view path, AppState& state);

// Thumbnail paths are answered on the thumbnail workers, everything else on the blocking pool.
bool is_thumbnail_path(std::string_view path);

}  // namespace protocol
}  // namespace lv_app_lib
