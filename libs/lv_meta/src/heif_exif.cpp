#include <libheif/heif.h>

#include <memory>

#include "exif_block.hpp"

namespace lv_meta {
namespace {

struct ContextFree {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};

}  // namespace

Block find_heif_exif(const lv_base::RegularFile& file) {
  std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context) return std::nullopt;
  // By the open descriptor, so the file read is the one that was checked to be a regular file.
  if (heif_context_read_from_file(context.get(), file.reopen_path().c_str(), nullptr).code != heif_error_Ok)
    return std::nullopt;
  heif_image_handle* primary = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok) return std::nullopt;
  std::unique_ptr<heif_image_handle, HandleRelease> handle(primary);
  heif_item_id id = 0;
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &id, 1) < 1) return std::nullopt;
  const std::size_t size = heif_image_handle_get_metadata_size(handle.get(), id);
  if (size < 4 || size > max_record_bytes) return std::nullopt;
  std::vector<std::uint8_t> item(size);
  if (heif_image_handle_get_metadata(handle.get(), id, item.data()).code != heif_error_Ok) return std::nullopt;
  // The item starts with the distance from its fifth byte to the structure.
  const std::uint64_t skip = 4 + (std::uint64_t{item[0]} << 24 | item[1] << 16 | item[2] << 8 | item[3]);
  if (skip >= item.size()) return std::nullopt;
  item.erase(item.begin(), item.begin() + static_cast<std::ptrdiff_t>(skip));
  if (item.size() >= 6 && item[0] == 'E' && item[1] == 'x' && item[2] == 'i' && item[3] == 'f' && item[4] == 0 &&
      item[5] == 0)
    item.erase(item.begin(), item.begin() + 6);
  return item;
}

}  // namespace lv_meta
