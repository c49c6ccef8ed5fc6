/*
 * Downloads the package of a found update, verifies it, unpacks it and puts it in place of the
 * installation. install_update runs these steps in a fixed order and returns at the first that
 * fails. The package goes into an unlinked file inside a staging folder, and one mapping of that
 * file serves both the signature check and the unpacking. The staging folder, descriptor and
 * mapping are each owned by a local object, so they are released on every return.
 */
#include "support/update_install.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "lv_base/json_write.hpp"
#include "support/logging.hpp"
#include "support/package_signature.hpp"
#include "support/unpack.hpp"

namespace lv_app_lib::support {
namespace {

namespace fs = std::filesystem;

// A private folder beside the installation, so that the unpacked update moves into place with a
// rename; gone with everything in it when the install ends.
class Staging {
 public:
  static std::expected<Staging, std::string> beside(const fs::path& folder) {
    // mkdtemp overwrites the six X in place, so the string must be writable and afterwards holds
    // the real name. For /opt/app the folder is /opt/.app.update- plus six characters.
    std::string pattern = (folder.parent_path() / ("." + folder.filename().string() + ".update-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      return std::unexpected(fmt::format("cannot make a folder for the update: {}", std::strerror(errno)));
    }
    return Staging(pattern);
  }
  // The source is left with an empty path, so its destructor does not delete the folder the new
  // object now owns.
  Staging(Staging&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  Staging(const Staging&) = delete;
  ~Staging() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  explicit Staging(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
};

// Owns a descriptor and closes it once, which is why it cannot be copied. The negative result of a
// failed open is held but not closed.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Owns a mapped range, which may be empty. mmap refuses a length of zero, so an empty package is
// represented by a null pointer and size 0: it has not failed, gives no bytes and is not unmapped.
class Mapping {
 public:
  Mapping(void* data, std::size_t size) : data_(data), size_(size) {}
  Mapping(const Mapping&) = delete;
  ~Mapping() {
    if (data_ != MAP_FAILED && size_ > 0) ::munmap(data_, size_);
  }
  std::span<const unsigned char> bytes() const {
    if (size_ == 0) return {};
    return {static_cast<const unsigned char*>(data_), size_};
  }
  bool failed() const { return data_ == MAP_FAILED; }

 private:
  void* data_;
  std::size_t size_;
};

std::expected<void, std::string> write_all(int fd, std::string_view chunk) {
  // write may take only part of the chunk: if 4 of 10 bytes are stored, the next turn goes on with
  // the other 6. An interrupted call is simply repeated.
  while (!chunk.empty()) {
    const ssize_t written = ::write(fd, chunk.data(), chunk.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return std::unexpected(fmt::format("cannot store the update package: {}", std::strerror(errno)));
    chunk.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Streams the package into `fd` and answers its size.
std::expected<std::uint64_t, std::string> download(const FoundUpdate& update, int fd, const HttpsOptions& https,
                                                   const DownloadProgress& progress) {
  std::uint64_t downloaded = 0;
  auto head = https_get(update.package.url, "application/octet-stream", {max_package_bytes, https.ca_file, https.time_limit},
                        [&](const ResponseHead& response, std::string_view chunk) -> std::expected<void, std::string> {
                          // Tested before storing, so the body of an error answer never ends up in
                          // the package file.
                          if (response.status < 200 || response.status > 299) {
                            return std::unexpected(
                                fmt::format("`Download request failed with status: {}`", response.status_text));
                          }
                          downloaded += chunk.size();
                          progress(downloaded, response.content_length);
                          return write_all(fd, chunk);
                        });
  if (!head) return std::unexpected(head.error());
  // A failed answer without a body never reached the sink.
  if (head->status < 200 || head->status > 299) {
    return std::unexpected(fmt::format("`Download request failed with status: {}`", head->status_text));
  }
  return downloaded;
}

}  // namespace

std::expected<fs::path, std::string> install_update(const FoundUpdate& update, const Installation& installation,
                                                    const HttpsOptions& https, const DownloadProgress& progress) {
  logger_for(support_target)->info("installing update {}", to_string(update.version));
  if (!is_https(update.package.url)) {
    return std::unexpected(
        fmt::format("the update download URL {} does not use the `https` protocol", update.package.url));
  }
  // Declared before the descriptor and the mapping, hence destroyed after them: the folder is
  // removed last.
  auto staging = Staging::beside(installation.folder);
  if (!staging) return std::unexpected(staging.error());
  // Nameless once opened, so no other process can open it between the check and the unpacking.
  const fs::path package_path = staging->path() / "package";
  // O_EXCL refuses a name that already exists. The descriptor needs both directions, as the
  // download writes through it and the mapping reads through it.
  Fd package(::open(package_path.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600));
  if (package.get() < 0) return std::unexpected(fmt::format("cannot store the update package: {}", std::strerror(errno)));
  ::unlink(package_path.c_str());
  auto size = download(update, package.get(), https, progress);
  if (!size) return std::unexpected(size.error());

  // Maps from offset 0, so the write position left by the download does not matter.
  Mapping mapped(*size == 0 ? nullptr : ::mmap(nullptr, *size, PROT_READ, MAP_PRIVATE, package.get(), 0), *size);
  if (mapped.failed()) return std::unexpected(fmt::format("cannot read the update package: {}", std::strerror(errno)));
  // Must stay ahead of the unpacking, so that no archive code runs on bytes that failed the check.
  if (auto verified = verify_package(mapped.bytes(), update.pubkey, update.package.signature, update.version);
      !verified) {
    return std::unexpected(verified.error());
  }
  // Apart from the nameless package the staging folder is still empty. Had the file kept its name,
  // unpack_package would count it as a second item and refuse the update.
  auto bundle = unpack_package(mapped.bytes(), staging->path(),
                               {installation.folder.filename().string(), installation.program});
  if (!bundle) return std::unexpected(bundle.error());
  if (auto replaced = replace_installation(installation, *bundle); !replaced) return std::unexpected(replaced.error());
  // The path in the installation, not in `*bundle`, which lies in the staging folder that is
  // removed on return.
  return installation.folder / installation.program;
}

std::string progress_payload(std::uint64_t downloaded, std::optional<std::uint64_t> total) {
  lv_base::json::Json payload = lv_base::json::Json::object();
  payload["downloaded"] = downloaded;
  // An unknown total is sent as null, so the key is present either way.
  payload["total"] = total ? lv_base::json::Json(*total) : lv_base::json::Json(nullptr);
  return lv_base::json::to_compact_text(payload);
}

}  // namespace lv_app_lib::support
