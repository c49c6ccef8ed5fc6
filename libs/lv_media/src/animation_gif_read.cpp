// GIF frames through giflib, composed on the logical screen by each frame's disposal method. A first
// pass reads the records without decoding a pixel, so that the screen, every frame's size and the
// frame count are checked, and a file cut short is refused, before any pixel memory exists; it notes
// where each frame's records lie. Each frame's compressed data stands alone, so frames are then
// decompressed several at a time, each as a GIF of its own, and composed one after another in order.

#include <gif_lib.h>

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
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

// Walks the records, handing each frame (its descriptor read) with the control block before it and
// the file offset of its descriptor to `on_frame`, which must consume the frame's pixel data.
template <typename OnFrame>
std::expected<void, EngineError> walk(GifFileType* gif, OnFrame on_frame) {
  const auto* reader = static_cast<const SourceReader*>(gif->UserData);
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
    const std::uint64_t descriptor_at = reader->position() - 1;  // the separator just read
    if (DGifGetImageDesc(gif) != GIF_OK) return std::unexpected(gif_error(gif->Error));
    // giflib keeps a copy of every descriptor (and its colour table) read: of no use here, and a cost
    // that would grow with the frame count.
    GifFreeSavedImages(gif);
    gif->ImageCount = 0;
    if (auto done = on_frame(*gif, control, descriptor_at); !done) return done;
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

// Where a frame's descriptor, colour table and compressed data lie in the file, and how it is shown.
struct FrameSpan {
  GifControl control;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t area = 0;  // its pixels, as the frame declares them
};

struct GifLayout {
  AnimationPlan plan;
  std::uint64_t header_end = 0;  // the signature, the screen and its colour table
  std::vector<FrameSpan> frames;
};

// The first pass: every frame checked and its compressed data passed over undecoded.
std::expected<GifLayout, EngineError> plan_gif(GifFileType* gif) {
  const auto* reader = static_cast<const SourceReader*>(gif->UserData);
  GifLayout layout{{std::uint32_t(gif->SWidth), std::uint32_t(gif->SHeight), 0, 0}, reader->position(), {}};
  if (std::uint64_t(layout.plan.width) * layout.plan.height * 4 > kGifFrameBytes)
    return std::unexpected(EngineError::decode("gif: the logical screen needs more than 50000000 bytes"));
  auto walked = walk(gif, [&](GifFileType& g, const GifControl& control,
                              std::uint64_t at) -> std::expected<void, EngineError> {
    if (auto checked = check_frame(g); !checked) return checked;
    if (layout.frames.size() == kMaxAnimationFrames) return std::unexpected(too_many_frames());
    int code_size = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(&g, &code_size, &block) != GIF_OK) return std::unexpected(gif_error(g.Error));
    while (block != nullptr)
      if (DGifGetCodeNext(&g, &block) != GIF_OK) return std::unexpected(gif_error(g.Error));
    layout.frames.push_back({control, at, reader->position(), std::uint64_t(g.Image.Width) * std::uint64_t(g.Image.Height)});
    return {};
  });
  if (!walked) return std::unexpected(std::move(walked.error()));
  layout.plan.frames = layout.frames.size();
  return layout;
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

// One frame decompressed: the part of its indices that lies on the screen, row by row, and the
// colours they name.
struct FrameIndices {
  Clip clip;
  std::vector<GifColorType> colors;
  // clip.width x clip.height, every one written by the frame's lines (so not cleared first)
  std::unique_ptr<GifPixelType[]> indices;
};

struct MemorySource {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

int read_from_memory(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<MemorySource*>(gif->UserData);
  const std::size_t n = std::min(std::size_t(length), source->bytes.size() - source->at);
  std::memcpy(out, source->bytes.data() + source->at, n);
  source->at += n;
  return int(n);
}

// `gif` is the file's header followed by one frame's records and the trailer.
std::expected<FrameIndices, EngineError> decompress(std::span<const std::uint8_t> gif_bytes, const Raster& canvas) {
  MemorySource source{gif_bytes};
  int error = 0;
  GifHandle gif(DGifOpen(&source, read_from_memory, &error));
  if (!gif) return std::unexpected(gif_error(error));
  GifRecordType type = UNDEFINED_RECORD_TYPE;
  if (DGifGetRecordType(gif.get(), &type) != GIF_OK || type != IMAGE_DESC_RECORD_TYPE ||
      DGifGetImageDesc(gif.get()) != GIF_OK)
    return std::unexpected(gif_error(gif->Error));
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (map == nullptr) return std::unexpected(EngineError::decode("gif: no colour table"));
  FrameIndices out{clip_of(frame, canvas), std::vector<GifColorType>(map->Colors, map->Colors + map->ColorCount), {}};
  out.indices.reset(new GifPixelType[std::size_t(out.clip.width) * out.clip.height]);
  std::vector<GifPixelType> line(std::size_t(frame.Width));
  for (int i = 0; i < frame.Height; ++i) {
    if (DGifGetLine(gif.get(), line.data(), frame.Width) != GIF_OK) return std::unexpected(gif_error(gif->Error));
    const int row = row_of_line(i, frame.Height, frame.Interlace);
    if (row >= 0 && std::uint32_t(row) < out.clip.height)
      std::memcpy(&out.indices[std::size_t(row) * out.clip.width], line.data(), out.clip.width);
  }
  return out;
}

// The transparent index and indices past the colour table leave what is below.
void draw(const FrameIndices& frame, int transparent, Raster& canvas) {
  const Clip& clip = frame.clip;
  const int count = int(frame.colors.size());
  tbb::parallel_for(std::uint32_t{0}, clip.height, [&](std::uint32_t y) {
    const GifPixelType* in = &frame.indices[std::size_t(y) * clip.width];
    std::uint8_t* out = canvas.rgba.data() + (std::size_t(clip.top + y) * canvas.width + clip.left) * 4;
    for (std::uint32_t x = 0; x < clip.width; ++x, out += 4) {
      const int index = in[x];
      if (index == transparent || index >= count) continue;
      const GifColorType& c = frame.colors[std::size_t(index)];
      out[0] = c.Red, out[1] = c.Green, out[2] = c.Blue, out[3] = 255;
    }
  });
}

// Frames decompressed together hold at most this many indices (besides the one that exceeds it).
constexpr std::uint64_t kIndicesInFlight = std::uint64_t{16} << 20;
constexpr std::size_t kFramesInFlight = 64;

}  // namespace

std::expected<void, EngineError> read_gif_frames(const std::filesystem::path& path, const PlanCheck& plan,
                                                 const CanvasSink& sink) {
  auto reader = SourceReader::open(path);
  if (!reader) return std::unexpected(std::move(reader.error()));
  auto first = open_gif(*reader);
  if (!first) return std::unexpected(std::move(first.error()));
  auto layout = plan_gif(first->get());
  if (!layout) return std::unexpected(std::move(layout.error()));
  first->reset();
  if (layout->frames.size() < 2) return std::unexpected(not_an_animation());
  if (auto accepted = plan(layout->plan); !accepted) return accepted;
  auto header = reader->read_range(0, layout->header_end);
  if (!header) return std::unexpected(std::move(header.error()));

  Raster canvas{layout->plan.width, layout->plan.height, {}};
  canvas.rgba.assign(std::size_t(canvas.pixel_count()) * 4, 0);
  const std::vector<FrameSpan>& spans = layout->frames;
  for (std::size_t begin = 0; begin < spans.size();) {
    std::size_t end = begin;
    for (std::uint64_t held = 0; end < spans.size() && end - begin < kFramesInFlight && held < kIndicesInFlight; ++end)
      held += spans[end].area;
    std::vector<std::vector<std::uint8_t>> files(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
      auto records = reader->read_range(spans[i].start, spans[i].end - spans[i].start);
      if (!records) return std::unexpected(std::move(records.error()));
      std::vector<std::uint8_t>& file = files[i - begin];
      file.reserve(header->size() + records->size() + 1);
      file.insert(file.end(), header->begin(), header->end());
      file.insert(file.end(), records->begin(), records->end());
      file.push_back(';');
    }
    std::vector<std::optional<std::expected<FrameIndices, EngineError>>> decoded(end - begin);
    tbb::parallel_for(std::size_t{0}, end - begin, [&](std::size_t i) { decoded[i] = decompress(files[i], canvas); });
    files.clear();
    for (std::size_t i = begin; i < end; ++i) {
      auto& frame = *decoded[i - begin];
      if (!frame) return std::unexpected(std::move(frame.error()));
      const GifControl& control = spans[i].control;
      std::vector<std::uint8_t> before;
      if (control.disposal == DISPOSE_PREVIOUS) before = copy_area(canvas, frame->clip);
      draw(*frame, control.transparent, canvas);
      if (auto taken = sink(canvas, FrameTiming{std::uint32_t(control.delay) * 10, 1, 0}); !taken) return taken;
      if (control.disposal == DISPOSE_BACKGROUND) put_area(canvas, frame->clip, nullptr);
      if (control.disposal == DISPOSE_PREVIOUS) put_area(canvas, frame->clip, before.data());
      decoded[i - begin].reset();
    }
    begin = end;
  }
  return {};
}

}  // namespace lv_media
