// Rewriting animations frame by frame, and the rotated or mirrored copies of animations and videos,
// each through the destination's temporary file.

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "animation_read.hpp"
#include "animation_write.hpp"
#include "cut_and_overlay.hpp"
#include "ffmpeg_runs.hpp"
#include "lv_base/regular_file.hpp"
#include "lv_media/animation_rewrite.hpp"
#include "lv_media/media_probe.hpp"
#include "temporary_output.hpp"

namespace lv_media {
namespace {

// Turns an errno value into the I/O error that this module answers with.
EngineError errno_error(int code) { return EngineError::io(lv_base::IoError::from_errno(code)); }

// Closes the stream when the work leaves early, by an exception for instance; the normal path
// releases the stream first, so that the result of the close can be looked at.
struct StreamCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// `fill` writes the temporary file through a buffered stream; the file is created afresh, never
// through a link planted under its name.
template <typename Fill>
std::expected<void, EngineError> write_stream(const std::filesystem::path& destination, Fill fill) {
  return write_through_temporary(destination, [&](const std::filesystem::path& temporary) -> std::expected<void, EngineError> {
    // An embedded NUL would end the path early at c_str(), and open would then create a file of
    // another name.
    if (auto checked = lv_base::check_no_nul(temporary); !checked)
      return std::unexpected(EngineError::io(std::move(checked.error())));
    // O_EXCL makes the open fail if anything already has the name, a symbolic link included. The
    // umask narrows 0666 as for an ordinary new file, and O_CLOEXEC keeps the descriptor out of
    // programs started meanwhile.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(errno_error(errno));
    std::unique_ptr<std::FILE, StreamCloser> out(::fdopen(fd, "wb"));
    // When fdopen fails no stream owns the descriptor, so it is closed by hand; errno is saved
    // first because close may change it.
    if (!out) {
      const int error = errno;
      ::close(fd);
      return std::unexpected(errno_error(error));
    }
    // The first failure is the one reported: the flush is tried only after a good fill, and an
    // error of the close counts only if nothing failed before it.
    std::expected<void, EngineError> written = fill(out.get());
    if (written && std::fflush(out.get()) != 0) written = std::unexpected(errno_error(errno));
    // release() keeps the deleter from closing the stream a second time. The close is checked
    // because buffered or delayed write errors may show only here.
    if (std::fclose(out.release()) != 0 && written) written = std::unexpected(errno_error(errno));
    return written;
  });
}

// Picks the writer for a format. A GIF's writer takes the overlay itself; the other formats get
// their plain writer, made by a second call without overlay, wrapped in one that blends first. The
// loop count reaches only the WebP writer.
std::unique_ptr<AnimationWriter> writer_for(AnimationFormat format, std::FILE* out, std::uint32_t loops,
                                           const Raster* overlay = nullptr) {
  // An overlay without pixels counts as none, so the plain writer is used.
  if (overlay != nullptr && overlay->pixel_count() > 0)
    return format == AnimationFormat::gif ? gif_writer(out, overlay)
                                          : overlaid_writer(writer_for(format, out, loops), *overlay);
  switch (format) {
    case AnimationFormat::gif: return gif_writer(out);
    case AnimationFormat::png: return apng_writer(out);
    case AnimationFormat::webp: return webp_writer(out, loops);
  }
  return nullptr;
}

using WriterFor = std::function<std::expected<std::unique_ptr<AnimationWriter>, EngineError>(const AnimationPlan&)>;
using CanvasMap = std::function<std::expected<Raster, EngineError>(const Raster& canvas)>;

// Frames are encoded as they are mapped, so that only the frame at hand is held at full size.
std::expected<void, EngineError> encode_frames(AnimationFormat format, const std::filesystem::path& source,
                                               const WriterFor& writer_of, const CanvasMap& map) {
  // Empty until the reader calls `start` with its plan. That call comes before the first canvas,
  // which is why `add` may use the writer without a check.
  std::unique_ptr<AnimationWriter> writer;
  const PlanCheck start = [&](const AnimationPlan& plan) -> std::expected<void, EngineError> {
    auto made = writer_of(plan);
    if (!made) return std::unexpected(std::move(made.error()));
    writer = std::move(*made);
    return {};
  };
  const CanvasSink add = [&](const Raster& canvas, FrameTiming timing) -> std::expected<void, EngineError> {
    // The mapping answers with a raster of its own, which is moved on to the writer; the canvas
    // stays as it was, since the reader composes its next frame on it.
    auto mapped = map(canvas);
    if (!mapped) return std::unexpected(std::move(mapped.error()));
    return writer->add(std::move(*mapped), timing);
  };
  // An error from either callback stops the reading and comes back here, so finish() is reached
  // only when every frame was taken.
  if (auto read = read_frames(format, source, start, add); !read) return read;
  // A reading that succeeded without ever announcing a plan has made no writer to finish.
  if (!writer) return std::unexpected(EngineError::decode("no frames"));
  return writer->finish();
}

std::expected<void, EngineError> rewrite_frames(AnimationFormat format, const std::filesystem::path& source,
                                                std::FILE* out, const FrameFunction& frame) {
  // Numbers the canvases from 0 in the order they are read; the mapping below raises it once per
  // frame.
  std::uint64_t index = 0;
  return encode_frames(
      format, source,
      [&](const AnimationPlan& plan) -> std::expected<std::unique_ptr<AnimationWriter>, EngineError> {
        return writer_for(format, out, plan.loops);
      },
      [&](const Raster& canvas) { return frame(index++, canvas); });
}

// The overlay goes to the writer, which lays it over each cut frame: a GIF's writer then knows which
// pixels keep the frame's own colours.
std::expected<void, EngineError> rewrite_frames_cut(AnimationFormat format, const std::filesystem::path& source,
                                                    std::FILE* out, const CutAndOverlayFor& change) {
  std::optional<CutAndOverlay> made;  // outlives the writer, which borrows its overlay
  return encode_frames(
      format, source,
      [&](const AnimationPlan& plan) -> std::expected<std::unique_ptr<AnimationWriter>, EngineError> {
        // The change is asked for once, with the planned size, before any pixel is decoded; an
        // error here ends the run without a writer.
        auto checked = checked_change(change, plan.width, plan.height);
        if (!checked) return std::unexpected(std::move(checked.error()));
        made = std::move(*checked);
        // The writer keeps the address of the overlay inside `made`, so `made` must be filled
        // before this call and left alone until the writer is gone.
        return writer_for(format, out, plan.loops, &made->overlay);
      },
      [&](const Raster& canvas) -> std::expected<Raster, EngineError> {
        // The box was settled for the planned size; a canvas it does not fit in is refused before
        // anything is cut from it.
        if (!made->box.lies_in(canvas.width, canvas.height))
          return std::unexpected(EngineError::encode("frames changed size"));
        return cut_box(canvas, made->box);
      });
}

// Copies the bytes as they are, through the same temporary file as the rewriting paths. The source
// is opened first, so one that cannot be opened fails before any temporary is made.
std::expected<void, EngineError> copy_unchanged(const std::filesystem::path& source,
                                                const std::filesystem::path& destination) {
  auto file = lv_base::RegularFile::open(source);
  if (!file) return std::unexpected(EngineError::io(std::move(file.error())));
  return write_stream(destination, [&](std::FILE* out) -> std::expected<void, EngineError> {
    // Blocks of 1 MiB, read by offset until a read gives nothing. With full reads, 2,500,000 bytes
    // come as 1,048,576, 1,048,576 and 402,848, then 0 ends the loop.
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    for (std::uint64_t offset = 0;;) {
      auto got = file->read_at(offset, buffer);
      if (!got) return std::unexpected(EngineError::io(std::move(got.error())));
      if (*got == 0) return {};
      if (std::fwrite(buffer.data(), 1, *got, out) != *got) return std::unexpected(errno_error(errno));
      offset += *got;
    }
  });
}

// Has ffmpeg encode the picture anew through the transform's filters. The program, the source and
// its path are all settled before the temporary is asked for, so their errors leave the
// destination alone.
std::expected<void, EngineError> turn_through_ffmpeg(const std::filesystem::path& source,
                                                     const std::filesystem::path& destination,
                                                     const MediaTransform& transform) {
  auto ffmpeg = ffmpeg_or("ffmpeg not found");
  if (!ffmpeg) return std::unexpected(std::move(ffmpeg.error()));
  // ffmpeg would wait forever on a named pipe.
  if (auto checked = lv_base::RegularFile::open(source); !checked)
    return std::unexpected(EngineError::io(std::move(checked.error())));
  auto input = media_path(source);
  if (!input) return std::unexpected(std::move(input.error()));
  return write_through_temporary(destination, [&](const std::filesystem::path& temporary) -> std::expected<void, EngineError> {
    auto output = media_path(temporary);
    if (!output) return std::unexpected(std::move(output.error()));
    // -y lets ffmpeg write over a file already under the temporary's name, and -nostdin keeps it
    // from reading our input. The sound is copied without encoding and the source's metadata is
    // carried over; only the picture passes the filter.
    const ffmpeg_args::Args args = {"-nostdin", "-loglevel", "error", "-y", "-i", input->string(), "-vf",
                                    ffmpeg_transform_filters(transform), "-map_metadata", "0", "-c:a", "copy",
                                    output->string()};
    return run_writing(*ffmpeg, args, *output, FfmpegTimeouts{});
  });
}

// Raises only the letters a to z, whatever the locale, for the format's name in an error message;
// other bytes pass unchanged.
std::string upper(std::string text) {
  for (char& c : text) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return text;
}

}  // namespace

// Flips first, then turns, and the order matters for quarter turns. Each part ends in a comma and
// the last comma is dropped: a flip with 90 builds "hflip,transpose=1," and gives
// "hflip,transpose=1". No flip and no turn give an empty string, on which pop_back would be
// undefined.
std::string ffmpeg_transform_filters(const MediaTransform& transform) {
  std::string filters = transform.flip ? "hflip," : "";
  if (transform.rotate == 90) filters += "transpose=1,";
  if (transform.rotate == 180) filters += "hflip,vflip,";
  if (transform.rotate == 270) filters += "transpose=2,";
  if (!filters.empty()) filters.pop_back();
  return filters;
}

// The format is settled before the temporary is asked for, so a source that is no animation fails
// without touching the destination.
std::expected<void, EngineError> rewrite_animation(const std::filesystem::path& source,
                                                   const std::filesystem::path& destination,
                                                   const FrameFunction& frame) {
  const auto format = animation_format(source);
  if (!format) return std::unexpected(not_an_animation());
  return write_stream(destination, [&](std::FILE* out) { return rewrite_frames(*format, source, out, frame); });
}

// As rewrite_animation, but the change is settled once for all frames instead of being asked for
// at each.
std::expected<void, EngineError> rewrite_animation_cut(const std::filesystem::path& source,
                                                       const std::filesystem::path& destination,
                                                       const CutAndOverlayFor& change) {
  const auto format = animation_format(source);
  if (!format) return std::unexpected(not_an_animation());
  return write_stream(destination,
                      [&](std::FILE* out) { return rewrite_frames_cut(*format, source, out, change); });
}

// Tries the ways from the cheapest on: a plain copy when nothing changes, then frame by frame for
// animations, and for the rest whatever way the media probe names.
std::expected<void, EngineError> save_media_transformed(const std::filesystem::path& source,
                                                        const std::filesystem::path& destination,
                                                        const MediaTransform& transform) {
  // Only 0, 90, 180 and 270 pass: 45 fails the remainder test and 360 the upper bound.
  if (transform.rotate > 359 || transform.rotate % 90 != 0)
    return std::unexpected(EngineError::unsupported(fmt::format("rotation {}", transform.rotate)));
  if (transform.rotate == 0 && !transform.flip) return copy_unchanged(source, destination);
  // Animations are asked about before the general probe, so they take the frame path whatever way
  // of saving the probe would name.
  if (const auto format = animation_format(source)) {
    // Every frame is turned alike, so its number is ignored. The lambda borrows `transform`, which
    // outlives the rewriting below.
    const FrameFunction turn = [&](std::uint64_t, Raster picture) -> std::expected<Raster, EngineError> {
      return transform_picture(transform, picture);
    };
    return write_stream(destination, [&](std::FILE* out) { return rewrite_frames(*format, source, out, turn); });
  }
  const auto probe = probe_media(source);
  if (!probe) return std::unexpected(EngineError::unsupported("not an animation or a video"));
  // "matrix" leaves the work to turn_movie, while "ffmpeg" encodes anew; any other answer ends in
  // the error below, which names the format.
  if (probe->save == "matrix") return turn_movie(source, destination, transform);
  if (probe->save == "ffmpeg") return turn_through_ffmpeg(source, destination, transform);
  return std::unexpected(
      EngineError::unsupported(fmt::format("saving a rotated {} needs ffmpeg (not found)", upper(probe->format))));
}

}  // namespace lv_media
