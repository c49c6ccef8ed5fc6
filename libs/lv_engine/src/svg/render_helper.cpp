/*
 * Renders an SVG by running a separate helper program and turning its outcome into a raster or an
 * EngineError. render_in_helper hands over the text and the limits, waits for the child to end and
 * maps each kind of ending to an error. Only an exit with code 0 leads to read_reply, which checks
 * the header against the number of bytes received before it accepts the answer.
 */
#include "svg/render_helper.hpp"

#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "lv_base/child_process.hpp"
#include "lv_engine/svg.hpp"

namespace lv_engine::svg {
namespace {

// No raster of the size rules is larger; refusal texts are far shorter.
constexpr std::uint64_t kMaxRasterPixels = std::uint64_t{kMaxLongSide} * kMaxLongSide;
constexpr std::size_t kMaxRefusalText = 1 << 16;

// Beside the running program when installed; the test programs of the build tree find it where the
// build put it.
const std::filesystem::path& helper_program() {
  // Looked up once per process; later calls return the same path.
  static const std::filesystem::path found = [] {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    std::filesystem::path beside = self.parent_path() / "lv-svg-render";
    if (!error && ::access(beside.c_str(), X_OK) == 0) return beside;
    return std::filesystem::path(LV_SVG_RENDER_BUILT);
  }();
  return found;
}

std::unexpected<EngineError> decode_error(std::string text) {
  return std::unexpected(EngineError::decode(std::move(text)));
}

std::unexpected<EngineError> failed(std::string_view why) {
  return decode_error(fmt::format("svg: the renderer failed ({})", why));
}

std::expected<Raster, EngineError> read_reply(std::vector<std::uint8_t> output, std::uint64_t max_pixels) {
  helper::Reply reply{};
  if (output.size() < sizeof reply) return failed("no answer");
  // Copied out rather than cast, since the byte buffer is not a Reply object.
  std::memcpy(&reply, output.data(), sizeof reply);
  const std::size_t body = output.size() - sizeof reply;
  switch (reply.status) {
    case helper::Status::drawn: {
      const std::uint64_t pixels = std::uint64_t{reply.width} * reply.height;
      // The body must be exactly four bytes a pixel: a 2 x 3 raster needs 24.
      if (pixels == 0 || pixels > max_pixels || body != pixels * 4) break;
      // Removing the header moves the pixels to the front, so the same buffer can become the
      // raster.
      output.erase(output.begin(), output.begin() + sizeof reply);
      return Raster{reply.width, reply.height, std::move(output)};
    }
    case helper::Status::too_large:
      // The limit is checked again here; if the reported size turns out to be within it, the
      // answer contradicts itself and counts as malformed.
      if (auto error = check_pixel_limit(reply.width, reply.height, max_pixels))
        return std::unexpected(std::move(*error));
      break;
    case helper::Status::refused:
      if (body == reply.text_bytes)
        return decode_error(std::string(output.begin() + sizeof reply, output.end()));
      break;
  }
  return failed("malformed answer");
}

}  // namespace

std::expected<Raster, EngineError> render_in_helper(std::string_view text, std::uint64_t max_pixels,
                                                    const helper::Limits& limits) {
  // Taking the smaller pixel count before multiplying keeps a huge max_pixels from overflowing.
  // The output cap below still leaves room for a refusal text when the raster limit is tiny: 100
  // pixels need 400 bytes, but 65536 are allowed.
  const std::uint64_t largest = std::min(max_pixels, kMaxRasterPixels) * 4;
  auto outcome = lv_base::run_child({
      .program = helper_program(),
      .arguments = {std::to_string(max_pixels), std::to_string(limits.address_space_bytes),
                    std::to_string(limits.cpu_seconds)},
      .input = {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
      .max_output = sizeof(helper::Reply) + std::max<std::size_t>(largest, kMaxRefusalText),
      .time_limit = limits.wall_time,
  });
  if (!outcome) return std::unexpected(EngineError::io(std::move(outcome.error())));
  using End = lv_base::ChildOutcome::End;
  const auto too_slow = [] { return decode_error("svg: the drawing takes longer to draw than allowed"); };
  switch (outcome->end) {
    case End::out_of_time: return too_slow();
    case End::too_much_output: return failed("answer too long");
    case End::signalled:
      // SIGXCPU at the processor-time limit, SIGKILL a second later should it be ignored.
      if (outcome->status == SIGXCPU || outcome->status == SIGKILL) return too_slow();
      return failed(fmt::format("signal {}", outcome->status));
    case End::exited:
      // Tested before the general check for nonzero codes, which would report it as a renderer
      // failure.
      if (outcome->status == helper::kExitOutOfMemory)
        return decode_error("svg: the drawing needs more memory than allowed");
      // A refusal also has to come with exit code 0, or its text is never read.
      if (outcome->status != 0) return failed(fmt::format("exit code {}", outcome->status));
      return read_reply(std::move(outcome->output), max_pixels);
    case End::cancelled: break;  // never asked for: the renderer is given no cancel flag
  }
  return failed("unknown end");
}

}  // namespace lv_engine::svg
