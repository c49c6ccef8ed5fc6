// GIF frames through giflib, composed on the logical screen by each frame's disposal method. A first
// pass reads the records without decoding a pixel, so that the screen, every frame's size and the
// frame count are checked, and a file cut short is refused, before any pixel memory exists.

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "animation_read.hpp"
#include "lv_media/animation.hpp"
#include "source_reader.hpp"

namespace lv_media {
namespace {

// The memory one GIF frame may take as RGBA, the limit that GIF decoders commonly apply.
constexpr std::uint64_t kGifFrameBytes = 50'000'000;
constexpr int kNoTransparency = -1;

EngineError gif_error(int code) {
  const char* text = GifErrorString(code);
  return EngineError::decode(std::string("gif: ") + (text != nullptr ? text : "unknown error"));
}

int read_from_source(GifFileType* gif, GifByteType* out, int length) {
  auto* reader = static_cast<SourceReader*>(gif->UserData);
  return int(reader->read({out, std::size_t(length)}));
}

struct GifCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

std::expected<GifHandle, EngineError> open_gif(SourceReader& reader) {
  reader.rewind();
  int error = 0;
  GifHandle gif(DGifOpen(&reader, read_from_source, &error));
  if (!gif) return std::unexpected(gif_error(error));
  return gif;
}

struct GifControl {
  int disposal = DISPOSAL_UNSPECIFIED;
  int transparent = kNoTransparency;
  int delay = 0;  // hundredths of a second
};

// Walks the records, handing each frame (its descriptor read) with the control block before it to
// `on_frame`, which must consume the frame's pixel data.
template <typename OnFrame>
std::expected<void, EngineError> walk(GifFileType* gif, OnFrame on_frame) {
  GifControl control;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return std::unexpected(gif_error(gif->Error));
    if (type == TERMINATE_RECORD_TYPE) return {};
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) return std::unexpected(gif_error(gif->Error));
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        GraphicsControlBlock gcb{};
        if (DGifExtensionToGCB(std::size_t(block[0]), block + 1, &gcb) == GIF_OK)
          control = {gcb.DisposalMode, gcb.TransparentColor, gcb.DelayTime};
      }
      while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return std::unexpected(gif_error(gif->Error));
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) != GIF_OK) return std::unexpected(gif_error(gif->Error));
    // giflib keeps a copy of every descriptor (and its colour table) read: of no use here, and a cost
    // that would grow with the frame count.
    GifFreeSavedImages(gif);
    gif->ImageCount = 0;
    if (auto done = on_frame(*gif, control); !done) return done;
    control = GifControl{};
  }
}

std::expected<void, EngineError> check_frame(const GifFileType& gif) {
  const GifImageDesc& frame = gif.Image;
  if (frame.ColorMap == nullptr && gif.SColorMap == nullptr)
    return std::unexpected(EngineError::decode("gif: no colour table"));
  if (frame.Width < 0 || frame.Height < 0) return std::unexpected(EngineError::decode("gif: invalid frame size"));
  if (std::uint64_t(frame.Width) * std::uint64_t(frame.Height) * 4 > kGifFrameBytes)
    return std::unexpected(EngineError::decode("gif: a frame needs more than 50000000 bytes"));
  return {};
}

// The first pass: every frame checked and its compressed data passed over undecoded.
std::expected<AnimationPlan, EngineError> plan_gif(GifFileType* gif) {
  AnimationPlan plan{std::uint32_t(gif->SWidth), std::uint32_t(gif->SHeight), 0, 0};
  if (std::uint64_t(plan.width) * plan.height * 4 > kGifFrameBytes)
    return std::unexpected(EngineError::decode("gif: the logical screen needs more than 50000000 bytes"));
  auto walked = walk(gif, [&](GifFileType& g, const GifControl&) -> std::expected<void, EngineError> {
    if (auto checked = check_frame(g); !checked) return checked;
    if (++plan.frames > kMaxAnimationFrames) return std::unexpected(too_many_frames());
    int code_size = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(&g, &code_size, &block) != GIF_OK) return std::unexpected(gif_error(g.Error));
    while (block != nullptr)
      if (DGifGetCodeNext(&g, &block) != GIF_OK) return std::unexpected(gif_error(g.Error));
    return {};
  });
  if (!walked) return std::unexpected(std::move(walked.error()));
  return plan;
}

int row_of_line(int line, int height, bool interlaced) {
  if (!interlaced) return line;
  static constexpr int kStart[] = {0, 4, 2, 1};
  static constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const int rows = kStart[pass] < height ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (line < rows) return kStart[pass] + line * kStep[pass];
    line -= rows;
  }
  return -1;
}

