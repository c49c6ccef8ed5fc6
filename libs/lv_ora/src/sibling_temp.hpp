#pragma once
// The file a new archive is built in: created beside the destination (same file system, so the final
// rename is atomic) under a name no other save uses, and removed again unless it became the destination.

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>

#include "lv_base/io_error.hpp"

namespace lv_ora {

// "." + the destination's file name + "." + pid + "-" + nanoseconds + ".tmp", in the destination's folder.
std::filesystem::path temporary_path(const std::filesystem::path& destination, long pid,
                                     std::uint32_t nanoseconds);

// The sub-second nanoseconds of the wall clock; 0 before the epoch.
std::uint32_t clock_nanoseconds();

class SiblingTemp {
 public:
  using Nanoseconds = std::uint32_t (*)();

  // Created exclusively (never an existing file or a planted link); a name taken already is retried with
  // a fresh clock reading a few times before the collision is reported.
  static std::expected<SiblingTemp, lv_base::IoError> create(const std::filesystem::path& destination,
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
  std::expected<void, lv_base::IoError> commit();

 private:
  SiblingTemp(std::FILE* stream, std::filesystem::path path, std::filesystem::path destination)
      : stream_(stream), path_(std::move(path)), destination_(std::move(destination)) {}

  std::FILE* stream_ = nullptr;
  std::filesystem::path path_;
  std::filesystem::path destination_;
  bool committed_ = false;
};

}  // namespace lv_ora
