/*
 * Turns a request path into a reply. `answer` cuts the path at its slashes, picks a handler by the
 * first piece and passes it the rest. The handlers for tiles, thumbnails and frames read their
 * arguments through `nums`, look the item up in the shared AppState and reply with its bytes; the
 * others serve the launch picture and note launch moments. Malformed requests get a 400, absent
 * things a 404, and a thumbnail that cannot be made a 500.
 */
#include "lv_app_lib/protocol.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>

#include "lv_app_lib/app_state.hpp"
#include "lv_base/json_write.hpp"
#include "lv_base/launch_trace.hpp"
#include "lv_engine/thumbnail.hpp"
#include "lv_folder/folder_entry.hpp"
#include "lv_folder/thumb_cache.hpp"
#include "lv_media/animation.hpp"
#include "unsigned_decimal.hpp"

namespace lv_app_lib::protocol {
namespace {

constexpr std::string_view octet_stream = "application/octet-stream";
// The longest side of a folder thumbnail, in pixels.
constexpr std::uint32_t thumbnail_side = 256;

// The steady clock never runs backwards, so the difference is not negative and the cast to
// unsigned cannot wrap.
std::uint64_t nanoseconds_since(std::chrono::steady_clock::time_point start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
}

SchemeReply tile(std::span<const std::string_view> args, AppState& state) {
  auto n = nums(args, 4);
  if (!n) return SchemeReply::text(400, "expected /tile/{docId}/{level}/{col}/{row}");
  const auto [doc_id, level, col, row] = std::tuple((*n)[0], (*n)[1], (*n)[2], (*n)[3]);
  // Checked before the casts to 32 bits below: without it a column of 4294967296 would be cut to 0
  // and answered with the wrong tile.
  constexpr std::uint64_t largest_coordinate = std::numeric_limits<std::uint32_t>::max();
  if (col > largest_coordinate || row > largest_coordinate) {
    return SchemeReply::text(400, "tile coordinates out of range");
  }
  auto image = state.store.get(doc_id);
  if (!image) return SchemeReply::text(404, "no such document");
  // Started after the lookup, so that tile_ns covers the making of the pixels and not the search
  // for the document.
  const auto start = std::chrono::steady_clock::now();
  auto pixels =
      image->pyramid.tile_rgba(level, static_cast<std::uint32_t>(col), static_cast<std::uint32_t>(row));
  if (!pixels) return SchemeReply::text(404, "no such tile");
  lv_base::launch_trace::mark("first tile served");
  // Reached only when a tile was made, so tile_ns divided by tiles_served is the mean time of a
  // served tile.
  state.counters.tiles_served.fetch_add(1);
  state.counters.tile_ns.fetch_add(nanoseconds_since(start));
  return {200, octet_stream, std::move(*pixels)};
}

SchemeReply thumb(std::span<const std::string_view> args, AppState& state) {
  auto n = nums(args, 2);
  if (!n) return SchemeReply::text(400, "expected /thumb/{listingId}/{index}");
  const auto entries = state.listing((*n)[0]);
  if (!entries) return SchemeReply::text(404, "no such listing");
  // Compared in 64 bits before the index is used: three entries allow 0 to 2, and an empty listing
  // allows none.
  if ((*n)[1] >= entries->size()) return SchemeReply::text(404, "no such entry");
  const lv_folder::ThumbCache* cache = state.thumbs.get();
  if (cache == nullptr) return SchemeReply::text(500, "thumbnail cache unavailable");
  const lv_folder::FolderEntry& entry = (*entries)[(*n)[1]];
  const auto start = std::chrono::steady_clock::now();
  // The callback encodes the picture when the cache asks for it. It refers to `entry`, which lies
  // inside `entries`, so `entries` must stay alive until this call returns. An encoding error
  // passes through the cache call and becomes the text of the 500.
  auto made = cache->get_or_create(entry, thumbnail_side,
                                   [&]() -> std::expected<lv_folder::Thumbnail, lv_engine::EngineError> {
                                     auto made = lv_engine::encode::thumbnail(entry.path, thumbnail_side);
                                     if (!made) return std::unexpected(std::move(made.error()));
                                     return lv_folder::Thumbnail{std::move(made->bytes), made->mime};
                                   });
  if (!made) return SchemeReply::text(500, made.error().text());
  state.counters.thumbs_served.fetch_add(1);
  // Spans the whole cache call, including the encoding when the callback ran.
  state.counters.thumb_ns.fetch_add(nanoseconds_since(start));
  return {200, made->mime, std::move(made->bytes)};
}

SchemeReply frame(std::span<const std::string_view> args, const AppState& state) {
  auto n = nums(args, 2);
  if (!n) return SchemeReply::text(400, "expected /frame/{animationId}/{index}");
  // Held for the copy: an animation dropped from the store meanwhile stays whole until it is done.
  const auto animation = state.animation((*n)[0]);
  if (!animation) return SchemeReply::text(404, "no such animation");
  if ((*n)[1] >= animation->frames.size()) return SchemeReply::text(404, "no such frame");
  // The pixels are copied, not moved out, because the animation keeps its frames for later
  // requests.
  return {200, octet_stream, animation->frames[(*n)[1]].rgba};
}

// The launch picture's first view: a little-endian 32-bit length, that many bytes of JSON with its
// path, its sizes and the facts of its decode, then its RGBA pixels. The page shows it only until the full
// picture's tiles are drawn, and not at all when the full decode's facts differ from these.
SchemeReply first_view(std::span<const std::string_view> args, AppState& state) {
  if (!args.empty()) return SchemeReply::text(400, "expected /first-view");
  auto view = state.first_view.take();
  if (!view) return SchemeReply::text(404, "no first view");
  lv_base::json::Json facts = lv_base::json::Json::object();
  facts["path"] = view->path;
  facts["width"] = view->picture.width;
  facts["height"] = view->picture.height;
  facts["fullWidth"] = view->full_width;
  facts["fullHeight"] = view->full_height;
  facts["exifOrientation"] = view->source.exif_orientation;
  // The key is written even without a profile, as JSON null, so the page finds the same set of
  // keys for each picture.
  facts["iccProfile"] = view->source.icc_profile ? lv_base::json::Json(*view->source.icc_profile) : nullptr;
  facts["colorConverted"] = view->source.color_converted;
  const std::string head = lv_base::json::to_compact_text(facts);
  std::vector<std::uint8_t> body;
  // The exact final size (length, JSON, pixels), so the appends below never reallocate and copy
  // the pixels again.
  body.reserve(4 + head.size() + view->picture.rgba.size());
  // Lowest byte first; the cast keeps eight bits of each shift. A head of 300 bytes gives 44, 1,
  // 0, 0, and the pixels then start at offset 304.
  for (int shift = 0; shift < 32; shift += 8) body.push_back(static_cast<std::uint8_t>(head.size() >> shift));
  body.insert(body.end(), head.begin(), head.end());
  body.insert(body.end(), view->picture.rgba.begin(), view->picture.rgba.end());
  lv_base::launch_trace::mark("first view served");
  return {200, octet_stream, std::move(body)};
}

// A moment the page adds to the launch trace. Its name is short and plain, so that a page can never
// write what reads as a line of its own into the log.
SchemeReply moment(std::span<const std::string_view> args) {
  constexpr std::size_t longest = 48;
  const auto plain = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; };
  // The count is tested first because the later tests read args[0]. "/moment" has no argument and
  // "/moment/" has one empty argument; both are refused.
  if (args.size() != 1 || args[0].empty() || args[0].size() > longest ||
      !std::all_of(args[0].begin(), args[0].end(), plain)) {
    return SchemeReply::text(400, "expected /moment/{name}: up to 48 of a-z, 0-9 and -");
  }
  lv_base::launch_trace::mark(args[0]);
  return SchemeReply::text(200, "noted");
}

}  // namespace

