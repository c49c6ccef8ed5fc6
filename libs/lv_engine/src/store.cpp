#include "lv_engine/store.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <variant>

#include "lv_base/large_buffer.hpp"
#include "lv_base/launch_trace.hpp"
#include "lv_base/regular_file.hpp"
#include "serial_worker.hpp"
#include "spill_dir.hpp"
#include "stopwatch.hpp"

namespace lv_engine {
namespace {

namespace fs = std::filesystem;

// Derived pictures and files live in separate key spaces: someone may open a spill file by its path,
// and that file picture must never take the place of the derived picture the file holds.
enum class KeySpace { file, derived };

// A file changed on disk (other length or time) is another picture: it gets its own key and id.
struct PictureKey {
  KeySpace space = KeySpace::file;
  std::string path;
  std::uint64_t length = 0;
  std::optional<std::pair<std::int64_t, std::int64_t>> mtime;  // seconds, nanoseconds

  auto operator<=>(const PictureKey&) const = default;
};

std::expected<PictureKey, EngineError> key_of(KeySpace space, const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return std::unexpected(EngineError::io(lv_base::IoError::from_errno(errno)));
  }
  return PictureKey{space, path.native(), static_cast<std::uint64_t>(info.st_size),
                    std::pair<std::int64_t, std::int64_t>{info.st_mtim.tv_sec, info.st_mtim.tv_nsec}};
}

// One load or reload in progress. Other callers wait here, never while holding the store's lock, and
// look again once it has finished, whatever its outcome.
class LoadCell {
 public:
  void finish() {
    {
      std::lock_guard lock(mutex_);
      pending_ = false;
    }
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool pending_ = true;
};

// Runs `undo` when the scope is left early, including by an exception, unless dismissed.
template <class F>
class Rollback {
 public:
  explicit Rollback(F undo) : undo_(std::move(undo)) {}
  ~Rollback() {
    if (armed_) undo_();
  }
  Rollback(const Rollback&) = delete;
  Rollback& operator=(const Rollback&) = delete;
  void dismiss() { armed_ = false; }

 private:
  F undo_;
  bool armed_ = true;
};

struct Ready {
  SharedImage image;
  std::uint64_t last_use = 0;
};

using Slot = std::variant<Ready, std::shared_ptr<LoadCell>>;

struct DerivedMeta {
  fs::path spill_path;
  std::string name;
  bool on_disk = true;  // false until a file written behind is whole at the path: no eviction before
};

// The id to keep from eviction when none is to be kept: ids are counted from 1.
constexpr std::uint64_t no_picture = 0;

// What a spill file is when just written; read back, the decoder reports it.
SourceInfo spill_source(const fs::path& spill_path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(spill_path, ec);
  SourceInfo source;
  source.format = "png";
  source.file_size = ec ? 0 : static_cast<std::uint64_t>(size);
  source.has_alpha = true;
  return source;
}

std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

struct ImageStore::State {
  mutable std::mutex mutex;
  std::optional<std::uint64_t> active;
  std::map<PictureKey, Slot> slots;
  std::unordered_map<std::uint64_t, PictureKey> ids;
  std::unordered_map<std::uint64_t, DerivedMeta> derived;
  std::unordered_map<std::uint64_t, std::shared_ptr<LoadCell>> reloads;
  std::uint64_t next_id = 1;
  std::uint64_t tick = 0;
  std::uint64_t resident_bytes = 0;
  // Number of opens begun; an open makes its picture active only if no later one began.
  std::atomic<std::uint64_t> open_generation{0};
  // Set at exit: a spill file still in its pause is not written.
  bool exiting = false;
  std::condition_variable exit_told;

  void store_ready(const PictureKey& key, SharedImage image) {
    const std::uint64_t id = image->doc_id;
    resident_bytes += image->pyramid.memory_bytes();
    slots.insert_or_assign(key, Ready{std::move(image), tick});
    ids.insert_or_assign(id, key);
  }

