#include "lv_ora/writer.hpp"

#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <zip.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "archive.hpp"
#include "deflated_entry.hpp"
#include "lv_base/regular_file.hpp"
#include "lv_base/sibling_temp.hpp"
#include "lv_engine/encode.hpp"
#include "lv_ora/composite.hpp"
#include "premultiplied.hpp"
#include "stale_temporaries.hpp"
#include "zip_sink.hpp"

namespace lv_ora {
namespace {

constexpr std::string_view kMimetype = "image/openraster";
constexpr zip_uint16_t kDosDate1980 = 0x0021;  // 1980-01-01, the earliest a ZIP entry can say
constexpr zip_uint32_t kRegularFile0644 = (0100644u) << 16;
constexpr int kDeflateLevel = 6;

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

using Compressed = std::expected<DeflatedEntry, OraError>;

// A PNG entry, compressed for the archive by the job that encoded it; only the compressed bytes stay.
Compressed png_entry(std::string name, const lv_engine::Raster& picture) {
  auto png = encode_png(picture);
  if (!png) return std::unexpected(std::move(png.error()));
  return deflate_entry(std::move(name), *png, kDeflateLevel);
}

std::string layer_entry_name(std::size_t from_top) {
  return "data/layer" + std::to_string(from_top) + ".png";
}

// The layer, counted from the top, whose given PNG is the very memory `extra` holds, if any: such an
// extra is compressed once, by that layer's job.
std::optional<std::size_t> layer_sharing(const Document& document, const ExtraEntry& extra) {
  const std::size_t count = document.layers.size();
  for (std::size_t layer = 0; layer < count; ++layer) {
    const auto& png = document.layers[count - 1 - layer].png;
    if (png && png->data() == extra.bytes.data() && png->size() == extra.bytes.size()) return layer;
  }
  return std::nullopt;
}

// Every compressed entry of the archive but the mimetype and stack.xml: the layers top first, the merged
// picture and its thumbnail, then the extras. The jobs run side by side, the longest first: the merged
// picture is composited once, by the job that encodes it, while the layers are being encoded.
std::expected<std::vector<DeflatedEntry>, OraError> encode_entries(const Document& document,
                                                                   std::span<const ExtraEntry> extras) {
  const std::size_t count = document.layers.size();
  const std::size_t merged = count, first_extra = count + 2;
  std::vector<Compressed> encoded(first_extra + extras.size(), std::unexpected(OraError::png("not encoded")));
  std::vector<std::optional<std::size_t>> shared(extras.size());
  for (std::size_t i = 0; i < extras.size(); ++i) shared[i] = layer_sharing(document, extras[i]);
  // The jobs are taken in order whichever of the pool's threads runs them, so the longest starts first;
  // the work inside them (pieces, bands, the merged picture and its thumbnail) shares the same pool.
  const std::size_t jobs = count + 1 + extras.size();
  std::atomic<std::size_t> next_job{0};
  tbb::parallel_for(
      std::size_t{0}, jobs,
      [&](std::size_t) {
        const std::size_t job = next_job++;
        if (job == 0) {
          const lv_engine::Raster picture = composite(document);
          // The thumbnail is reduced on one core while the merged picture's encoding takes the others.
          tbb::parallel_invoke(
              [&] { encoded[merged] = png_entry("mergedimage.png", picture); },
              [&] { encoded[merged + 1] = png_entry("Thumbnails/thumbnail.png", thumbnail(picture)); });
        } else if (const std::size_t layer = job - 1; layer < count) {
          const Layer& stored = document.layers[count - 1 - layer];
          encoded[layer] = stored.png ? deflate_entry(layer_entry_name(layer), *stored.png, kDeflateLevel)
                                      : png_entry(layer_entry_name(layer), stored.pixels);
        } else if (!shared[layer - count]) {
          const ExtraEntry& extra = extras[layer - count];
          encoded[first_extra + layer - count] = deflate_entry(extra.name, extra.bytes, kDeflateLevel);
        }
      },
      tbb::simple_partitioner());
  for (std::size_t i = 0; i < extras.size(); ++i) {
    const auto layer = shared[i];
    if (!layer || !encoded[*layer]) continue;
    encoded[first_extra + i] = *encoded[*layer];
    encoded[first_extra + i]->name = extras[i].name;
  }
  std::vector<DeflatedEntry> held;
  for (Compressed& entry : encoded) {
    if (!entry) return std::unexpected(std::move(entry.error()));
    held.push_back(std::move(*entry));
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

// Takes `source` over: the archive owns it once added, and it is freed here when it cannot be.
std::expected<void, OraError> add_entry(zip_t* archive, const std::string& name, zip_source_t* source,
                                        zip_int32_t method, zip_uint32_t level) {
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
                                    const std::vector<DeflatedEntry>& held) {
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

  zip_t* zip = archive.get();
  const auto buffer = [zip](const void* data, std::size_t size) {
    return zip_source_buffer(zip, data, size, 0);
  };
  auto added = add_entry(zip, "mimetype", buffer(kMimetype.data(), kMimetype.size()), ZIP_CM_STORE, 0);
  if (added)
    added = add_entry(zip, "stack.xml", buffer(stack.data(), stack.size()), ZIP_CM_DEFLATE, kDeflateLevel);
  for (std::size_t i = 0; added && i < held.size(); ++i) {
    added = add_entry(zip, held[i].name, deflated_source(zip, held[i]), ZIP_CM_DEFLATE, kDeflateLevel);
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
  if (!picture.holds_its_pixels())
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
  // What earlier saves killed midway left here would stay for good; gone, it frees room for this one.
  detail::remove_stale_temporaries(destination.parent_path());
  // Everything that can fail without the file system is done before the temporary file exists.
  auto held = encode_entries(document, extras);
  if (!held) return std::unexpected(std::move(held.error()));
  auto file = lv_base::SiblingTemp::create(destination, ".tmp");
  if (!file) return std::unexpected(OraError::io(std::move(file.error())));
  if (auto stored = store(*file, stack_xml(document), *held); !stored) return stored;
  if (auto committed = file->commit(); !committed)
    return std::unexpected(OraError::io(std::move(committed.error())));
  return {};
}

}  // namespace lv_ora
