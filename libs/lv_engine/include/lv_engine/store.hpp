#pragma once
// The process-wide cache of decoded pictures. Every picture the front end shows lives here under a
// document id: files opened by path, and derived pictures made by the program (edit results, captures,
// pasted and blank pictures), which are spilled to a private per-process folder so that they can be
// evicted like any other picture and read back on demand.
//
// A file is decoded once however many callers ask for it at the same time; the newest open decides
// the active picture; least-recently-used pictures are evicted under a byte budget, sparing the
// active picture and the one just stored. Every operation is synchronous and thread-safe; the ones
// that may decode (open, preload, get, full_image, insert_derived) belong on worker threads.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lv_base/io_error.hpp"
#include "lv_engine/decode.hpp"
#include "lv_engine/error.hpp"
#include "lv_engine/pyramid.hpp"
#include "lv_engine/raster.hpp"
#include "lv_engine/summary.hpp"

namespace lv_engine {

class SerialWorker;

// One decoded picture. Built once and never changed; shared, so a holder keeps its pixels alive after
// the store evicted or closed it.
struct OpenImage {
  std::filesystem::path path;  // the canonical path of the file, or a derived picture's spill file
  SourceInfo source;
  Pyramid pyramid;
  std::optional<std::string> display_name;  // set for derived pictures only
  std::uint64_t doc_id = 0;
  SummaryTimings timings;

  // A summary that owns its texts and levels, so it does not keep the picture alive.
  ImageSummary summary(bool from_cache) const;
};

using SharedImage = std::shared_ptr<const OpenImage>;

// Reads a picture file, and a derived picture's spill file when it comes back after eviction; the
// application passes decode_file.
using PictureLoader = std::function<std::expected<DecodedPicture, EngineError>(const std::filesystem::path&,
                                                                               const DecodeSettings&)>;

// When insert_derived builds the pyramid and writes the spill file: before it returns, or after, on the
// store's own threads, while the front end already has the summary. Until its pyramid is built, whoever
// asks for the picture waits; until its file is whole it is read from memory only, is never evicted, and
// its path names nothing.
enum class SpillTiming { before_return, behind };

// How long a file written behind waits once its pyramid is built: the front end asks for the picture's
// first tiles at once, and their bytes reach it through threads that the file's compression on every
// core would starve meanwhile.
inline constexpr std::chrono::milliseconds spill_pause{500};

struct StoreStats {
  std::uint64_t open_images = 0;  // resident pictures
  std::uint64_t resident_bytes = 0;
  std::uint64_t budget_bytes = 0;
};

class ImageStore {
 public:
  struct Opened {
    SharedImage image;
    bool from_cache = false;  // this call decoded nothing
  };

  ImageStore(std::uint64_t budget_bytes, DecodeSettings settings, PictureLoader loader);
  // Deletes the spill files still held (see remove_derived_files).
  ~ImageStore();
  ImageStore(const ImageStore&) = delete;
  ImageStore& operator=(const ImageStore&) = delete;

  // Opens a file as the active picture, reusing the resident picture of the same file (same canonical
  // path, length and modification time). It becomes active only if no later open began meanwhile.
  std::expected<Opened, EngineError> open(const std::string& path);
  // Decodes a file ahead of use without making it active. Null when it was skipped because it would
  // not fit in the budget beside the active picture.
  std::expected<SharedImage, EngineError> preload(const std::string& path);
  // Counts as a use; reads an evicted derived picture back. Null for an id that was never handed out,
  // was closed, or belonged to an evicted file picture.
  SharedImage get(std::uint64_t doc_id);
  // A copy of level 0 that the caller may change.
  std::expected<Raster, EngineError> full_image(std::uint64_t doc_id);
  // Forgets the picture and deletes its spill file; an unknown id changes nothing.
  void close(std::uint64_t doc_id);
  StoreStats stats() const;
  std::optional<std::uint64_t> active_id() const;

  // Spills the picture to a new file in the per-process folder, builds its pyramid and stores it as a
  // new active picture with the given display name. A picture made behind reports a file size and a
  // pyramid time of 0, and becomes active once its pyramid is built.
  std::expected<ImageSummary, EngineError> insert_derived(Raster picture, std::string display_name,
                                                          SpillTiming spill = SpillTiming::before_return);

  // Waits for the spill file being written, drops those not begun, deletes every spill file still held,
  // then the per-process folder if nothing else is in it. Errors are ignored. Called at exit; the
  // pictures inserted afterwards are not spilled.
  void remove_derived_files();

  struct State;

 private:
  std::expected<Opened, EngineError> load(const std::string& path, std::optional<std::uint64_t> generation);
  std::expected<SharedImage, EngineError> register_derived(std::optional<std::uint64_t> reuse_id,
                                                           const std::filesystem::path& spill_path,
                                                           const std::string& display_name, double pyramid_ms,
                                                           SourceInfo source, Pyramid pyramid, bool on_disk);
  std::expected<ImageSummary, EngineError> insert_derived_behind(Raster picture, std::string display_name);
  void spill_behind(SharedImage image);
  SharedImage reload_derived(std::uint64_t doc_id, const std::filesystem::path& spill_path,
                             const std::string& display_name);

  std::uint64_t budget_;
  DecodeSettings settings_;
  PictureLoader loader_;
  std::unique_ptr<State> state_;
  std::unique_ptr<SerialWorker> builder_;
  std::unique_ptr<SerialWorker> spiller_;
};

// This process's folder for spill files: "lv-<pid>" under the private temporary base.
std::expected<std::filesystem::path, lv_base::IoError> derived_dir();

// Removes the spill folders of our own user's processes that no longer run. Called once at start-up,
// before any store exists; never fails.
void purge_stale_temp_dirs();

}  // namespace lv_engine