// All or nothing: a wrong count or one unreadable segment gives none, so a caller that gets a
// value may index up to count - 1. A trailing slash adds an empty segment, so "/thumb/3/7/" has
// three arguments and fails the count.
std::optional<std::vector<std::uint64_t>> nums(std::span<const std::string_view> segments,
                                               std::size_t count) {
  if (segments.size() != count) return std::nullopt;
  std::vector<std::uint64_t> values;
  values.reserve(count);
  for (std::string_view segment : segments) {
    auto value = unsigned_decimal(segment);
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  return values;
}

// "/tile/5/0/2/3" becomes the route "tile" with the arguments "5", "0", "2", "3". The pieces are
// views into the caller's text, which must outlive the call.
SchemeReply answer(std::string_view path, AppState& state) {
  while (path.starts_with('/')) path.remove_prefix(1);
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    // The rest after the last slash is pushed even when empty, so `pieces` has at least one
    // element and front() and subspan(1) below are valid. An empty path gives one empty piece and
    // ends as an unknown route.
    pieces.push_back(
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  const std::string_view route = pieces.front();
  const std::span<const std::string_view> args = std::span(pieces).subspan(1);
  if (route == "tile") return tile(args, state);
  if (route == "thumb") return thumb(args, state);
  if (route == "frame") return frame(args, state);
  if (route == "moment") return moment(args);
  if (route == "first-view") return first_view(args, state);
  return SchemeReply::text(404, "unknown route");
}

// Looks at the prefix only, so a path whose arguments `answer` would refuse still counts as a
// thumbnail path.
bool is_thumbnail_path(std::string_view path) { return path.starts_with("/thumb/"); }

}  // namespace lv_app_lib::protocol
