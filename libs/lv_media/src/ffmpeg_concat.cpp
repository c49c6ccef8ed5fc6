// Joining movies by ffmpeg's concat list, streams copied. Parts without sound first get a silent track
// like the first part that has one, or the joined movie's sound would stop at the first silent part.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "extension.hpp"
#include "ffmpeg_runs.hpp"
#include "lv_base/utf8.hpp"

namespace lv_media {
namespace {

// The input's own extension keeps its container for the silent copy.
std::filesystem::path silent_path(const std::filesystem::path& temporary, const std::filesystem::path& input,
                                  std::size_t index) {
  std::filesystem::path path = temporary;
  return path.replace_extension("silent" + std::to_string(index) + "." + extension_of(input).value_or("mp4"));
}

// Created afresh (never through a planted link), flushed and closed.
std::expected<void, EngineError> write_new_file(const std::filesystem::path& path, std::string_view text) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(EngineError::io(lv_base::IoError::from_errno(errno, path.string())));
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return std::unexpected(EngineError::io(lv_base::IoError::from_errno(error, path.string())));
    }
    done += std::size_t(n);
  }
  if (::close(fd) != 0) return std::unexpected(EngineError::io(lv_base::IoError::from_errno(errno, path.string())));
  return {};
}

class RemovedAtEnd {
 public:
  void add(std::filesystem::path path) { paths_.push_back(std::move(path)); }
  ~RemovedAtEnd() {
    std::error_code ignored;
    for (const std::filesystem::path& path : paths_) std::filesystem::remove(path, ignored);
  }

 private:
  std::vector<std::filesystem::path> paths_;
};

}  // namespace

std::expected<std::string, EngineError> concat_list(std::span<const std::filesystem::path> parts) {
  std::string text;
  for (const std::filesystem::path& part : parts) {
    auto absolute = media_path(part);
    if (!absolute) return std::unexpected(std::move(absolute.error()));
    const std::string name = lv_base::utf8::lossy(absolute->string());
    // The list is read line by line: a line break would end the name and start a line of its own.
    if (name.find_first_of("\n\r") != std::string::npos)
      return std::unexpected(EngineError::unsupported("cannot join a file whose path has a line break"));
    text += "file '";
    for (char c : name) {
      if (c == '\'')
        text += "'\\''";
      else
        text += c;
    }
    text += "'\n";
  }
  return text;
}

std::expected<void, EngineError> concat_ffmpeg(std::span<const std::filesystem::path> inputs,
                                               const std::filesystem::path& destination,
                                               const std::filesystem::path& temporary,
                                               const FfmpegTimeouts& timeouts) {
  auto ffmpeg = ffmpeg_or("joining videos needs ffmpeg (not found)");
  if (!ffmpeg) return std::unexpected(std::move(ffmpeg.error()));
  // The list is checked before any silent copy is made, so a name it cannot hold costs no work.
  if (auto checked = concat_list(inputs); !checked) return std::unexpected(std::move(checked.error()));
  auto output = media_path(temporary);
  if (!output) return std::unexpected(std::move(output.error()));

  std::vector<std::filesystem::path> parts;
  std::vector<std::optional<AudioFacts>> audio;
  for (const std::filesystem::path& input : inputs) {
    auto absolute = media_path(input);
    if (!absolute) return std::unexpected(std::move(absolute.error()));
    audio.push_back(audio_of(*ffmpeg, *absolute, timeouts));
    parts.push_back(std::move(*absolute));
  }

  RemovedAtEnd silent_copies;
  const auto first_with_sound = std::ranges::find_if(audio, [](const auto& a) { return a.has_value(); });
  const bool some_silent = std::ranges::any_of(audio, [](const auto& a) { return !a.has_value(); });
  if (first_with_sound != audio.end() && some_silent) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (audio[i]) continue;
      const std::filesystem::path silent = silent_path(*output, parts[i], i);
      silent_copies.add(silent);
      auto made = run_writing(*ffmpeg, ffmpeg_args::silent_copy(parts[i], **first_with_sound, silent), silent,
                              timeouts);
      // A part that cannot get a silent track joins without one: the movie is still whole.
      if (made) parts[i] = silent;
    }
  }

  auto list_text = concat_list(parts);
  if (!list_text) return std::unexpected(std::move(list_text.error()));
  std::filesystem::path list = *output;
  list.replace_extension("txt");
  RemovedAtEnd list_file;
  list_file.add(list);
  if (auto written = write_new_file(list, *list_text); !written) return written;
  return run_writing(*ffmpeg, ffmpeg_args::join(list, ffmpeg_container(destination), *output), *output, timeouts);
}

}  // namespace lv_media
