/*
 * Hands a TIFF structure to libexif and copies what it parsed into plain fields, so the result
 * outlives the library's data. The options are set first, then the bytes are loaded behind a
 * JPEG-style header, and only then are the byte order and the directories read. Each entry is
 * decoded in that byte order into the list that fits its type, while the other types keep just a
 * count and the display text.
 */
#include "exif_reader.hpp"

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <array>
#include <memory>
#include <vector>

namespace lv_meta {
namespace {

// Releases the reference that exif_data_new gave, which also frees the directories and entries, so
// nothing in a Field may point into them.
struct DataUnref {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};

Type type_of(ExifFormat format) {
  switch (format) {
    case EXIF_FORMAT_BYTE: return Type::byte;
    case EXIF_FORMAT_ASCII: return Type::ascii;
    case EXIF_FORMAT_SHORT: return Type::short_;
    case EXIF_FORMAT_LONG: return Type::long_;
    case EXIF_FORMAT_RATIONAL: return Type::rational;
    case EXIF_FORMAT_SBYTE: return Type::sbyte;
    case EXIF_FORMAT_UNDEFINED: return Type::undefined;
    case EXIF_FORMAT_SSHORT: return Type::sshort;
    case EXIF_FORMAT_SLONG: return Type::slong;
    case EXIF_FORMAT_SRATIONAL: return Type::srational;
    case EXIF_FORMAT_FLOAT: return Type::float_;
    case EXIF_FORMAT_DOUBLE: return Type::double_;
  }
  // The format comes from the file and may be none of the listed values.
  return Type::unknown;
}

Context context_of(ExifIfd ifd) {
  switch (ifd) {
    case EXIF_IFD_EXIF: return Context::exif;
    case EXIF_IFD_GPS: return Context::gps;
    case EXIF_IFD_INTEROPERABILITY: return Context::interop;
    // Both the picture's and the thumbnail's main directory end up here; Field::directory tells
    // them apart.
    default: return Context::tiff;
  }
}

Field field_of(ExifEntry* e, ExifIfd ifd, ExifByteOrder order) {
  Field field;
  field.directory = ifd == EXIF_IFD_1 ? 1 : 0;
  field.context = context_of(ifd);
  field.tag = static_cast<std::uint16_t>(e->tag);
  field.type = type_of(e->format);
  // A null name leaves the field nameless, and entry() then builds a label from the tag number.
  if (const char* name = exif_tag_get_name_in_ifd(e->tag, ifd)) field.name = name;
  // The size is 0 for a format libexif does not know, which the next line must rule out before
  // dividing. A SHORT entry that claims 4 values but holds 6 bytes gives min(4, 6 / 2) = 3.
  const std::size_t size = exif_format_get_size(e->format);
  // A value shorter than its count claims is read only as far as it goes.
  const std::size_t count = size == 0 || e->data == nullptr ? 0 : std::min<std::size_t>(e->components, e->size / size);
  field.count = count;
  const unsigned char* data = e->data;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* at = data + i * size;
    switch (field.type) {
      case Type::byte: field.integers.push_back(*at); break;
      case Type::short_: field.integers.push_back(exif_get_short(at, order)); break;
      case Type::long_: field.integers.push_back(exif_get_long(at, order)); break;
      case Type::rational: {
        const ExifRational r = exif_get_rational(at, order);
        field.rationals.push_back({r.numerator, r.denominator});
        break;
      }
      case Type::srational: {
        const ExifSRational r = exif_get_srational(at, order);
        field.srationals.push_back({r.numerator, r.denominator});
        break;
      }
      // Signed integers, floats and UNDEFINED bytes are not decoded; facts that need a number
      // treat them as absent.
      default: break;
    }
  }
  // The data can be null here, but then the count is 0 and no byte is read.
  if (field.type == Type::ascii) field.strings = split_ascii(data, count);
  // Long enough that any text over the entry list's cap is still over it when cut here.
  std::array<char, 2048> text{};
  if (field.type != Type::unknown && exif_entry_get_value(e, text.data(), text.size()) != nullptr)
    field.display = text.data();
  return field;
}

}  // namespace

Record parse_exif(std::span<const std::uint8_t> tiff) {
  std::unique_ptr<ExifData, DataUnref> data(exif_data_new());
  if (!data) return {};
  // Keep unknown tags for the entry list, and change nothing: no added mandatory fields, no fixes.
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
  // libexif turns this option on for new data and applies its corrections at the end of a load, so
  // it has to be cleared before loading.
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_set_option(data.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
  // The reader looks for the header that JPEG puts before the structure.
  std::vector<std::uint8_t> framed{'E', 'x', 'i', 'f', 0, 0};
  framed.insert(framed.end(), tiff.begin(), tiff.end());
  exif_data_load_data(data.get(), framed.data(), static_cast<unsigned int>(framed.size()));

  // Valid only after the load, which sets it from the "II" or "MM" mark. The entries keep their
  // bytes in the file's order, so each number needs it.
  const ExifByteOrder order = exif_data_get_byte_order(data.get());
  Record record;
  // This order becomes the order of the record and so of the entry list.
  constexpr ExifIfd order_of_directories[] = {EXIF_IFD_0, EXIF_IFD_EXIF, EXIF_IFD_GPS, EXIF_IFD_INTEROPERABILITY,
                                              EXIF_IFD_1};
  for (ExifIfd ifd : order_of_directories) {
    ExifContent* content = data->ifd[ifd];
    if (content == nullptr) continue;
    for (unsigned int i = 0; i < content->count; ++i) record.push_back(field_of(content->entries[i], ifd, order));
  }
  return record;
}

}  // namespace lv_meta
