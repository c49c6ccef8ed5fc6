/*
 * Exercises ImageStore and PreloadQueue: opening and sharing pictures, eviction within a byte
 * budget, writing derived pictures to spill files and reading them back, and cleaning up folders.
 * The stores load through the fixture's FakeLoader, which counts loads and can hold them at a
 * known point while another thread acts on the store. The fixture points XDG_RUNTIME_DIR at a
 * temporary folder first, and the spill files are looked for beneath it. Tests that overlap loads
 * keep one order: wait until a load has entered, act, release, then join.
 */
#include "lv_engine/store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "lv_engine/engine_commands.hpp"

namespace lv_engine {
namespace {

namespace fs = std::filesystem;

// Gives an empty string for a success, so a result can be streamed into an assertion message
// without asking a value for its error.
std::string text_of(const std::expected<SharedImage, EngineError>& r) { return r ? "" : r.error().text(); }

// Long enough to stand out from the time spent on a tiny picture, which is how the timing test
// tells the loader's share from the pyramid's.
constexpr std::chrono::milliseconds kLag{100};

// Stands in for picture decoding. A "picture file" holds its width, height and one fill value; files
// whose name begins with "slow" wait in the loader until released, so tests can overlap loads, and
// those whose name begins with "lag" take kLag. Spill files (PNG) go through the real decoder and
// wait too while spill reads are held.
class FakeLoader {
 public:
  // The returned function holds its own reference to the state, so it stays usable even if it
  // outlives this object.
  PictureLoader loader() {
    return [state = state_](const fs::path& path, const DecodeSettings&) { return state->load(path); };
  }
  int calls() const {
    return state_->read([](State& s) { return s.calls; });
  }
  int most_at_once() const {
    return state_->read([](State& s) { return s.most_at_once; });
  }
  // The counts are running totals and are never reset. A test that has already caused two loads
  // must therefore wait for 3 to catch the next one. Once this returns, that load has read its
  // file and its result is fixed.
  void wait_until_entered(int count) {
    state_->wait_for([count](State& s) { return s.entered >= count; });
  }
  void wait_until_finished(int count) {
    state_->wait_for([count](State& s) { return s.finished >= count; });
  }
  void release() { set_released(true); }
  void hold() { set_released(false); }
  // Only sets a flag. Spill reads really wait only while `released` is false, so this has no
  // effect after release() unless hold() is called as well.
  void hold_spill_reads() {
    state_->read([](State& s) {
      s.hold_png = true;
      return 0;
    });
  }

 private:
  void set_released(bool released) {
    state_->read([released](State& s) {
      s.released = released;
      return 0;
    });
    // Notifying after the lock is gone loses no wake-up, because the flag was changed under the
    // same mutex that waiters hold while they test it.
    state_->changed.notify_all();
  }

  // Shared by the test thread and the threads that load. Every field below the condition variable
  // is read and written under the mutex.
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0, entered = 0, finished = 0, running = 0, most_at_once = 0;
    bool released = false;
    bool hold_png = false;

    // Runs `f` with the mutex held and passes on its int, which is why callers that only write
    // return 0. `f` must not call back into read() or wait_for(), since the mutex is not
    // recursive.
    template <class F>
    int read(F f) {
      std::lock_guard lock(mutex);
      return f(*this);
    }
    template <class F>
    void wait_for(F ready) {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return ready(*this); });
    }

    // Counts the load, holds it if asked and then hands over the result. A failed read goes
    // through the same counting and holding as a good one, so tests can overlap failures too.
    std::expected<DecodedPicture, EngineError> load(const fs::path& path) {
      const std::string name = path.filename().string();
      // Read before the hold, so a test can change the file or the store while the result is on its way.
      auto result = path.extension() == ".png" ? decode_file(path, {}) : read_fake_picture(path);
      {
        std::unique_lock lock(mutex);
        ++calls;
        ++entered;
        // The wait below gives up the mutex, so other loads can enter while this one is held, and
        // `running` then counts them together.
        most_at_once = std::max(most_at_once, ++running);
        // Announces the entry before this load may block. Without it a test sleeping in
        // wait_until_entered() would not wake and would never get to its release().
        changed.notify_all();
        if (name.starts_with("slow") || (path.extension() == ".png" && hold_png))
          changed.wait(lock, [this] { return released; });
        --running;
        ++finished;
        changed.notify_all();
      }
      // Sleeps with the mutex released, so a lagging load does not stop others from being counted.
      if (name.starts_with("lag")) std::this_thread::sleep_for(kLag);
      return result;
    }

