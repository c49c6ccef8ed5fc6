#pragma once
// What every operation shares: the context it is handed (a progress reporter and the caller's cancel
// flag), what it gives back, the pixel-limit rule, and the progress counter of work cut into bands.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lv_edit/error.hpp"
#include "lv_edit/raster.hpp"

namespace lv_edit {

// Called with a fraction from 0 to 1 and a stage text ("Rotate", "Adjust"). Workers of the data-parallel
// pool call it several at a time, so it must accept concurrent calls and return quickly.
using ProgressReporter = std::function<void(float fraction, std::string_view stage)>;

// Borrowed by an operation for the length of one call. Operations only read the flag.
struct EditContext {
  ProgressReporter report;
  const std::atomic<bool>& cancel;

  bool cancelled() const { return cancel.load(); }
};

struct EditOutput {
  RgbaRaster picture;
  std::vector<std::string> notes;  // sentences for the user about how the result was made
};

using EditResult = std::expected<EditOutput, EditError>;

// TooLarge {width, height, limit} when a result of width × height pixels would exceed the limit; a
// result of exactly the limit passes.
std::expected<void, EditError> check_pixel_limit(std::uint64_t width, std::uint64_t height,
                                                 std::uint64_t limit);

// Counts the finished units of one stretch of work, shared by its workers. It reports at most once per
// whole percent (never 0 %), and nothing once the edit is cancelled.
class BandProgress {
 public:
  // A total of 0 counts as 1.
  BandProgress(const EditContext& context, std::uint64_t total);
  BandProgress(const BandProgress&) = delete;
  BandProgress& operator=(const BandProgress&) = delete;

  // After `amount` units are finished: Cancelled when the flag is set, else the work may go on.
  std::expected<void, EditError> tick(std::uint64_t amount, std::string_view stage);

 private:
  const EditContext& context_;
  const std::uint64_t total_;
  std::atomic<std::uint64_t> done_{0};
  std::atomic<std::uint32_t> last_percent_{0};
};

// The result's picture, blank. Making it is the operation's first work (on a busy machine, a fresh buffer
// of a hundred megabytes can take longer than filling it), so its start is reported first: 0 under
// `stage`.
RgbaRaster blank_result(const EditContext& context, std::uint32_t width, std::uint32_t height,
                        std::string_view stage);

// Cuts `rows` into bands of `band_height` rows (the last may be shorter), runs `band(first, end)` for
// each on the data-parallel pool and ticks one BandProgress per band with `stage`. Once a tick answers
// Cancelled no further band starts; bands under way finish, and the whole answers Cancelled.
std::expected<void, EditError> run_bands(
    const EditContext& context, std::uint32_t rows, std::uint32_t band_height, std::string_view stage,
    const std::function<void(std::uint32_t first, std::uint32_t end)>& band);

}  // namespace lv_edit