// The part of a frame that lies on the screen; a frame may reach past it, or lie wholly outside.
struct Clip {
  std::uint32_t left = 0, top = 0, width = 0, height = 0;
};

Clip clip_of(const GifImageDesc& frame, const Raster& canvas) {
  Clip clip;
  if (std::uint32_t(frame.Left) >= canvas.width || std::uint32_t(frame.Top) >= canvas.height) return clip;
  clip.left = std::uint32_t(frame.Left);
  clip.top = std::uint32_t(frame.Top);
  clip.width = std::min(std::uint32_t(frame.Width), canvas.width - clip.left);
  clip.height = std::min(std::uint32_t(frame.Height), canvas.height - clip.top);
  return clip;
}

std::vector<std::uint8_t> copy_area(const Raster& canvas, const Clip& clip) {
  std::vector<std::uint8_t> area(std::size_t(clip.width) * clip.height * 4);
  for (std::uint32_t y = 0; y < clip.height; ++y)
    std::memcpy(area.data() + std::size_t(y) * clip.width * 4,
                canvas.rgba.data() + (std::size_t(clip.top + y) * canvas.width + clip.left) * 4,
                std::size_t(clip.width) * 4);
  return area;
}

void put_area(Raster& canvas, const Clip& clip, const std::uint8_t* area) {
  for (std::uint32_t y = 0; y < clip.height; ++y) {
    std::uint8_t* row = canvas.rgba.data() + (std::size_t(clip.top + y) * canvas.width + clip.left) * 4;
    const std::size_t bytes = std::size_t(clip.width) * 4;
    if (area == nullptr)
      std::memset(row, 0, bytes);
    else
      std::memcpy(row, area + std::size_t(y) * bytes, bytes);
  }
}

// Decodes the frame's lines onto the canvas; the transparent index and indices past the colour table
// leave what is below.
std::expected<void, EngineError> draw_frame(GifFileType& gif, const GifControl& control, const Clip& clip,
                                            std::vector<GifPixelType>& line, Raster& canvas) {
  const GifImageDesc& frame = gif.Image;
  const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif.SColorMap;
  line.resize(std::size_t(frame.Width));
  for (int i = 0; i < frame.Height; ++i) {
    if (DGifGetLine(&gif, line.data(), frame.Width) != GIF_OK) return std::unexpected(gif_error(gif.Error));
    const int row = row_of_line(i, frame.Height, frame.Interlace);
    if (row < 0 || std::uint32_t(row) >= clip.height) continue;
    std::uint8_t* out = canvas.rgba.data() + (std::size_t(clip.top + std::uint32_t(row)) * canvas.width + clip.left) * 4;
    for (std::uint32_t x = 0; x < clip.width; ++x, out += 4) {
      const int index = line[x];
      if (index == control.transparent || index >= map->ColorCount) continue;
      const GifColorType& c = map->Colors[index];
      out[0] = c.Red, out[1] = c.Green, out[2] = c.Blue, out[3] = 255;
    }
  }
  return {};
}

}  // namespace

std::expected<void, EngineError> read_gif_frames(const std::filesystem::path& path, const PlanCheck& plan,
                                          const CanvasSink& sink) {
  auto reader = SourceReader::open(path);
  if (!reader) return std::unexpected(std::move(reader.error()));
  auto first = open_gif(*reader);
  if (!first) return std::unexpected(std::move(first.error()));
  auto planned = plan_gif(first->get());
  if (!planned) return std::unexpected(std::move(planned.error()));
  if (planned->frames < 2) return std::unexpected(not_an_animation());
  if (auto accepted = plan(*planned); !accepted) return accepted;
  first->reset();

  auto gif = open_gif(*reader);
  if (!gif) return std::unexpected(std::move(gif.error()));
  Raster canvas{planned->width, planned->height, {}};
  canvas.rgba.assign(std::size_t(canvas.pixel_count()) * 4, 0);
  std::vector<GifPixelType> line;
  return walk(gif->get(), [&](GifFileType& g, const GifControl& control) -> std::expected<void, EngineError> {
    if (auto checked = check_frame(g); !checked) return checked;
    const Clip clip = clip_of(g.Image, canvas);
    std::vector<std::uint8_t> before;
    if (control.disposal == DISPOSE_PREVIOUS) before = copy_area(canvas, clip);
    if (auto drawn = draw_frame(g, control, clip, line, canvas); !drawn) return drawn;
    if (auto taken = sink(canvas, FrameTiming{std::uint32_t(control.delay) * 10, 1, 0}); !taken) return taken;
    if (control.disposal == DISPOSE_BACKGROUND) put_area(canvas, clip, nullptr);
    if (control.disposal == DISPOSE_PREVIOUS) put_area(canvas, clip, before.data());
    return {};
  });
}

}  // namespace lv_media