    static std::expected<DecodedPicture, EngineError> read_fake_picture(const fs::path& path) {
      std::ifstream in(path);
      std::uint32_t width = 0, height = 0;
      int fill = 0;
      // Text that does not start with three numbers, such as "garbage" or "hello", ends here as an
      // unsupported format.
      if (!(in >> width >> height >> fill)) return std::unexpected(EngineError::unsupported("not a picture"));
      DecodedPicture picture;
      picture.raster =
          Raster{width, height,
                 std::vector<std::uint8_t>(std::size_t{width} * height * 4, static_cast<std::uint8_t>(fill))};
      picture.source.format = "fake";
      // A fixed, made-up time that a double holds exactly, so tests can compare for equality and
      // see that the loader's own figure is passed on.
      picture.timings.decode_ms = 1.5;
      return picture;
    }
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// 2^40 bytes, far more than these tests store, so nothing is evicted for lack of room.
constexpr std::uint64_t unlimited = std::uint64_t{1} << 40;

// Each test gets its own private temporary base (through XDG_RUNTIME_DIR) and a folder of pictures.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lv-store-test-XXXXXX").string();
    // mkdtemp fills in the six X's in place, so it needs a writable buffer, and root_ can be set
    // only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directory(root_ / "runtime");
    fs::create_directory(root_ / "pictures");
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // run.
    if (old != nullptr) old_runtime_ = old;
    ::setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
  }
  void TearDown() override {
    // A variable that was not set before is removed again, not left behind as an empty one, which
    // other code could treat differently.
    if (old_runtime_) {
      ::setenv("XDG_RUNTIME_DIR", old_runtime_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    fs::remove_all(root_);
  }

  // Writing to a name that exists replaces its content, which is how a test changes a picture on
  // disk. Every byte of the loaded picture, alpha included, gets the fill value.
  std::string picture(const std::string& name, std::uint32_t width, std::uint32_t height, int fill = 9) {
    const fs::path path = root_ / "pictures" / name;
    std::ofstream(path) << width << ' ' << height << ' ' << fill << '\n';
    return path.string();
  }
  fs::path base() const { return root_ / "runtime" / "lorvane"; }
  // All tests run by one process share this folder name; what keeps them apart is the private
  // root_ above it.
  fs::path spill_folder() const { return base() / ("lv-" + std::to_string(::getpid())); }

  fs::path root_;
  std::optional<std::string> old_runtime_;
  FakeLoader fake_;
};

// Size in the store of a picture of at most 512 x 512 (a single level).
std::uint64_t bytes_of(std::uint32_t width, std::uint32_t height) {
  // A picture of 100 x 100 gives 40,000 bytes. Widening the first factor makes the whole product
  // 64 bits wide.
  return std::uint64_t{width} * height * 4;
}

TEST_F(Store, OpensEachFileOnceUnderOneIdThroughAnyPath) {
  ImageStore store(unlimited, {}, fake_.loader());
  const std::string path = picture("a.pic", 10, 10);
  fs::create_symlink(path, root_ / "link.pic");

  auto first = store.open(path);
  ASSERT_TRUE(first) << first.error().text();
  auto again = store.open(path);
  auto linked = store.open((root_ / "link.pic").string());
  ASSERT_TRUE(again && linked);
  EXPECT_EQ(first->image->doc_id, 1u);
  EXPECT_FALSE(first->from_cache);
  EXPECT_TRUE(again->from_cache);
  EXPECT_EQ(again->image, first->image);
  EXPECT_EQ(linked->image, first->image);
  // Three opens but one load: both the repeated path and the link were answered with the stored
  // picture.
  EXPECT_EQ(fake_.calls(), 1);
  EXPECT_EQ(first->image->path, fs::canonical(path));
  EXPECT_EQ(again->image->summary(true).timings, first->image->summary(false).timings);
  EXPECT_EQ(first->image->timings.decode_ms, 1.5);

  // A file that changed on disk is another picture; the old one stays reachable by its id.
  picture("a.pic", 20, 10);
  // The new text "20 10 9" is exactly as long as the old "10 10 9", so the file's size alone would
  // not reveal the change.
  auto changed = store.open(path);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->image->doc_id, 2u);
  EXPECT_FALSE(changed->from_cache);
  EXPECT_EQ(store.get(1), first->image);
  EXPECT_EQ(store.stats().open_images, 2u);
}

TEST_F(Store, FailedOpensStoreNothingAndUseNoId) {
  ImageStore store(unlimited, {}, fake_.loader());
  auto missing = store.open((root_ / "nowhere.pic").string());
  ASSERT_FALSE(missing);
  const auto* io = std::get_if<EngineError::Io>(&missing.error().value());
  ASSERT_NE(io, nullptr) << missing.error().text();
  EXPECT_TRUE(io->error.is_not_found());

  std::ofstream(root_ / "pictures" / "text.pic") << "hello";
  auto unreadable = store.open((root_ / "pictures" / "text.pic").string());
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().text(), "unsupported format: not a picture");
  EXPECT_EQ(store.stats().open_images, 0u);

  auto good = store.open(picture("good.pic", 2, 2));
  ASSERT_TRUE(good);
  // The first id is still free, which shows that neither of the two failures above used one up.
  EXPECT_EQ(good->image->doc_id, 1u);
}

TEST_F(Store, ConcurrentOpensOfOneFileDecodeOnce) {
  ImageStore store(unlimited, {}, fake_.loader());
  const std::string path = picture("slow.pic", 10, 10);
  // Both start out as errors, so a thread that never stored its result could not pass for a
  // successful open.
  std::expected<ImageStore::Opened, EngineError> results[2] = {std::unexpected(EngineError::decode("")),
                                                               std::unexpected(EngineError::decode(""))};
  std::thread first([&] { results[0] = store.open(path); });
  fake_.wait_until_entered(1);
  std::thread second([&] { results[1] = store.open(path); });
  // Give the second caller time to reach the wait; if it arrives later it finds the stored picture,
  // and the count below still holds.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  fake_.release();
  first.join();
  second.join();
  ASSERT_TRUE(results[0] && results[1]);
  EXPECT_EQ(fake_.calls(), 1);
  EXPECT_EQ(results[0]->image, results[1]->image);
  EXPECT_FALSE(results[0]->from_cache);
  // The second caller did not load anything itself, so it counts as served from the store whether
  // it waited or came late.
  EXPECT_TRUE(results[1]->from_cache);
}

