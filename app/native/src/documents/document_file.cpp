#include "documents/document_file.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <vector>

#include "documents/file_names.hpp"
#include "documents/json_values.hpp"
#include "documents/ora_document.hpp"
#include "documents/ora_error.hpp"
#include "documents/source_copy.hpp"
#include "lv_annotate/annotation.hpp"
#include "lv_base/regular_file.hpp"
#include "lv_base/sibling_temp.hpp"
#include "lv_base/utf8.hpp"
#include "lv_engine/encode.hpp"
#include "lv_ora/reader.hpp"
#include "lv_ora/writer.hpp"
#include "lv_shell/config.hpp"
#include "scratch_folders.hpp"

namespace lv_app_lib::documents {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view json_entry = "lorvane/document.json";

CmdError not_ours() {
  return CmdError::invalid("this file was not saved by Lorvane (no editable objects in it)");
}

std::expected<void, CmdError> within_cap(std::string_view entry, std::uint64_t size, std::uint64_t cap) {
  if (size <= cap) return {};
  return std::unexpected(CmdError{
      ErrorCode::too_large,
      fmt::format("{} would hold {} bytes, more than the {} a document can open again", entry, size, cap)});
}

CmdError too_many_values(std::uint64_t cap) {
  return CmdError{ErrorCode::too_large,
                  fmt::format("{} holds more than the {} JSON values a document can open", json_entry, cap)};
}

// A whole number above 1, written with or without a fraction.
bool newer_version(const lv_base::json::Json& version) {
  if (version.is_number_unsigned()) return version.get<std::uint64_t>() > 1;
  if (!version.is_number_float()) return false;
  const double value = version.get<double>();
  return std::isfinite(value) && value > 1 && value == std::floor(value);
}

// The JSON entry's text, none when it is missing. Its values are counted as it arrives, so that too
// many are refused before their tree is built or the rest of the text is read.
std::expected<std::optional<Bytes>, CmdError> read_json_entry(const std::string& path,
                                                              const EntryCaps& caps) {
  Bytes text;
  JsonValueCounter values;
  const auto keep = [&](std::span<const std::uint8_t> piece) -> std::expected<void, lv_ora::OraError> {
    values.feed(piece);
    // Only ends the read; the count tells why.
    if (values.count() > caps.json_values) return std::unexpected(lv_ora::OraError::limit("too many values"));
    text.insert(text.end(), piece.begin(), piece.end());
    return {};
  };
  auto found = lv_ora::read_extra(path, std::string(json_entry), caps.json, keep);
  if (values.count() > caps.json_values) return std::unexpected(too_many_values(caps.json_values));
  if (!found) return std::unexpected(ora_error(std::move(found.error())));
  if (!*found) return std::nullopt;
  return text;
}

std::string source_entry_name(std::string_view source_name) {
  return fmt::format("lorvane/source.{}", source_ext(source_name));
}

struct Source {
  Bytes bytes;
  std::string name;
};

// A picture within the pixel limit encodes to far less than the source cap; only a file can pass it.
std::expected<Bytes, CmdError> read_source_file(const std::string& path, std::uint64_t cap) {
  auto file = lv_base::RegularFile::open(path);
  if (!file) return std::unexpected(CmdError::from(std::move(file.error())));
  if (auto fits = within_cap("the source file", file->size(), cap); !fits) {
    return std::unexpected(std::move(fits.error()));
  }
  Bytes bytes(file->size());
  auto read = file->read_at(0, bytes);
  if (!read) return std::unexpected(CmdError::from(std::move(read.error())));
  bytes.resize(*read);
  return bytes;
}

std::expected<Source, CmdError> png_source(const lv_engine::Raster& picture) {
  auto png = lv_engine::encode::encode(picture, {.kind = lv_engine::encode::ExportKind::Png});
  if (!png) return std::unexpected(CmdError::from(std::move(png.error())));
  return Source{std::move(*png), "image.png"};
}

std::expected<Source, CmdError> read_source(AppState& state, const SaveRequest& request, std::uint64_t cap) {
  if (request.source_path) {
    auto bytes = read_source_file(*request.source_path, cap);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    const std::string name = fs::path(*request.source_path).filename().string();
    return Source{std::move(*bytes), !name.empty() && lv_base::utf8::is_valid(name) ? name : "image"};
  }
  // Encoded where the store holds it: a copy would only be read.
  const lv_engine::SharedImage image = state.store.get(request.doc_id);
  if (image && !image->pyramid.levels().empty()) return png_source(image->pyramid.levels().front());
  // full_image tells why the picture cannot be had.
  auto picture = state.store.full_image(request.doc_id);
  if (!picture) return std::unexpected(CmdError::from(std::move(picture.error())));
  return png_source(*picture);
}

// Pretty-printed with two spaces, every object's keys in byte order, no final line feed.
std::string document_json(const SaveRequest& request, const std::string& entry_name,
                          const std::string& source_name) {
  nlohmann::json entry = nlohmann::json::object();
  entry["annotations"] = nlohmann::json(request.annotations);
  entry["app"] = fmt::format("Lorvane {}", lv_shell::identity().version);
  entry["crop"] = request.crop ? lv_annotate::model::to_sorted_json(*request.crop) : nlohmann::json(nullptr);
  entry["format"] = "lorvane";
  entry["source"] = {{"entry", entry_name}, {"name", source_name}};
  entry["version"] = 1;
  return entry.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string canonical_text(const fs::path& path) {
  std::error_code error;
  const fs::path canonical = fs::canonical(path, error);
  return lv_base::utf8::lossy((error ? path : canonical).native());
}

// The file stem when there is one in UTF-8, else `fallback`; usable as a single file name.
std::string stem_or(const fs::path& path, std::string_view fallback) {
  const std::string stem = path.stem().string();
  return filter_name(!stem.empty() && lv_base::utf8::is_valid(stem) ? stem : fallback);
}

}  // namespace

std::expected<void, CmdError> save_document_impl(AppState& state, const SaveRequest& request,
                                                 const std::string& out_path, const EntryCaps& caps) {
  auto annotations = lv_annotate::model::read_annotations(request.annotations);
  if (!annotations) return std::unexpected(CmdError::invalid(std::move(annotations.error().message)));
  // The source is fetched and encoded while the layers are drawn: neither waits for the other, and
  // a failure of the layers is still the one reported first.
  auto fetching = std::async(std::launch::async, [&] { return read_source(state, request, caps.source); });
  auto layered = ora_document(state, request.doc_id, *annotations, request.crop, std::nullopt);
  auto source = fetching.get();
  if (!layered) return std::unexpected(std::move(layered.error()));
  if (!source) return std::unexpected(std::move(source.error()));
  const std::string entry_name = source_entry_name(source->name);
  const std::string json = document_json(request, entry_name, source->name);
  if (auto fits = within_cap(json_entry, json.size(), caps.json); !fits) {
    return std::unexpected(std::move(fits.error()));
  }
  JsonValueCounter values;
  values.feed(bytes_of(json));
  if (values.count() > caps.json_values) return std::unexpected(too_many_values(caps.json_values));

  const auto source_bytes = std::make_shared<const Bytes>(std::move(source->bytes));
  // Without a source file the source is the picture as PNG; a background with nothing drawn into it is
  // that very picture, stored from the same bytes rather than encoded twice.
  if (!request.source_path && layered->background_is_picture) {
    layered->document.layers.front().png = source_bytes;
  }
  const lv_ora::ExtraEntry extras[] = {{std::string(json_entry), bytes_of(json)},
                                       {entry_name, *source_bytes}};
  if (auto written = lv_ora::write_with_extras(out_path, layered->document, extras); !written) {
    return std::unexpected(ora_error(std::move(written.error())));
  }
  return {};
}

std::expected<std::string, CmdError> fork_document_impl(AppState& state, const SaveRequest& request,
                                                        std::string_view name) {
  static std::atomic<std::uint64_t> sequence{0};
  const std::string stem = stem_or(fs::path(name), "Fork");
  auto folder = fresh_scratch_folder("Lorvane-forks", sequence);
  if (!folder) return std::unexpected(std::move(folder.error()));
  const fs::path file = *folder / (stem + ".lorvane");
  if (auto saved = save_document_impl(state, request, file.string()); !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  return canonical_text(file);
}

lv_base::json::Json to_json(const OpenedDocument& opened) {
  lv_base::json::Json out = lv_base::json::Json::object();
  out["sourcePath"] = opened.source_path;
  out["annotations"] = opened.annotations;
  out["crop"] = opened.crop;
  return out;
}

std::expected<OpenedDocument, CmdError> open_document_impl(const std::string& path, const EntryCaps& caps) {
  auto stored = read_json_entry(path, caps);
  if (!stored) return std::unexpected(std::move(stored.error()));
  if (!*stored) return std::unexpected(not_ours());
  const Bytes& text = **stored;
  auto parsed =
      lv_base::json::parse_strict(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  if (!parsed || !parsed->is_object()) return std::unexpected(not_ours());
  const lv_base::json::Json& document = *parsed;

  const auto format = document.find("format");
  if (format == document.end() || *format != "lorvane") return std::unexpected(not_ours());
  // Only a whole number above 1 is a newer layout, however it is written (2 or 2.0); anything else
  // reads as this one.
  const auto version = document.find("version");
  if (version != document.end() && newer_version(*version)) {
    return std::unexpected(
        CmdError::invalid("this document was saved by a newer Lorvane; update to open it"));
  }
  const auto source = document.find("source");
  std::string entry_name;
  if (source != document.end() && source->is_object()) {
    const auto entry = source->find("entry");
    if (entry != source->end() && entry->is_string()) entry_name = entry->get<std::string>();
  }
  // Only a name a save can write: nothing else of the archive is handed out.
  if (entry_name != source_entry_name(entry_name)) return std::unexpected(not_ours());
  // Up to 4 GiB: streamed into the copy, never held.
  SourceCopy source_copy(stem_or(fs::path(path), "document") + "." + source_ext(entry_name));
  const auto found =
      lv_ora::read_extra(path, entry_name, caps.source,
                         [&](std::span<const std::uint8_t> piece) { return source_copy.take(piece); });
  if (!found) {
    if (auto failure = std::move(source_copy).error()) return std::unexpected(std::move(*failure));
    return std::unexpected(ora_error(std::move(found.error())));
  }
  if (!*found) return std::unexpected(not_ours());
  auto copy = source_copy.finish();
  if (!copy) return std::unexpected(std::move(copy.error()));
  const auto annotations = document.find("annotations");
  const auto crop = document.find("crop");
  return OpenedDocument{
      canonical_text(*copy),
      annotations != document.end() && annotations->is_array() ? *annotations : lv_base::json::Json::array(),
      crop != document.end() ? *crop : lv_base::json::Json(nullptr)};
}

}  // namespace lv_app_lib::documents
