#include "lv_ora/writer.hpp"

#include <zip.h>

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lv_base/regular_file.hpp"
#include "lv_engine/encode.hpp"
#include "archive.hpp"
#include "lv_ora/composite.hpp"
#include "premultiplied.hpp"
#include "run_parallel.hpp"
#include "lv_base/sibling_temp.hpp"
#include "zip_sink.hpp"

namespace lv_ora {
namespace {

constexpr std::string_view kMimetype = "image/openraster";
constexpr zip_uint16_t kDosDate1980 = 0x0021;  // 1980-01-01, the earliest a ZIP entry can say
constexpr zip_uint32_t kRegularFile0644 = (0100644u) << 16;
constexpr zip_uint32_t kDeflateLevel = 6;

struct HeldEntry {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

std::expected<void, OraError> refuse_clashing(std::span<const ExtraEntry> extras) {
  for (const ExtraEntry& extra : extras) {
    const std::string_view name = extra.name;
    // The archive stores names as C strings: a NUL would store a shorter name than the one checked here.
    if (name.find('\0') != std::string_view::npos)
      return std::unexpected(OraError::invalid("extra entry name contains a NUL byte"));
    if (name == "mimetype" || name == "stack.xml" || name == "mergedimage.png" || name.starts_with("data/") ||
        name.starts_with("Thumbnails/")) {
      return std::unexpected(OraError::invalid("extra entry " + extra.name + " clashes with OpenRaster"));
    }
  }
  return {};
}

using Encoded = std::expected<std::vector<std::uint8_t>, OraError>;

// Every PNG of the archive, top layer first, then the merged picture and its thumbnail. The encodings
// run side by side; the merged picture is composited once, by the job that encodes it, while the layers
// are being encoded.
std::expected<std::vector<HeldEntry>, OraError> encode_entries(const Document& document) {
  const std::size_t count = document.layers.size();
  std::vector<Encoded> encoded(count + 2, std::unexpected(OraError::png("not encoded")));
  run_parallel(count + 1, [&](std::size_t job) {
    if (job < count) {
      encoded[job] = encode_png(document.layers[count - 1 - job].pixels);
      return;
    }
    const lv_engine::Raster merged = composite(document);
    encoded[count] = encode_png(merged);
    encoded[count + 1] = encode_png(thumbnail(merged));
  });
  std::vector<HeldEntry> held;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (!encoded[i]) return std::unexpected(std::move(encoded[i].error()));
    std::string name = i < count    ? "data/layer" + std::to_string(i) + ".png"
                       : i == count ? "mergedimage.png"
                                    : "Thumbnails/thumbnail.png";
    held.push_back({std::move(name), std::move(*encoded[i])});
  }
  return held;
}

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// The failure of the archive, told as the file's own I/O error when a write to it was what failed.
OraError archive_failure(const ZipSink& sink, zip_t* archive) {
  if (sink.write_errno != 0) return OraError::io(lv_base::IoError::from_errno(sink.write_errno));
  return detail::zip_failure(zip_get_error(archive));
}

std::expected<void, OraError> add_entry(zip_t* archive, const std::string& name,
                                        std::span<const std::uint8_t> bytes, zip_int32_t method,
                                        zip_uint32_t level) {
  zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  if (source == nullptr) return std::unexpected(detail::zip_failure(zip_get_error(archive)));
  const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_GUESS);
  if (index < 0) {
    zip_source_free(source);
    return std::unexpected(detail::zip_failure(zip_get_error(archive)));
  }
  const auto at = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(archive, at, method, level) != 0 ||
      zip_file_set_dostime(archive, at, 0, kDosDate1980, 0) != 0 ||
      zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, kRegularFile0644) != 0) {
    return std::unexpected(detail::zip_failure(zip_get_error(archive)));
  }
  return {};
}

std::expected<void, OraError> store(lv_base::SiblingTemp& file, const std::string& stack,
                                    const std::vector<HeldEntry>& held, std::span<const ExtraEntry> extras) {
  ZipSink sink;
  sink.stream = file.stream();
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_sink_source(sink, &error);
  if (source == nullptr) {
    const OraError failure = detail::zip_failure(&error);
    zip_error_fini(&error);
    return std::unexpected(failure);
  }
  Archive archive(zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error));
  if (!archive) {
    const OraError failure = detail::zip_failure(&error);
    zip_error_fini(&error);
    zip_source_free(source);
    return std::unexpected(failure);
  }
  zip_error_fini(&error);

  const auto bytes_of = [](std::string_view text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  auto added = add_entry(archive.get(), "mimetype", bytes_of(kMimetype), ZIP_CM_STORE, 0);
  if (added) added = add_entry(archive.get(), "stack.xml", bytes_of(stack), ZIP_CM_DEFLATE, kDeflateLevel);
  for (std::size_t i = 0; added && i < held.size(); ++i) {
    added = add_entry(archive.get(), held[i].name, held[i].bytes, ZIP_CM_DEFLATE, kDeflateLevel);
  }
  for (std::size_t i = 0; added && i < extras.size(); ++i) {
    added = add_entry(archive.get(), extras[i].name, extras[i].bytes, ZIP_CM_DEFLATE, kDeflateLevel);
  }
  if (!added) return added;
  if (zip_close(archive.get()) != 0) return std::unexpected(archive_failure(sink, archive.get()));
  (void)archive.release();  // zip_close freed it
  return {};
}

}  // namespace

std::expected<std::vector<std::uint8_t>, OraError> encode_png(const lv_engine::Raster& picture) {
  if (picture.width == 0 || picture.height == 0)
    return std::unexpected(OraError::invalid("layer image has zero size"));
  if (!holds_its_pixels(picture))
    return std::unexpected(OraError::invalid("layer image data does not match its size"));
  auto bytes = lv_engine::encode::encode(picture, {.kind = lv_engine::encode::ExportKind::Png});
  if (!bytes) {
    const auto* encoding = std::get_if<lv_engine::EngineError::Encode>(&bytes.error().value());
    return std::unexpected(OraError::png(encoding != nullptr ? encoding->what : bytes.error().text()));
  }
  return std::move(*bytes);
}

std::expected<void, OraError> write(const std::filesystem::path& destination, const Document& document) {
  return write_with_extras(destination, document, {});
}

std::expected<void, OraError> write_with_extras(const std::filesystem::path& destination,
                                                const Document& document,
                                                std::span<const ExtraEntry> extras) {
  if (document.width == 0 || document.height == 0)
    return std::unexpected(OraError::invalid("canvas has zero size"));
  if (auto clash = refuse_clashing(extras); !clash) return clash;
  if (auto named = lv_base::check_no_nul(destination); !named)
    return std::unexpected(OraError::io(named.error()));
  // Everything that can fail without the file system is done before the temporary file exists.
  auto held = encode_entries(document);
  if (!held) return std::unexpected(std::move(held.error()));
  auto file = lv_base::SiblingTemp::create(destination, ".tmp");
  if (!file) return std::unexpected(OraError::io(std::move(file.error())));
  if (auto stored = store(*file, stack_xml(document), *held, extras); !stored) return stored;
  if (auto committed = file->commit(); !committed)
    return std::unexpected(OraError::io(std::move(committed.error())));
  return {};
}

}  // namespace lv_ora