TEST_F(Store, ANameWithANulByteNeverOpensTheFileItsStartNames) {
  ImageStore store(unlimited, {}, fake_.loader());
  // The length of 5 is needed: without it the literal would be read as a C string and end at its
  // leading NUL, adding nothing to the name.
  const std::string cut = picture("real.pic", 4, 4) + std::string("\0.png", 5);
  auto opened = store.open(cut);
  ASSERT_FALSE(opened);
  EXPECT_TRUE(std::holds_alternative<EngineError::Io>(opened.error().value())) << opened.error().text();
  EXPECT_FALSE(store.preload(cut));
  // No call at all, so the name was refused before the loader could see it, by open() and by
  // preload() alike.
  EXPECT_EQ(fake_.calls(), 0);
  EXPECT_EQ(store.stats().open_images, 0u);
}

TEST_F(Store, FailedLoadWithAWaiterLeavesNoEntry) {
  ImageStore store(unlimited, {}, fake_.loader());
  const fs::path path = root_ / "pictures" / "slow-bad.pic";
  std::ofstream(path) << "garbage";
  bool failed[2] = {};
  std::thread first([&] { failed[0] = !store.open(path.string()); });
  fake_.wait_until_entered(1);
  std::thread second([&] { failed[1] = !store.open(path.string()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The loader stays released from here on, so if the second open goes on to load the file itself,
  // it is not held again.
  fake_.release();
  first.join();
  second.join();
  EXPECT_TRUE(failed[0] && failed[1]);
  EXPECT_EQ(store.stats().open_images, 0u);
  // A failed load must not leave its bytes counted either, or the budget would shrink a little
  // with each failure.
  EXPECT_EQ(store.stats().resident_bytes, 0u);
}

TEST_F(Store, TheNewestOpenDecidesTheActivePicture) {
  ImageStore store(unlimited, {}, fake_.loader());
  const std::string slow = picture("slow-a.pic", 10, 10);
  std::optional<std::uint64_t> slow_id;
  std::thread first([&] { slow_id = store.open(slow)->image->doc_id; });
  fake_.wait_until_entered(1);
  // Starts second but ends first, while the slow load is still held. The order in which opens
  // begin decides, not the order in which they end.
  auto fast = store.open(picture("b.pic", 10, 10));
  ASSERT_TRUE(fast);
  fake_.release();
  first.join();
  EXPECT_EQ(store.active_id(), fast->image->doc_id) << "the slower, earlier open must not take over";
  EXPECT_EQ(store.stats().open_images, 2u);

  // A later open that fails still outranks an earlier one that was decoding.
  store.close(*slow_id);
  store.close(fast->image->doc_id);
  fake_.hold();
  std::thread again([&] { ASSERT_TRUE(store.open(slow)); });
  // The first two entries were slow-a and b. Closing slow-a made the store forget it, so opening
  // it again causes a third load.
  fake_.wait_until_entered(3);
  EXPECT_FALSE(store.open((root_ / "missing.pic").string()));
  fake_.release();
  again.join();
  // The slow picture was stored, as the count below shows, but the later failed open had outranked
  // it, so no picture is active.
  EXPECT_EQ(store.active_id(), std::nullopt);
  EXPECT_EQ(store.stats().open_images, 1u);
}

TEST_F(Store, EvictsTheLeastRecentlyUsedButNeverTheActiveOrJustStored) {
  const std::uint64_t one = bytes_of(100, 100);
  // Room for exactly three pictures of 40,000 bytes. After A, B and C are stored and B is fetched,
  // the order from oldest use is A, C, B. D therefore pushes out A, and E then pushes out C.
  ImageStore store(3 * one, {}, fake_.loader());
  const auto a = store.open(picture("a.pic", 100, 100))->image->doc_id;
  const auto b = store.open(picture("b.pic", 100, 100))->image->doc_id;
  const auto c = store.open(picture("c.pic", 100, 100))->image->doc_id;
  ASSERT_TRUE(store.get(b));  // B is now used more recently than C
  const auto d = store.open(picture("d.pic", 100, 100))->image->doc_id;
  EXPECT_EQ(store.get(a), nullptr) << "A was used least recently";
  EXPECT_EQ(store.stats().resident_bytes, 3 * one);

  // A preload is stored but not active: D stays as the active one, C (older than B) goes.
  ASSERT_TRUE(*store.preload(picture("e.pic", 100, 100)));
  EXPECT_EQ(store.active_id(), d);
  EXPECT_EQ(store.get(c), nullptr);
  EXPECT_NE(store.get(b), nullptr);
  EXPECT_NE(store.get(d), nullptr);

  // A picture opened from a file does not come back by its id once evicted, unlike a derived one,
  // which is read again from its spill file.
  auto gone = store.full_image(a);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().text(), "io error: image is not open");
  EXPECT_TRUE(std::get<EngineError::Io>(gone.error().value()).error.is_not_found());
}

TEST_F(Store, OpenBeyondTheBudgetIsKeptWhenNothingMayBeEvicted) {
  ImageStore store(bytes_of(100, 100), {}, fake_.loader());
  const std::string big = picture("big.pic", 200, 100);
  auto skipped = store.preload(big);
  // A skip is not an error: the result holds a value, and that value is a null pointer. Callers
  // have to check both layers.
  ASSERT_TRUE(skipped);
  EXPECT_EQ(*skipped, nullptr) << "a preload larger than the budget on its own is skipped";
  EXPECT_EQ(store.stats().open_images, 0u);
  auto opened = store.open(big);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->image->doc_id, 1u) << "the skipped preload used no id";
  // 80,000 bytes against a budget of 40,000: an explicit open is kept even so, because the picture
  // just stored is not evicted to make room for itself.
  EXPECT_EQ(store.stats().resident_bytes, bytes_of(200, 100));
}

TEST_F(Store, PreloadIsSkippedOnlyWhenItCannotFitBesideTheActivePicture) {
  // Budget 100 units; the active picture holds 60.
  const std::uint32_t unit = 400 * 4;  // bytes of one unit: a row of 400 pixels
  // The budget is 160,000 bytes and the active picture takes 96,000, leaving 64,000 at best. The
  // 400 x 50 preload needs 80,000 and is skipped, even if the other picture went. The 400 x 40 one
  // needs exactly 64,000 and fits once the other picture's 8,000 are freed.
  ImageStore store(100 * std::uint64_t{unit}, {}, fake_.loader());
  const std::string active_path = picture("active.pic", 400, 60);
  const auto active = store.open(active_path)->image->doc_id;
  const auto other = store.open(picture("other.pic", 400, 5))->image->doc_id;
  ASSERT_TRUE(store.open(active_path));  // active again

  auto too_big = store.preload(picture("fifty.pic", 400, 50));
  ASSERT_TRUE(too_big) << text_of(too_big);
  EXPECT_EQ(*too_big, nullptr);
  // The skipped preload evicted nothing: whether it can fit is settled before any room is made.
  EXPECT_EQ(store.stats().open_images, 2u);

  auto fits = store.preload(picture("forty.pic", 400, 40));
  ASSERT_TRUE(fits && *fits);
  EXPECT_EQ((*fits)->doc_id, 3u);
  EXPECT_EQ(store.get(other), nullptr) << "room is made among the other pictures";
  EXPECT_NE(store.get(active), nullptr);
  EXPECT_EQ(store.stats().resident_bytes, 100 * std::uint64_t{unit});
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same pixels on every
// run. Noise hardly compresses, which keeps the PNG files large, and a shifted or lost pixel shows
// up in a comparison.
Raster noise(std::uint32_t width, std::uint32_t height, unsigned seed) {
  std::mt19937 random(seed);
  Raster r{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (auto& byte : r.rgba) byte = static_cast<std::uint8_t>(random());
  return r;
}

TEST_F(Store, DerivedPictureEvictedIsReadBackWithTheSamePixels) {
  // Room for one picture of 300 x 200, or 240,000 bytes, so the second insert has to evict the
  // first.
  ImageStore store(bytes_of(300, 200), {}, fake_.loader());
  const Raster pixels = noise(300, 200, 1);
  auto first = store.insert_derived(pixels, "Edited");
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_TRUE(first->derived);
  EXPECT_EQ(first->file_name, "Edited");
  EXPECT_EQ(first->format, "png");
  EXPECT_EQ(first->icc_profile, std::nullopt);
  EXPECT_EQ(first->exif_orientation, 1);
  EXPECT_EQ(first->source_bit_depth, 8);
  EXPECT_TRUE(first->has_alpha);
  EXPECT_EQ(first->timings.decode_ms, 0);
  EXPECT_EQ(fs::path(first->path).parent_path(), spill_folder());
  // Without a SpillTiming argument the file is complete when insert_derived returns, so its size
  // can be checked at once.
  EXPECT_EQ(first->file_size, fs::file_size(first->path));
  char magic[8] = {};
  std::ifstream(first->path, std::ios::binary).read(magic, 8);
  // A PNG file begins with one non-text byte followed by the letters PNG. The zeroed buffer makes
  // a short read fail this check.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");

  auto second = store.insert_derived(noise(300, 200, 2), "Capture");
  ASSERT_TRUE(second);
  EXPECT_EQ(store.stats().open_images, 1u) << "the first picture was evicted";
  EXPECT_EQ(store.active_id(), second->doc_id);

  // The first picture is no longer in memory, so this reads its spill file, stores it again under
  // the same id and makes it active.
  auto back = store.full_image(first->doc_id);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(back->width, 300u);
  EXPECT_EQ(back->height, 200u);
  EXPECT_TRUE(back->rgba == pixels.rgba);
  EXPECT_EQ(store.active_id(), first->doc_id);
  SharedImage reloaded = store.get(first->doc_id);
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->display_name, "Edited");
  // Still 0 although the pixels have just been decoded from the file: a reload keeps the timings
  // of a picture that was never opened from disk.
  EXPECT_EQ(reloaded->timings.decode_ms, 0);
}

TEST_F(Store, DerivedPictureWithInconsistentDimensionsWritesNothing) {
  ImageStore store(unlimited, {}, fake_.loader());
  Raster short_by_one = noise(3, 3, 1);
  short_by_one.rgba.pop_back();
  // A picture without width is refused even though zero bytes match its size, so matching the byte
  // count is not enough. The other one has 35 bytes where 3 x 3 pixels need 36.
  const Raster cases[] = {Raster{0, 3, {}}, short_by_one};
  for (const Raster& bad : cases) {
    auto r = store.insert_derived(bad, "bad");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "encode failed: derived image has inconsistent dimensions");
  }
  // The check comes before any disk work, so not even the folder was made.
  EXPECT_FALSE(fs::exists(spill_folder()));
}

TEST_F(Store, SpillFilesAreNeverWrittenThroughAPlantedLink) {
  ImageStore store(unlimited, {}, fake_.loader());
  const fs::path outside = root_ / "outside";
  fs::create_directory(outside);
  // The base is created here only so that the link can be placed in it; the insert after the link
  // is removed shows that an existing base is accepted.
  ASSERT_TRUE(fs::create_directory(base()));
  fs::create_directory_symlink(outside, spill_folder());
  EXPECT_FALSE(store.insert_derived(noise(2, 2, 1), "x")) << "the folder is a link";
  EXPECT_TRUE(fs::is_empty(outside));

  fs::remove(spill_folder());
  auto made = store.insert_derived(noise(2, 2, 1), "x");
  ASSERT_TRUE(made);
  // The next file number follows the one just used; plant a link there.
  const std::string name = fs::path(made->path).filename().string();
  // The prefix "derived-" is 8 characters long and stoi stops at the dot, so "derived-7.png" gives
  // 7 and the link is planted as "derived-8.png".
  const int number = std::stoi(name.substr(8));
  const fs::path victim = outside / "victim";
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, spill_folder() / ("derived-" + std::to_string(number + 1) + ".png"));
  // The insert fails outright. It neither follows the link nor moves on to another number.
  EXPECT_FALSE(store.insert_derived(noise(2, 2, 1), "y"));
  std::ifstream in(victim);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "keep");
}

