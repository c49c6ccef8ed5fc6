// Rewriting animations frame by frame, and the rotated or mirrored copies of animations and videos,
// each through the destination's temporary file.

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "animation_read.hpp"
#include "animation_write.hpp"
#include "ffmpeg_runs.hpp"
#include "lv_base/ascii.hpp"
#include "lv_base/regular_file.hpp"
#include "lv_base/utf8.hpp"
#include "lv_media/animation_rewrite.hpp"

namespace lv_media {
namespace {

EngineError io_error(int code) { return EngineError::io(lv_base::IoError::from_errno(code)); }

void remove_if_there(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// `write` fills the temporary file, which is then forced to storage and renamed over the destination.
// The temporary file is created afresh (never through a planted link) and is gone after a failure.
template <typename Write>
std::expected<void, EngineError> write_through_temporary(const std::filesystem::path& destination, Write write) {
  if (auto checked = lv_base::check_no_nul(destination); !checked)
    return std::unexpected(EngineError::io(std::move(checked.error())));
  const std::filesystem::path temporary = tmp_path(destination);
  remove_if_there(temporary);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(io_error(errno));
  std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "wb"));
  if (!file) {
    const int error = errno;
    ::close(fd);
    remove_if_there(temporary);
    return std::unexpected(io_error(error));
  }
  std::expected<void, EngineError> written = write(file.get());
  if (written && (std::fflush(file.get()) != 0 || ::fdatasync(fd) != 0)) written = std::unexpected(io_error(errno));
  if (std::fclose(file.release()) != 0 && written) written = std::unexpected(io_error(errno));
  if (written) {
    std::error_code error;
    std::filesystem::rename(temporary, destination, error);
    if (error) written = std::unexpected(EngineError::io(lv_base::IoError::from(error)));
  }
  if (!written) remove_if_there(temporary);
  return written;
}

// The same for a temporary file that a child program writes by its name.
template <typename Write>
std::expected<void, EngineError> run_through_temporary(const std::filesystem::path& destination, Write write) {
  const std::filesystem::path temporary = tmp_path(destination);
  remove_if_there(temporary);
  std::expected<void, EngineError> written = write(temporary);
  if (written) {
    std::error_code error;
    std::filesystem::rename(temporary, destination, error);
    if (error) written = std::unexpected(EngineError::io(lv_base::IoError::from(error)));
  }
  if (!written) remove_if_there(temporary);
  return written;
}

std::unique_ptr<AnimationWriter> writer_for(AnimationFormat format, std::FILE* out, std::uint32_t loops) {
  switch (format) {
    case AnimationFormat::gif: return gif_writer(out);
    case AnimationFormat::png: return apng_writer(out);
    case AnimationFormat::webp: return webp_writer(out, loops);
  }
  return nullptr;
}

// Frames are encoded as they are mapped, so that only the frame at hand is held at full size.
std::expected<void, EngineError> rewrite_frames(AnimationFormat format, const std::filesystem::path& source,
                                                std::FILE* out, const FrameFunction& frame) {
  std::unique_ptr<AnimationWriter> writer;
  std::uint64_t index = 0;
  const PlanCheck start = [&](const AnimationPlan& plan) -> std::expected<void, EngineError> {
    writer = writer_for(format, out, plan.loops);
    return {};
  };
  const CanvasSink map = [&](const Raster& canvas, FrameTiming timing) -> std::expected<void, EngineError> {
    auto mapped = frame(index++, canvas);
    if (!mapped) return std::unexpected(std::move(mapped.error()));
    return writer->add(*mapped, timing);
  };
  if (auto read = read_frames(format, source, start, map); !read) return read;
  if (!writer) return std::unexpected(EngineError::decode("no frames"));
  return writer->finish();
}

// The format of a video or an AVIF picture, which only the ffmpeg program turns; none for anything
// else.
std::optional<std::string> ffmpeg_format(const std::filesystem::path& path) {
  std::string extension = path.has_filename() ? path.filename().extension().string() : std::string();
  if (extension.size() < 2 || !lv_base::utf8::is_valid(extension)) return std::nullopt;
  extension.erase(0, 1);
  for (char& c : extension) c = lv_base::ascii::to_lower(c);
  if (extension == "avifs") return "avif";
  for (std::string_view known : {"mp4", "m4v", "mov", "3gp", "mkv", "ogv", "avi", "webm", "avif"})
    if (extension == known) return extension;
  return std::nullopt;
}

std::string upper(std::string text) {
  for (char& c : text) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return text;
}

}  // namespace

