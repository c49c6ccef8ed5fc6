#pragma once
// The file a new file is built in before it replaces the destination: created beside it (same file
// system, so the final rename is atomic) under a name no other write uses, and removed again unless it
// became the destination. An existing destination keeps its old content until the new one is whole.

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>

#include "lv_base/io_error.hpp"

namespace lv_base {

// "." + the destination's file name + "." + pid + "-" + nanoseconds + suffix, in the destination's folder.
std::filesystem::path temporary_path(const std::filesystem::path& destination, std::string_view suffix,
                                     long pid, std::uint32_t nanoseconds);

// The sub-second nanoseconds of the wall clock; 0 before the epoch.
std::uint32_t clock_nanoseconds();

class SiblingTemp {
 public:
  using Nanoseconds = std::uint32_t (*)();

  // Created exclusively (never an existing file or a planted link); a name taken already is retried with
  // a fresh clock reading a few times before the collision is reported. `suffix` ends the name, so that
  // what a crash leaves behind tells which kind of write it was.
  static std::expected<SiblingTemp, IoError> create(const std::filesystem::path& destination,
                                                    std::string_view suffix,
                                                    Nanoseconds nanoseconds = clock_nanoseconds);

  SiblingTemp(SiblingTemp&& other) noexcept;
  SiblingTemp& operator=(SiblingTemp&&) = delete;
  SiblingTemp(const SiblingTemp&) = delete;
  SiblingTemp& operator=(const SiblingTemp&) = delete;
  ~SiblingTemp();

  // Buffered in 8 KiB and seekable; valid until `commit`.
  std::FILE* stream() const { return stream_; }
  const std::filesystem::path& path() const { return path_; }

  // Flushes, forces the data to storage, closes and renames the file over the destination.
  std::expected<void, IoError> commit();

 private:
  SiblingTemp(std::FILE* stream, std::filesystem::path path, std::filesystem::path destination)
      : stream_(stream), path_(std::move(path)), destination_(std::move(destination)) {}

  std::FILE* stream_ = nullptr;
  std::filesystem::path path_;
  std::filesystem::path destination_;
  bool committed_ = false;
};

// `bytes` as the destination's whole new content, by way of a SiblingTemp ending in `suffix`.
std::expected<void, IoError> replace_file(const std::filesystem::path& destination, std::string_view suffix,
                                          std::span<const std::uint8_t> bytes);

}  // namespace lv_base