TEST_F(Store, CloseForgetsThePictureAndItsSpillFile) {
  ImageStore store(unlimited, {}, fake_.loader());
  auto derived = store.insert_derived(noise(4, 4, 1), "d");
  ASSERT_TRUE(derived);
  ASSERT_TRUE(fs::exists(derived->path));
  EXPECT_EQ(store.active_id(), derived->doc_id);
  close_image(store, derived->doc_id);
  EXPECT_FALSE(fs::exists(derived->path));
  EXPECT_EQ(store.active_id(), std::nullopt);
  EXPECT_EQ(store.get(derived->doc_id), nullptr);
  EXPECT_EQ(store.stats().resident_bytes, 0u);
  close_image(store, derived->doc_id);  // a second close and an unknown id change nothing
  close_image(store, 999);
  EXPECT_EQ(store.stats().open_images, 0u);
}

TEST_F(Store, ExitCleanUpRemovesSpillFilesAndAnEmptyFolder) {
  {
    ImageStore store(unlimited, {}, fake_.loader());
    ASSERT_TRUE(store.insert_derived(noise(2, 2, 1), "a"));
    ASSERT_TRUE(store.insert_derived(noise(2, 2, 2), "b"));
    store.remove_derived_files();
    EXPECT_FALSE(fs::exists(spill_folder()));
  }
  ImageStore store(unlimited, {}, fake_.loader());
  ASSERT_TRUE(store.insert_derived(noise(2, 2, 1), "a"));
  std::ofstream(spill_folder() / "foreign") << "not ours";
  // The store deletes the files it wrote and removes the folder only if nothing else is left in
  // it.
  store.remove_derived_files();
  EXPECT_TRUE(fs::exists(spill_folder() / "foreign"));
  // A default-constructed directory_iterator marks the end, so this counts the entries: just the
  // foreign file, with the store's own gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(spill_folder()), fs::directory_iterator()), 1);
}

