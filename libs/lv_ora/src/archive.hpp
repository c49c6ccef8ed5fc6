#pragma once
// A ZIP archive opened read-only from a regular file, whose entries are streamed out with a bound on
// how many bytes may come, so that neither a lying size field nor a compression bomb can make a read
// take more than its caller allows.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "lv_ora/document.hpp"

struct zip;
struct zip_error;
struct zip_file;

namespace lv_ora::detail {

// libzip's description of a failure, as this component's `Zip` error.
OraError zip_failure(zip_error* error);

// Receives an entry's bytes in order, piece by piece; an error stops the read.
using ByteSink = std::function<std::expected<void, OraError>(std::span<const std::uint8_t>)>;

class Archive {
 public:
  struct Entry {
    std::uint64_t index = 0;
    std::string name;
    std::uint64_t declared_size = 0;  // what the directory claims; not to be trusted
    bool is_link = false;             // stored as a symbolic link
  };

  // `Io` when the file cannot be opened or is not a regular file, `Zip` when it is no readable archive.
  static std::expected<Archive, OraError> open(const std::filesystem::path& path);

  // None when there is no entry of exactly this name.
  std::expected<std::optional<Entry>, OraError> find(const std::string& name) const;

  // An entry opened to be read front to back, piece by piece, on one thread at a time. An entry that
  // inflates to more than its declared size is damaged: the read fails with `Zip` as soon as the bytes
  // past that size come, so that no reader is led on by a size it was shown to be false.
  class Reading {
   public:
    // Fills `into` with the entry's next bytes; fewer only where the entry ends, none after its end.
    std::expected<std::size_t, OraError> read(std::span<std::uint8_t> into);

   private:
    friend class Archive;
    struct Close {
      void operator()(zip_file* file) const;
    };
    Reading(zip_file* file, const Entry& entry)
        : file_(file), name_(entry.name), declared_(entry.declared_size) {}
    std::unique_ptr<zip_file, Close> file_;
    std::string name_;
    std::uint64_t declared_ = 0;
    std::uint64_t delivered_ = 0;
  };

  // `Zip` when libzip cannot read the entry (an unsupported method, encryption).
  std::expected<Reading, OraError> open_entry(const Entry& entry) const;

  // Sends the entry's bytes to `sink` but stops after `most` bytes; returns how many were sent. Data
  // beyond them is not looked at; only a read to the end has libzip check the entry's checksum.
  std::expected<std::uint64_t, OraError> stream(const Entry& entry, std::uint64_t most,
                                                const ByteSink& sink) const;

 private:
  struct Close {
    void operator()(zip* archive) const;
  };
  explicit Archive(zip* archive) : archive_(archive) {}

  std::unique_ptr<zip, Close> archive_;
};

}  // namespace lv_ora::detail