  // Drops least-recently-used pictures until the budget holds, never the active picture nor `keep`.
  // A derived victim keeps its spill file and comes back on its next use.
  void evict(std::uint64_t keep, std::uint64_t budget) {
    while (resident_bytes > budget) {
      auto victim = slots.end();
      for (auto it = slots.begin(); it != slots.end(); ++it) {
        const Ready* ready = std::get_if<Ready>(&it->second);
        if (ready == nullptr) continue;
        const std::uint64_t id = ready->image->doc_id;
        if (id == keep || id == active) continue;
        if (auto meta = derived.find(id); meta != derived.end() && !meta->second.on_disk) continue;
        if (victim == slots.end() || ready->last_use < std::get<Ready>(victim->second).last_use) victim = it;
      }
      if (victim == slots.end()) return;
      const SharedImage& image = std::get<Ready>(victim->second).image;
      resident_bytes = saturating_sub(resident_bytes, image->pyramid.memory_bytes());
      ids.erase(image->doc_id);
      slots.erase(victim);
    }
  }

  std::uint64_t active_bytes() const {
    if (!active) return 0;
    auto id = ids.find(*active);
    if (id == ids.end()) return 0;
    auto slot = slots.find(id->second);
    if (slot == slots.end()) return 0;
    const Ready* ready = std::get_if<Ready>(&slot->second);
    return ready != nullptr ? ready->image->pyramid.memory_bytes() : 0;
  }
};

ImageSummary OpenImage::summary(bool from_cache) const {
  ImageSummary out;
  out.doc_id = doc_id;
  out.path = path.native();
  out.file_name = display_name ? *display_name : path.filename().native();
  out.format = source.format;
  out.file_size = source.file_size;
  out.levels = pyramid.infos();
  if (!out.levels.empty()) {
    out.width = out.levels.front().width;
    out.height = out.levels.front().height;
  }
  out.exif_orientation = source.exif_orientation;
  out.icc_profile = source.icc_profile;
  out.color_converted = source.color_converted;
  out.source_bit_depth = source.source_bit_depth;
  out.has_alpha = source.has_alpha;
  out.timings = timings;
  out.memory_bytes = pyramid.memory_bytes();
  out.from_cache = from_cache;
  out.derived = display_name.has_value();
  return out;
}

ImageStore::ImageStore(std::uint64_t budget_bytes, DecodeSettings settings, PictureLoader loader)
    : budget_(budget_bytes),
      settings_(settings),
      loader_(std::move(loader)),
      state_(std::make_unique<State>()),
      builder_(std::make_unique<SerialWorker>()),
      spiller_(std::make_unique<SerialWorker>()) {}

ImageStore::~ImageStore() { remove_derived_files(); }

std::expected<ImageStore::Opened, EngineError> ImageStore::open(const std::string& path) {
  return load(path, state_->open_generation.fetch_add(1) + 1);
}

std::expected<SharedImage, EngineError> ImageStore::preload(const std::string& path) {
  auto loaded = load(path, std::nullopt);
  if (!loaded) return std::unexpected(loaded.error());
  return std::move(loaded->image);
}

std::expected<ImageStore::Opened, EngineError> ImageStore::load(const std::string& path,
                                                                std::optional<std::uint64_t> generation) {
  // The system reads a name only up to a NUL, so such a name would open another file.
  if (auto checked = lv_base::check_no_nul(path); !checked)
    return std::unexpected(EngineError::io(checked.error()));
  std::error_code ec;
  const fs::path canonical = fs::canonical(path, ec);
  if (ec) return std::unexpected(EngineError::io(lv_base::IoError::from(ec)));
  auto key = key_of(KeySpace::file, canonical);
  if (!key) return std::unexpected(key.error());

  State& s = *state_;
  const bool is_open = generation.has_value();
  auto still_newest = [&] { return is_open && s.open_generation.load() == *generation; };
  std::shared_ptr<LoadCell> cell;
  for (;;) {
    std::unique_lock lock(s.mutex);
    ++s.tick;
    auto found = s.slots.find(*key);
    if (found == s.slots.end()) {
      cell = std::make_shared<LoadCell>();
      s.slots.emplace(*key, cell);
      break;
    }
    if (Ready* ready = std::get_if<Ready>(&found->second)) {
      ready->last_use = s.tick;
      if (still_newest()) s.active = ready->image->doc_id;
      return Opened{ready->image, true};
    }
    std::shared_ptr<LoadCell> other = std::get<std::shared_ptr<LoadCell>>(found->second);
    lock.unlock();
    other->wait();
  }

  // Whatever happens below, no slot may stay loading and every waiter must be woken.
  Rollback drop_slot([&] {
    {
      std::lock_guard lock(s.mutex);
      s.slots.erase(*key);
    }
    cell->finish();
  });

  const Stopwatch total_time;
  auto decoded = loader_(canonical, settings_);
  if (!decoded) return std::unexpected(decoded.error());
  lv_base::launch_trace::mark("picture decoded");
  const Stopwatch pyramid_time;
  Pyramid pyramid = Pyramid::build(std::move(decoded->raster));
  const double pyramid_ms = pyramid_time.ms();
  lv_base::launch_trace::mark("pyramid built");
  const std::uint64_t size = pyramid.memory_bytes();

  std::unique_lock lock(s.mutex);
  if (!is_open && budget_ < size + s.active_bytes()) {
    lock.unlock();
    return Opened{nullptr, false};  // a preload that does not fit beside the active picture
  }
  const std::uint64_t id = s.next_id++;
  ++s.tick;
  auto image = std::make_shared<OpenImage>();
  image->path = canonical;
  image->source = std::move(decoded->source);
  image->pyramid = std::move(pyramid);
  image->doc_id = id;
  image->timings = {decoded->timings.decode_ms, decoded->timings.orient_ms, decoded->timings.color_ms,
                    pyramid_ms, total_time.ms()};
  s.store_ready(*key, image);
  if (still_newest()) s.active = id;
  s.evict(id, budget_);
  lock.unlock();
  drop_slot.dismiss();
  cell->finish();
  return Opened{std::move(image), false};
}

SharedImage ImageStore::get(std::uint64_t doc_id) {
  State& s = *state_;
  for (;;) {
    std::unique_lock lock(s.mutex);
    if (auto id = s.ids.find(doc_id); id != s.ids.end()) {
      ++s.tick;
      auto slot = s.slots.find(id->second);
      Ready* ready = slot != s.slots.end() ? std::get_if<Ready>(&slot->second) : nullptr;
      if (ready == nullptr) return nullptr;
      ready->last_use = s.tick;
      if (s.derived.contains(doc_id)) s.active = doc_id;
      return ready->image;
    }
    if (auto reload = s.reloads.find(doc_id); reload != s.reloads.end()) {
      std::shared_ptr<LoadCell> other = reload->second;
      lock.unlock();
      other->wait();
      continue;
    }
    auto meta = s.derived.find(doc_id);
    if (meta == s.derived.end()) return nullptr;
    const DerivedMeta copy = meta->second;
    auto cell = std::make_shared<LoadCell>();
    s.reloads.emplace(doc_id, cell);
    lock.unlock();

    Rollback finish_reload([&] {
      {
        std::lock_guard relock(s.mutex);
        s.reloads.erase(doc_id);
      }
      cell->finish();
    });
    return reload_derived(doc_id, copy.spill_path, copy.name);
  }
}

SharedImage ImageStore::reload_derived(std::uint64_t doc_id, const fs::path& spill_path,
                                       const std::string& display_name) {
  auto decoded = loader_(spill_path, settings_);
  if (!decoded) return nullptr;
  const Stopwatch pyramid_time;
  Pyramid pyramid = Pyramid::build(std::move(decoded->raster));
  const double pyramid_ms = pyramid_time.ms();
  auto image = register_derived(doc_id, spill_path, display_name, pyramid_ms, std::move(decoded->source),
                                std::move(pyramid), true);
  return image ? *image : nullptr;
}

std::expected<Raster, EngineError> ImageStore::full_image(std::uint64_t doc_id) {
  SharedImage image = get(doc_id);
  if (!image) {
    return std::unexpected(
        EngineError::io({std::make_error_code(std::errc::no_such_file_or_directory), "image is not open"}));
  }
  if (image->pyramid.levels().empty()) return std::unexpected(EngineError::decode("image has no level 0"));
  const Raster& level0 = image->pyramid.levels().front();
  Raster copy{level0.width, level0.height, lv_base::reserved_buffer(level0.rgba.size())};
  copy.rgba.assign(level0.rgba.begin(), level0.rgba.end());
  return copy;
}

void ImageStore::close(std::uint64_t doc_id) {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  if (auto id = s.ids.find(doc_id); id != s.ids.end()) {
    if (auto slot = s.slots.find(id->second); slot != s.slots.end()) {
      if (const Ready* ready = std::get_if<Ready>(&slot->second)) {
        s.resident_bytes = saturating_sub(s.resident_bytes, ready->image->pyramid.memory_bytes());
      }
      s.slots.erase(slot);
    }
    s.ids.erase(id);
  }
  if (s.active == doc_id) s.active.reset();
  if (auto meta = s.derived.find(doc_id); meta != s.derived.end()) {
    // A file still to be written behind is dropped by its writer; what is at its path is not ours.
    std::error_code ignored;
    if (meta->second.on_disk) fs::remove(meta->second.spill_path, ignored);
    s.derived.erase(meta);
  }
}

StoreStats ImageStore::stats() const {
  std::lock_guard lock(state_->mutex);
  return {state_->ids.size(), state_->resident_bytes, budget_};
}

std::optional<std::uint64_t> ImageStore::active_id() const {
  std::lock_guard lock(state_->mutex);
  return state_->active;
}

std::expected<ImageSummary, EngineError> ImageStore::insert_derived(Raster picture, std::string display_name,
                                                                    SpillTiming spill) {
  if (picture.width == 0 || picture.height == 0 || picture.rgba.size() != picture.pixel_count() * 4) {
    return std::unexpected(EngineError::encode("derived image has inconsistent dimensions"));
  }
  if (spill == SpillTiming::behind) return insert_derived_behind(std::move(picture), std::move(display_name));
  auto spill_path = write_spill_file(picture);
  if (!spill_path) return std::unexpected(spill_path.error());
  const Stopwatch pyramid_time;
  SourceInfo source = spill_source(*spill_path);
  Pyramid pyramid = Pyramid::build(std::move(picture));
  const double pyramid_ms = pyramid_time.ms();
  auto image = register_derived(std::nullopt, *spill_path, display_name, pyramid_ms, std::move(source),
                                std::move(pyramid), true);
  if (!image) {
    std::error_code ignored;
    fs::remove(*spill_path, ignored);
    return std::unexpected(image.error());
  }
  return (*image)->summary(false);
}

// The id is handed out at once, as pending like a reload, so that whoever asks for the picture meanwhile
// waits for it; its pyramid is built behind, then its spill file is written.
std::expected<ImageSummary, EngineError> ImageStore::insert_derived_behind(Raster picture,
                                                                           std::string display_name) {
  auto spill_path = next_spill_path();
  if (!spill_path) return std::unexpected(spill_path.error());
  State& s = *state_;
  OpenImage planned;
  planned.path = *spill_path;
  planned.source = spill_source(*spill_path);
  planned.display_name = display_name;
  auto cell = std::make_shared<LoadCell>();
  {
    std::lock_guard lock(s.mutex);
    planned.doc_id = s.next_id++;
    s.derived.insert_or_assign(planned.doc_id, DerivedMeta{*spill_path, display_name, false});
    s.reloads.emplace(planned.doc_id, cell);
  }
  ImageSummary summary = planned.summary(false);
  summary.levels = Pyramid::plan(picture.width, picture.height);
  summary.width = picture.width;
  summary.height = picture.height;
  summary.memory_bytes = 0;
  for (const LevelInfo& level : summary.levels)
    summary.memory_bytes += std::uint64_t{level.width} * level.height * 4;

  // Ends the wait of the picture's readers however the build ends, also when it is dropped at exit.
  auto pending = std::shared_ptr<void>(nullptr, [&s, id = planned.doc_id, cell](void*) {
    {
      std::lock_guard lock(s.mutex);
      s.reloads.erase(id);
    }
    cell->finish();
  });
  auto pixels = std::make_shared<Raster>(std::move(picture));
  (void)builder_->post([this, pending, pixels, planned = std::move(planned)] {
    const Stopwatch pyramid_time;
    Pyramid pyramid = Pyramid::build(std::move(*pixels));
    const double pyramid_ms = pyramid_time.ms();
    lv_base::launch_trace::mark(fmt::format("derived {} pyramid built", planned.doc_id));
    // A picture closed meanwhile is not registered, and so never written.
    auto image = register_derived(planned.doc_id, planned.path, *planned.display_name, pyramid_ms,
                                  planned.source, std::move(pyramid), false);
    if (image) spill_behind(*image);
  });
  return summary;
}

void ImageStore::spill_behind(SharedImage image) {
  // The picture held here stays whole however the store lets it go; a picture closed before its turn
  // is not written at all, and one closed while it was written leaves no file.
  (void)spiller_->post([this, image = std::move(image)] {
    State& s = *state_;
    auto still_wanted = [&] {
      auto meta = s.derived.find(image->doc_id);
      return meta != s.derived.end() && !meta->second.on_disk && meta->second.spill_path == image->path;
    };
    {
      std::unique_lock lock(s.mutex);
      s.exit_told.wait_for(lock, spill_pause, [&s] { return s.exiting; });
      if (s.exiting || !still_wanted()) return;
    }
    auto draft = write_spill_draft(image->pyramid.levels().front(), image->path);
    // A picture whose file could not be written stays in memory, never evicted, so nothing is lost.
    if (!draft) return;
    std::lock_guard lock(s.mutex);
    if (!still_wanted()) {
      std::error_code ignored;
      fs::remove(*draft, ignored);
      return;
    }
    if (!publish_spill_draft(*draft, image->path)) return;
    s.derived.at(image->doc_id).on_disk = true;
    lv_base::launch_trace::mark(fmt::format("derived {} spilled", image->doc_id));
    s.evict(no_picture, budget_);  // it may go now, and with it what it kept above the budget
  });
}

std::expected<SharedImage, EngineError> ImageStore::register_derived(std::optional<std::uint64_t> reuse_id,
                                                                     const fs::path& spill_path,
                                                                     const std::string& display_name,
                                                                     double pyramid_ms, SourceInfo source,
                                                                     Pyramid pyramid, bool on_disk) {
  // A file not written yet has no length or time to tell it by; its path is new, which is enough.
  auto key = on_disk ? key_of(KeySpace::derived, spill_path)
                     : std::expected<PictureKey, EngineError>(
                           PictureKey{KeySpace::derived, spill_path.native(), 0, std::nullopt});
  if (!key) return std::unexpected(key.error());
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  const std::uint64_t id = reuse_id ? *reuse_id : s.next_id++;
  if (auto known = s.ids.find(id); known != s.ids.end()) {
    auto slot = s.slots.find(known->second);
    if (slot != s.slots.end()) {
      if (const Ready* ready = std::get_if<Ready>(&slot->second)) return ready->image;
    }
  }
  if (reuse_id && !s.derived.contains(id)) {
    return std::unexpected(
        EngineError::io({std::make_error_code(std::errc::no_such_file_or_directory), "image was closed"}));
  }
  ++s.tick;
  auto image = std::make_shared<OpenImage>();
  image->path = spill_path;
  image->source = std::move(source);
  image->pyramid = std::move(pyramid);
  image->display_name = display_name;
  image->doc_id = id;
  image->timings = {0, 0, 0, pyramid_ms, pyramid_ms};
  s.store_ready(*key, image);
  s.derived.insert_or_assign(id, DerivedMeta{spill_path, display_name, on_disk});
  s.active = id;
  s.evict(id, budget_);
  return image;
}

void ImageStore::remove_derived_files() {
  {
    std::lock_guard lock(state_->mutex);
    state_->exiting = true;
  }
  state_->exit_told.notify_all();
  // Outside the store's lock, which the work under way takes to end; a pyramid still built posts its spill.
  builder_->finish();
  spiller_->finish();
  std::lock_guard lock(state_->mutex);
  for (const auto& [id, meta] : state_->derived) {
    std::error_code ignored;
    if (meta.on_disk) fs::remove(meta.spill_path, ignored);
  }
  remove_spill_dir_if_empty();
}

}  // namespace lv_engine