// Waits up to ten seconds for a file to appear at `path`.
bool appears(const fs::path& path) {
  // The steady clock is not moved by changes to the system time. On a timeout the caller gets
  // false and its assertion fails, so a missing file cannot hang the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory order is unspecified, so the names are sorted to compare reliably with a written-out
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(Store, APictureSpilledBehindIsReadFromMemoryAndItsPathNamesOnlyAWholeFile) {
  ImageStore store(unlimited, {}, fake_.loader());
  const Raster pixels = noise(1500, 1000, 3);  // big enough that its file takes a while
  auto made = store.insert_derived(pixels, "Edited", SpillTiming::behind);
  ASSERT_TRUE(made) << made.error().text();
  EXPECT_TRUE(made->derived);
  // The size is 0 because the file had not been written when this description was made.
  EXPECT_EQ(made->file_size, 0u);
  // The levels and the memory they take are known from the dimensions alone, before the pyramid
  // exists, and must agree with what building it really gives.
  EXPECT_EQ(made->levels, Pyramid::plan(1500, 1000));
  EXPECT_EQ(made->memory_bytes, Pyramid::build(pixels).memory_bytes());
  auto now = store.full_image(made->doc_id);  // waits for the pyramid if it is still being built
  ASSERT_TRUE(now);
  EXPECT_TRUE(now->rgba == pixels.rgba);
  EXPECT_EQ(fake_.calls(), 0) << "read from memory";
  EXPECT_EQ(store.active_id(), made->doc_id);
  // Whenever the path names a file, that file is the whole picture.
  ASSERT_TRUE(appears(made->path));
  auto decoded = decode_file(made->path, {});
  ASSERT_TRUE(decoded) << decoded.error().text();
  EXPECT_TRUE(decoded->raster.rgba == pixels.rgba);
  // The folder holds nothing but the finished file, so no partly written one is left under another
  // name by the time the final name appears.
  EXPECT_EQ(names_in(spill_folder()), std::vector<std::string>{fs::path(made->path).filename().string()});
}

TEST_F(Store, APictureWhoseFileCannotBeWrittenStaysInMemoryAndLeavesWhatIsAtItsPath) {
  ImageStore store(bytes_of(300, 200), {}, fake_.loader());
  // Inserted only to learn which file number comes next.
  auto first = store.insert_derived(noise(2, 2, 1), "first");
  ASSERT_TRUE(first);
  // The next file number follows the one just used; a file of someone else's is there already.
  const std::string name = fs::path(first->path).filename().string();
  const fs::path taken =
      spill_folder() / ("derived-" + std::to_string(std::stoi(name.substr(8)) + 1) + ".png");
  std::ofstream(taken) << "keep";
  const Raster pixels = noise(300, 200, 1);
  auto kept = store.insert_derived(pixels, "kept", SpillTiming::behind);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->path, taken.string());
  // Files are written one after another: once the next one is there, the one before has ended.
  auto next = store.insert_derived(noise(300, 200, 2), "next", SpillTiming::behind);
  ASSERT_TRUE(next && appears(next->path));

  // The budget holds one picture of this size, so room is needed. "next" has a file to come back
  // from and is evicted; "kept" has none, so evicting it would lose its pixels. That leaves "kept"
  // and "last".
  auto last = store.insert_derived(noise(300, 200, 3), "last");
  ASSERT_TRUE(last);
  EXPECT_EQ(store.stats().open_images, 2u) << "the picture with a file went, the one without stayed";
  auto back = store.full_image(kept->doc_id);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->rgba == pixels.rgba);
  EXPECT_EQ(fake_.calls(), 0) << "never read back from a file";
  // The picture's path names a file that the store did not write, so neither closing the picture
  // nor the clean-up at exit may delete it.
  close_image(store, kept->doc_id);
  store.remove_derived_files();
  std::ifstream in(taken);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "keep");
  EXPECT_EQ(names_in(spill_folder()), std::vector<std::string>{taken.filename().string()});
}

