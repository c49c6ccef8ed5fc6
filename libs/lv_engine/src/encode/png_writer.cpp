// libpng reports failures by longjmp: the calls that can fail run in one function that sets the jump
// point and holds no C++ object with a destructor; the output buffer lives in the caller.

#include "encode/png_writer.hpp"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace lv_engine::encode {
namespace {

// Both callbacks reach this one object, on_error through the error pointer and on_write through
// the I/O pointer. The message is a fixed array so that on_error copies text without allocating
// just before it jumps.
struct WriteState {
  std::vector<std::uint8_t>* out;
  char message[200];
};

// Must not return, because libpng assumes that an error never comes back to it; the jump lands at
// the setjmp in write_all. At most 199 characters are copied, so the zero that write_png's
// initialiser left in the last byte still ends the text.
void on_error(png_structp png, png_const_charp message) {
  auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
  std::strncpy(state->message, message, sizeof state->message - 1);
  png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}
void on_write(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
  state->out->insert(state->out->end(), data, data + length);
}
// Every piece is already in the vector once on_write returns, so there is nothing to push out.
void on_flush(png_structp) {}

bool write_all(png_structp png, png_infop info, WriteState& state, const PngLayout& layout,
               const std::uint8_t* rows, std::size_t stride) {
  // The first pass gets 0 and goes on; after on_error the same call appears to return 1, and the
  // function ends with false.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &state, on_write, on_flush);
  // libpng refuses sides above a million pixels by default; the pixel limit bounds our pictures instead.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_IHDR(png, info, layout.width, layout.height, layout.bit_depth, layout.color_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!layout.palette_rgb.empty()) {
    // Room for 256 entries, the most an indexed PNG can have, so palette_rgb may hold at most 768
    // bytes.
    png_color entries[256];
    const std::size_t count = layout.palette_rgb.size() / 3;
    for (std::size_t i = 0; i < count; ++i)
      entries[i] = {layout.palette_rgb[i * 3], layout.palette_rgb[i * 3 + 1], layout.palette_rgb[i * 3 + 2]};
    png_set_PLTE(png, info, entries, int(count));
  }
  // One alpha per palette entry, counted from entry 0; entries past the end of the list are
  // opaque. This chunk has to follow the palette, and both must be set before png_write_info.
  if (!layout.transparency.empty())
    png_set_tRNS(png, info, layout.transparency.data(), int(layout.transparency.size()), nullptr);
  png_set_compression_level(png, layout.compression_level);
  // libpng leaves indexed and low-depth pictures unfiltered unless asked.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < layout.height; ++y) png_write_row(png, rows + y * stride);
  png_write_end(png, info);
  return true;
}

std::expected<void, std::string> write_with(WriteState& state, const PngLayout& layout,
                                            std::span<const std::uint8_t> rows, std::size_t stride) {
  // Checked before libpng is involved, since write_all gets a bare pointer and reads `stride`
  // bytes at every y * stride.
  if (rows.size() < stride * layout.height)
    return std::unexpected(std::string("rows shorter than the picture"));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return std::unexpected(std::string("out of memory"));
  }
  const bool written = write_all(png, info, state, layout, rows.data(), stride);
  // Runs after success and after a jump alike, which is why the two structs are owned here and not
  // in write_all.
  png_destroy_write_struct(&png, &info);
  if (!written) return std::unexpected(std::string(state.message));
  return {};
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> write_png(const PngLayout& layout,
                                                                std::span<const std::uint8_t> rows,
                                                                std::size_t stride) {
  std::vector<std::uint8_t> out;
  // The text stands until on_error replaces it. After a failure the bytes gathered so far are
  // dropped with `out`.
  WriteState state{&out, "unknown error"};
  auto written = write_with(state, layout, rows, stride);
  if (!written) return std::unexpected(std::move(written.error()));
  return out;
}

}  // namespace lv_engine::encode
