#pragma once
// What a media file is for the viewer (an animation, a movie, or a still picture the media view opens
// anyway), its format, and how a rotated or flipped copy of it can be saved. Decided from the name and
// the first bytes; nothing is cached, so every call looks at the disk (and for ffmpeg) again.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lv_media {

enum class MediaKind { animated, video, still };

// "animated", "video", "still".
std::string_view media_kind_name(MediaKind kind);

struct MediaProbe {
  MediaKind kind = MediaKind::still;
  std::string format;  // lower case: the extension of a movie; "gif", "png", "webp" or "avif"
  // "frames" (decode, turn and encode every frame), "matrix" (rewrite the movie's display matrix),
  // "ffmpeg" (re-encode through the ffmpeg program), or none: not savable turned on this machine.
  std::optional<std::string> save;

  bool operator==(const MediaProbe&) const = default;
};

// None for anything that is not a media file the viewer opens: an unknown extension, an unreadable
// file, a still GIF, PNG or WebP. A movie extension answers without opening the file.
std::optional<MediaProbe> probe_media(const std::filesystem::path& path);

// Whether an animation control chunk comes before the first image data chunk in the head of a PNG.
bool png_is_animated(std::span<const std::uint8_t> head);

// Whether the head is an extended WebP with the animation flag set.
bool webp_is_animated(std::span<const std::uint8_t> head);

// Whether the head of an AVIF file names the image sequence brand "avis" in its file type box.
bool avif_is_sequence(std::span<const std::uint8_t> head);

}  // namespace lv_media