TEST_F(Store, APictureClosedBeforeItsFileIsWrittenLeavesNoFileAndComesBackNoMore) {
  ImageStore store(unlimited, {}, fake_.loader());
  auto closed = store.insert_derived(noise(1500, 1000, 1), "closed", SpillTiming::behind);
  ASSERT_TRUE(closed);
  close_image(store, closed->doc_id);
  EXPECT_EQ(store.get(closed->doc_id), nullptr);
  // Serves as a marker: files are written in order, so once this one exists, the turn of the
  // closed picture has passed and a missing file is final.
  auto next = store.insert_derived(noise(2, 2, 2), "next", SpillTiming::behind);
  ASSERT_TRUE(next && appears(next->path));
  EXPECT_EQ(store.stats().open_images, 1u);
  EXPECT_EQ(names_in(spill_folder()), std::vector<std::string>{fs::path(next->path).filename().string()});
}

TEST_F(Store, ExitWaitsForTheFileBeingWrittenAndLeavesNone) {
  ImageStore store(unlimited, {}, fake_.loader());
  // Three pictures of 4,000,000 bytes each, so some of their files are likely still waiting or
  // being written when the clean-up begins.
  for (unsigned seed = 1; seed <= 3; ++seed)
    ASSERT_TRUE(store.insert_derived(noise(1000, 1000, seed), "d", SpillTiming::behind));
  // No write may still be going on when this returns, or a late file could bring the folder back
  // after the check below.
  store.remove_derived_files();
  EXPECT_FALSE(fs::exists(spill_folder()));
}

TEST_F(Store, AFileWrittenBehindWaitsItsPauseWhichExitCutsShort) {
  ImageStore store(unlimited, {}, fake_.loader());
  // Taken before the insert, so slow steps can only lengthen the measured time and cannot make the
  // comparison fail by chance.
  const auto start = std::chrono::steady_clock::now();
  auto made = store.insert_derived(noise(2, 2, 1), "d", SpillTiming::behind);
  ASSERT_TRUE(made);
  ASSERT_TRUE(appears(made->path));
  EXPECT_GE(std::chrono::steady_clock::now() - start, spill_pause) << "the page's first tiles go first";

  auto paused = store.insert_derived(noise(2, 2, 2), "paused", SpillTiming::behind);
  ASSERT_TRUE(paused);
  // Fetching waits for the pyramid, so the time measured below covers cutting the pause short and
  // not the building.
  ASSERT_TRUE(store.get(paused->doc_id)) << "built";
  const auto exit = std::chrono::steady_clock::now();
  store.remove_derived_files();
  EXPECT_LT(std::chrono::steady_clock::now() - exit, spill_pause);
  EXPECT_FALSE(fs::exists(spill_folder()));
}

// Gives the id of a process that has ended. The child leaves through _exit, which skips the exit
// handlers and buffers copied from the parent. Waiting for it matters: an ended child that nobody
// has collected still counts as an existing process.
pid_t dead_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(Store, PurgeRemovesOnlyOurFoldersOfProcessesThatAreGone) {
  ASSERT_TRUE(fs::create_directory(base()));
  const std::string dead = std::to_string(dead_process());
  struct Case {
    std::string name;
    bool folder;
    bool stays;
  };
  // What follows "lv-" has to be a whole number that fits in 32 bits, with a leading plus allowed.
  // So 4294967295 is taken as a process that is gone, while 4294967296, "abc", "12x" and nothing
  // at all are not process ids, and their folders stay.
  const Case cases[] = {
      {"lv-" + dead, true, false},
      {"lv-+" + dead, true, false},
      {"lv-" + std::to_string(::getppid()), true, true},
      {"lv-" + std::to_string(::getpid()), true, true},
      {"lv-1", true, true},  // alive, even where we may not signal it
      {"lv-0", true, false},
      {"lv-4294967295", true, false},
      {"lv-4294967296", true, true},
      {"lv-abc", true, true},
      {"lv-", true, true},
      {"lv-12x", true, true},
      {"lv-" + dead + "0", false, true},  // a plain file
  };
  for (const Case& c : cases) {
    if (c.folder) {
      fs::create_directory(base() / c.name);
      // Puts a file in each folder, so the purge has to delete contents and not just empty
      // folders.
      std::ofstream(base() / c.name / "derived-0.png") << "x";
    } else {
      std::ofstream(base() / c.name) << "x";
    }
  }
  // Giving a folder to another user normally takes root, so this part runs only then.
  const bool can_give_away = ::geteuid() == 0;
  // The process behind this name is gone too, so ownership is the only reason left for the folder
  // to stay.
  const std::string foreign = "lv-" + std::to_string(dead_process());
  if (can_give_away) {
    fs::create_directory(base() / foreign);
    ASSERT_EQ(::chown((base() / foreign).c_str(), 65534, 65534), 0);
  }

  purge_stale_temp_dirs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::exists(base() / c.name), c.stays);
  }
  if (can_give_away) {
    EXPECT_TRUE(fs::exists(base() / foreign)) << "another user's folder is left alone";
  }
}