std::string ffmpeg_transform_filters(const MediaTransform& transform) {
  std::string filters = transform.flip ? "hflip," : "";
  if (transform.rotate == 90) filters += "transpose=1,";
  if (transform.rotate == 180) filters += "hflip,vflip,";
  if (transform.rotate == 270) filters += "transpose=2,";
  if (!filters.empty()) filters.pop_back();
  return filters;
}

std::expected<void, EngineError> rewrite_animation(const std::filesystem::path& source,
                                                   const std::filesystem::path& destination,
                                                   const FrameFunction& frame) {
  const auto format = animation_format(source);
  if (!format) return std::unexpected(not_an_animation());
  return write_through_temporary(destination,
                                 [&](std::FILE* out) { return rewrite_frames(*format, source, out, frame); });
}

std::expected<void, EngineError> save_media_transformed(const std::filesystem::path& source,
                                                        const std::filesystem::path& destination,
                                                        const MediaTransform& transform) {
  if (transform.rotate > 359 || transform.rotate % 90 != 0)
    return std::unexpected(EngineError::unsupported(fmt::format("rotation {}", transform.rotate)));
  if (transform.rotate == 0 && !transform.flip) {
    auto file = lv_base::RegularFile::open(source);
    if (!file) return std::unexpected(EngineError::io(std::move(file.error())));
    return write_through_temporary(destination, [&](std::FILE* out) -> std::expected<void, EngineError> {
      std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
      for (std::uint64_t offset = 0;;) {
        auto got = file->read_at(offset, buffer);
        if (!got) return std::unexpected(EngineError::io(std::move(got.error())));
        if (*got == 0) return {};
        if (std::fwrite(buffer.data(), 1, *got, out) != *got) return std::unexpected(io_error(errno));
        offset += *got;
      }
    });
  }
  if (const auto format = animation_format(source)) {
    const FrameFunction turn = [&](std::uint64_t, Raster picture) -> std::expected<Raster, EngineError> {
      return transform.apply(picture);
    };
    return write_through_temporary(destination,
                                   [&](std::FILE* out) { return rewrite_frames(*format, source, out, turn); });
  }
  const auto video = ffmpeg_format(source);
  if (!video) return std::unexpected(EngineError::unsupported("not an animation or a video"));
  auto ffmpeg = ffmpeg_or(fmt::format("saving a rotated {} needs ffmpeg (not found)", upper(*video)));
  if (!ffmpeg) return std::unexpected(std::move(ffmpeg.error()));
  if (auto checked = lv_base::RegularFile::open(source); !checked)
    return std::unexpected(EngineError::io(std::move(checked.error())));
  auto input = media_path(source);
  if (!input) return std::unexpected(std::move(input.error()));
  return run_through_temporary(destination, [&](const std::filesystem::path& temporary) -> std::expected<void, EngineError> {
    auto output = media_path(temporary);
    if (!output) return std::unexpected(std::move(output.error()));
    const ffmpeg_args::Args args = {"-nostdin", "-loglevel", "error", "-y", "-i", input->string(), "-vf",
                                    ffmpeg_transform_filters(transform), "-map_metadata", "0", "-c:a", "copy",
                                    output->string()};
    return run_writing(*ffmpeg, args, *output, FfmpegTimeouts{});
  });
}

}  // namespace lv_media