TEST_F(Store, PreloadQueueDecodesAtMostTwoAtATime) {
  ImageStore store(unlimited, {}, fake_.loader());
  std::vector<std::string> paths;
  for (int i = 0; i < 5; ++i) paths.push_back(picture("slow-" + std::to_string(i) + ".pic", 4, 4, i));
  {
    PreloadQueue queue(store);
    queue.preload_images({});
    queue.preload_images(paths);  // returns at once: every load is still held back
    // No load can leave the loader before the release, so this returns only if two are inside
    // together. With one at a time the test would hang here.
    fake_.wait_until_entered(2);
    fake_.release();
    // Finishing is counted inside the loader, before the store has taken the picture in. The queue
    // therefore goes out of scope before the store's pictures are counted.
    fake_.wait_until_finished(5);
  }
  EXPECT_EQ(fake_.most_at_once(), 2);
  EXPECT_EQ(store.stats().open_images, 5u);
  EXPECT_EQ(store.active_id(), std::nullopt) << "preloading never changes the active picture";
  auto opened = open_image(store, paths[3]);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->from_cache);
}

TEST_F(Store, AWaiterLoadsTheFileItselfAfterTheLoadItWaitedForFailed) {
  ImageStore store(unlimited, {}, fake_.loader());
  const fs::path path = root_ / "pictures" / "slow-late.pic";
  std::ofstream(path) << "garbage";
  std::optional<std::expected<ImageStore::Opened, EngineError>> results[2];
  std::thread first([&] { results[0] = store.open(path.string()); });
  fake_.wait_until_entered(1);
  std::thread second([&] { results[1] = store.open(path.string()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the second caller reaches the wait
  std::ofstream(path) << "4 4 7";  // whole by the time the waiter tries for itself
  fake_.release();
  first.join();
  second.join();
  EXPECT_FALSE(*results[0]);
  ASSERT_TRUE(*results[1]) << results[1]->error().text();
  // The waiter had to load the file itself, so this is a fresh picture. The two calls are the
  // failed load and this one.
  EXPECT_FALSE((*results[1])->from_cache);
  EXPECT_EQ(fake_.calls(), 2);
  EXPECT_EQ(store.stats().open_images, 1u);
}

TEST_F(Store, AnOpenServedFromTheStoreStillDecidesTheActivePicture) {
  ImageStore store(unlimited, {}, fake_.loader());
  const std::string a = picture("a.pic", 4, 4);
  const std::string slow = picture("slow-b.pic", 4, 4);
  const auto a_id = store.open(a)->image->doc_id;
  const auto c_id = store.open(picture("c.pic", 4, 4))->image->doc_id;
  ASSERT_EQ(store.active_id(), c_id);
  std::thread earlier([&] { ASSERT_TRUE(store.open(slow)); });
  // The first two entries were a and c, so the third is the slow one, now held with its place in
  // the order of opens already taken.
  fake_.wait_until_entered(3);
  auto again = store.open(a);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->from_cache);
  EXPECT_EQ(store.active_id(), a_id);
  fake_.release();
  earlier.join();
  EXPECT_EQ(store.active_id(), a_id) << "an open that began earlier and ended later does not take over";
}

TEST_F(Store, FetchingMakesADerivedPictureActiveButNeverAFile) {
  ImageStore store(unlimited, {}, fake_.loader());
  auto derived = store.insert_derived(noise(4, 4, 1), "d");
  ASSERT_TRUE(derived);
  auto file = store.open(picture("a.pic", 4, 4));
  ASSERT_TRUE(file);
  ASSERT_EQ(store.active_id(), file->image->doc_id);
  // Fetching is done for its side effect here: it moves the active mark from the file to the
  // derived picture.
  ASSERT_NE(store.get(derived->doc_id), nullptr);
  EXPECT_EQ(store.active_id(), derived->doc_id);
  ASSERT_NE(store.get(file->image->doc_id), nullptr);
  EXPECT_EQ(store.active_id(), derived->doc_id) << "only opening makes a file active";
}

TEST_F(Store, TimingsTellTheDecodeAndThePyramidFromTheWholeLoad) {
  ImageStore store(unlimited, {}, fake_.loader());
  auto opened = store.open(picture("lag.pic", 8, 8));
  ASSERT_TRUE(opened);
  const SummaryTimings& t = opened->image->timings;
  // The loader's own figure is kept, although the whole load took at least 100 ms.
  EXPECT_EQ(t.decode_ms, 1.5);
  EXPECT_GE(t.total_ms, double(kLag.count())) << "the total covers the loader's time";
  EXPECT_GE(t.pyramid_ms, 0);
  EXPECT_LT(t.pyramid_ms, double(kLag.count())) << "the pyramid of 8 x 8 pixels is not the slow part";
}

TEST_F(Store, ConcurrentReadsOfAnEvictedDerivedPictureDecodeItOnce) {
  // Room for a single 4 x 4 picture of 64 bytes, so storing the second evicts the first to its
  // spill file.
  ImageStore store(bytes_of(4, 4), {}, fake_.loader());
  auto first = store.insert_derived(noise(4, 4, 1), "first");
  ASSERT_TRUE(first && store.insert_derived(noise(4, 4, 2), "second"));
  ASSERT_EQ(store.stats().open_images, 1u);
  fake_.hold_spill_reads();
  SharedImage got[2];
  std::thread a([&] { got[0] = store.get(first->doc_id); });
  fake_.wait_until_entered(1);
  std::thread b([&] { got[1] = store.get(first->doc_id); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the second reader reaches the wait
  fake_.release();
  a.join();
  b.join();
  EXPECT_EQ(fake_.calls(), 1);
  ASSERT_NE(got[0], nullptr);
  // Both readers hold the very same object, so the one that waited was given the result of the
  // other's decode.
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(got[0]->doc_id, first->doc_id);
}

TEST_F(Store, ADerivedPictureClosedDuringItsReloadStaysClosed) {
  ImageStore store(bytes_of(4, 4), {}, fake_.loader());
  auto first = store.insert_derived(noise(4, 4, 1), "first");
  auto second = store.insert_derived(noise(4, 4, 2), "second");
  ASSERT_TRUE(first && second);
  fake_.hold_spill_reads();
  // Starts as a real object, so a null at the end can only have come from the reader's call.
  SharedImage got = std::make_shared<const OpenImage>();
  std::thread reader([&] { got = store.get(first->doc_id); });
  fake_.wait_until_entered(1);  // decoded, not yet registered
  store.close(first->doc_id);
  fake_.release();
  reader.join();
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(store.get(first->doc_id), nullptr);
  EXPECT_EQ(store.stats().open_images, 1u);
  // Only the second picture's 64 bytes are counted: the reload that came too late neither added
  // its own nor evicted anything.
  EXPECT_EQ(store.stats().resident_bytes, bytes_of(4, 4));
  EXPECT_EQ(store.active_id(), second->doc_id);
  EXPECT_FALSE(fs::exists(first->path));
}

TEST_F(Store, DerivedPicturesWithASideBeyondAMillionPixelsComeBackWhole) {
  // One pixel beyond a million on one side, so a reader that limits either side to a million would
  // refuse the file. Each picture is still only 4,000,004 bytes.
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1'000'001}, {1'000'001, 1}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    ImageStore store(1, {}, fake_.loader());  // every new picture evicts the one before
    const Raster pixels = noise(width, height, 3);
    auto tall = store.insert_derived(pixels, "long");
    ASSERT_TRUE(tall) << tall.error().text();
    ASSERT_TRUE(store.insert_derived(noise(2, 2, 1), "next"));
    ASSERT_EQ(store.stats().open_images, 1u);
    auto back = store.full_image(tall->doc_id);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(back->width, width);
    EXPECT_EQ(back->height, height);
    EXPECT_TRUE(back->rgba == pixels.rgba);
  }
}

TEST_F(Store, OpeningASpillFileByItsPathNeverTakesThePlaceOfItsDerivedPicture) {
  const std::uint64_t unit = bytes_of(4, 4);
  // The budget is 128 bytes. "d" takes 64, "big" needs all 128 and evicts it, and the opened
  // file's 64 then evict "big". That leaves room for "d" to come back beside the file, so both can
  // be compared.
  ImageStore store(2 * unit, {}, fake_.loader());
  auto derived = store.insert_derived(noise(4, 4, 1), "d");
  ASSERT_TRUE(derived && store.insert_derived(noise(4, 8, 2), "big"));  // two units: evicts d
  auto file = store.open(derived->path);  // the same bytes, now as a file; evicts "big"
  ASSERT_TRUE(file) << file.error().text();
  EXPECT_NE(file->image->doc_id, derived->doc_id);

  SharedImage back = store.get(derived->doc_id);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->doc_id, derived->doc_id);
  EXPECT_EQ(back->display_name, "d");
  SharedImage as_file = store.get(file->image->doc_id);
  ASSERT_NE(as_file, nullptr);
  EXPECT_EQ(as_file->doc_id, file->image->doc_id);
  // The name given at the insert belongs to the derived picture alone; the same file opened by its
  // path has none.
  EXPECT_EQ(as_file->display_name, std::nullopt);
  EXPECT_EQ(store.stats().open_images, 2u);
  EXPECT_EQ(store.stats().resident_bytes, 2 * unit);
}

TEST_F(Store, PreloadQueueIsIdleOnlyOnceEveryLoadHasEnded) {
  ImageStore store(unlimited, {}, fake_.loader());
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) paths.push_back(picture("slow-held-" + std::to_string(i) + ".pic", 4, 4, i));
  PreloadQueue queue(store);
  // A deadline of now asks for the present state without waiting.
  EXPECT_TRUE(queue.wait_until_idle(std::chrono::steady_clock::now())) << "nothing asked yet";
  queue.preload_images(paths);
  fake_.wait_until_entered(2);
  // Two loads are held and the third is still queued, so this has to run into its deadline and
  // report false.
  EXPECT_FALSE(queue.wait_until_idle(std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
  fake_.release();
  // The minute is only an upper limit; the loads are free to end now, so the wait should be far
  // shorter.
  EXPECT_TRUE(queue.wait_until_idle(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
  EXPECT_EQ(store.stats().open_images, 3u) << "the third, queued behind the held ones, ran too";
}

}  // namespace
}  // namespace lv_engine
