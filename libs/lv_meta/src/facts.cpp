/*
 * Turns the raw fields of a record into interpreted facts and into one display line per field.
 * from_exif looks up each fact by context and tag, passes the field through a small converter that
 * checks its type, and leaves the fact empty when the converter gives none. Because the converters
 * accept a null field, a lookup can be fed to them directly. The entry list is built separately
 * from the whole record, so a field whose fact was rejected still appears there.
 */
#include "facts.hpp"

#include <fmt/format.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "lv_base/utf8.hpp"

namespace lv_meta {
namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// NUL is tested by itself because it does not count as white space in Unicode.
bool is_trimmed(char32_t c) { return c == 0 || lv_base::utf8::is_white_space(c); }

std::size_t code_points(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += lv_base::utf8::next(text, i).second) ++count;
  return count;
}

// Takes the first value when the field holds several. The signed types are refused, since the
// reader does not fill their integers.
std::optional<std::uint32_t> integer_value(const Field* field) {
  if (field == nullptr || field->integers.empty()) return std::nullopt;
  if (field->type != Type::byte && field->type != Type::short_ && field->type != Type::long_) return std::nullopt;
  return field->integers.front();
}

// A zero denominator gives none, while a zero numerator is a valid 0. The quotient stays in double
// so that coordinates keep their precision; rational_value narrows it for the float facts.
std::optional<double> rational_quotient(const Field* field) {
  if (field == nullptr || field->type != Type::rational || field->rationals.empty()) return std::nullopt;
  const Rational& first = field->rationals.front();
  if (first.den == 0) return std::nullopt;
  return double(first.num) / double(first.den);
}

std::optional<float> rational_value(const Field* field) {
  auto quotient = rational_quotient(field);
  if (!quotient) return std::nullopt;
  return static_cast<float>(*quotient);
}

std::optional<float> signed_rational_value(const Field* field) {
  if (field == nullptr || field->type != Type::srational || field->srationals.empty()) return std::nullopt;
  const SignedRational& first = field->srationals.front();
  if (first.den == 0) return std::nullopt;
  return static_cast<float>(double(first.num) / double(first.den));
}

std::optional<std::string> text_of(const Field* field) {
  return field == nullptr ? std::nullopt : ascii_value(*field);
}

// The primary picture's field of that context and tag.
const Field* find(const Record& record, Context context, std::uint16_t tag) {
  // Thumbnail fields are skipped, or their resolution and orientation could pass for the
  // picture's. With duplicates, the first in the record wins.
  for (const Field& field : record)
    if (field.directory == 0 && field.context == context && field.tag == tag) return &field;
  return nullptr;
}

// Adds up degrees, minutes and seconds and applies the hemisphere. For 48/1, 51/1, 30/1 this is 48
// + 51/60 + 30/3600 = 48.8583, made negative when the reference text starts with `negative` in
// either case. Without a reference the value stays positive.
std::optional<double> coordinate(const Record& record, std::uint16_t value_tag, std::uint16_t ref_tag,
                                 char negative, double limit) {
  const Field* value = find(record, Context::gps, value_tag);
  auto degrees = rational_quotient(value);
  if (!degrees) return std::nullopt;
  // Minutes or seconds with a zero denominator count as 0, whereas unusable degrees have already
  // ended the call. The index is not checked here, so callers test the size first.
  const auto part = [&](std::size_t i) {
    const Rational& r = value->rationals[i];
    return r.den == 0 ? 0.0 : double(r.num) / double(r.den);
  };
  double result = *degrees;
  if (value->rationals.size() > 1) result += part(1) / 60;
  if (value->rationals.size() > 2) result += part(2) / 3600;
  auto ref = text_of(find(record, Context::gps, ref_tag));
  if (ref && !ref->empty() && ascii_upper(ref->front()) == negative) result = -result;
  // The limit itself is allowed, so exactly 90 or 180 passes.
  if (!std::isfinite(result) || std::abs(result) > limit) return std::nullopt;
  return result;
}

bool is_offset(std::string_view text) {
  const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  // The length test has to come first, because the tests after it index up to position 5.
  return text.size() == 6 && (text[0] == '+' || text[0] == '-') && digit(1) && digit(2) && text[3] == ':' &&
         digit(4) && digit(5);
}

std::size_t type_size(Type type) {
  switch (type) {
    case Type::byte: case Type::sbyte: case Type::undefined: case Type::ascii: return 1;
    case Type::short_: case Type::sshort: return 2;
    case Type::long_: case Type::slong: case Type::float_: return 4;
    case Type::rational: case Type::srational: case Type::double_: return 8;
    case Type::unknown: return 0;
  }
  return 0;
}

// The size shown in place of an overlong text. ASCII is counted from its pieces plus one NUL each:
// "ab" and "c" give 3 + 2 = 5.
std::size_t raw_size(const Field& field) {
  if (field.type != Type::ascii) return field.count * type_size(field.type);
  return std::accumulate(field.strings.begin(), field.strings.end(), std::size_t{0},
                         [](std::size_t sum, const std::string& s) { return sum + s.size() + 1; });
}

std::string bytes_text(std::size_t size) { return fmt::format("({} bytes)", size); }

std::string_view group_of(const Field& field) {
  switch (field.context) {
    case Context::exif: return "Photo";
    case Context::gps: return "GPS";
    case Context::interop: return "Interop";
    case Context::tiff: return field.directory == 1 ? "Thumbnail" : "Image";
  }
  return "Image";
}

// Used only to label tags without a name; these words differ from the group names above.
std::string_view context_name(Context context) {
  switch (context) {
    case Context::tiff: return "Tiff";
    case Context::exif: return "Exif";
    case Context::gps: return "Gps";
    case Context::interop: return "Interop";
  }
  return "Tiff";
}

}  // namespace

// Decoding comes first so that the scan sees well-formed UTF-8. The scan notes the first and the
// last character worth keeping, so white space between them survives: " Canon " gives begin 1 and
// end 6.
std::string clean_text(std::string_view bytes) {
  const std::string text = lv_base::utf8::lossy(bytes);
  // These start crossed over, so text with nothing to keep leaves begin >= end and comes out
  // empty.
  std::size_t begin = text.size(), end = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto [c, length] = lv_base::utf8::next(text, i);
    if (!is_trimmed(c)) {
      begin = std::min(begin, i);
      end = i + length;
    }
    i += length;
  }
  return begin >= end ? std::string() : text.substr(begin, end - begin);
}

std::optional<std::string> ascii_value(const Field& field) {
  if (field.type != Type::ascii) return std::nullopt;
  std::string joined;
  for (const std::string& piece : field.strings) {
    std::string cleaned = clean_text(piece);
    // Blank pieces are skipped so that they leave no stray separator: "A", " ", "B" becomes "A,
    // B".
    if (cleaned.empty()) continue;
    if (!joined.empty()) joined += ", ";
    joined += cleaned;
  }
  if (joined.empty()) return std::nullopt;
  return joined;
}

std::optional<std::string> exposure_text(const Field& field) {
  if (field.type != Type::rational || field.rationals.empty()) return std::nullopt;
  const Rational& first = field.rationals.front();
  // A zero numerator is refused too, as the reciprocal below would divide by zero.
  if (first.num == 0 || first.den == 0) return std::nullopt;
  const double seconds = double(first.num) / double(first.den);
  // 1/250 and 10/2500 both give 0.004 and so "1/250 s"; 3/10 gives 3.33, rounded to "1/3 s".
  if (seconds < 1) return fmt::format("1/{} s", static_cast<std::uint64_t>(std::round(1 / seconds)));
  // The text has a decimal point at this stage, so stripping zeros stops there: 30 goes from
  // "30.0" to "30." to "30", and 2.5 stays as it is.
  std::string text = fmt::format("{:.1f}", seconds);
  while (text.ends_with('0')) text.pop_back();
  while (text.ends_with('.')) text.pop_back();
  return fmt::format("{} s", text);
}

// The value is a set of bits: 0x01 fired, 0x18 the mode, 0x20 no flash function, 0x40 red-eye
// reduction. For example, 0x59 has bit 0 set, mode 3 and 0x40, giving "Fired, auto, red-eye
// reduction".
std::optional<std::string> flash_text(const Field& field) {
  auto value = integer_value(&field);
  if (!value) return std::nullopt;
  const std::uint32_t v = *value;
  // Tested first because it overrides whatever the other bits say.
  if (v & 0x20) return "No flash function";
  std::string text = (v & 1) ? "Fired" : "Did not fire";
  constexpr std::string_view modes[] = {"", ", compulsory", ", suppressed", ", auto"};
  text += modes[(v >> 3) & 3];
  // Both bits are required, so red-eye reduction is not mentioned for a flash that did not fire.
  if ((v & 0x41) == 0x41) text += ", red-eye reduction";
  return text;
}

std::optional<std::string> parse_exif_date(std::string_view s) {
  // All the fixed positions below lie within these 19 characters; anything after them, such as
  // fractions of a second, is ignored.
  if (s.size() < 19) return std::nullopt;
  const auto digits = [&](std::size_t at, std::size_t count) {
    for (std::size_t i = at; i < at + count; ++i)
      if (s[i] < '0' || s[i] > '9') return false;
    return true;
  };
  const auto number = [&](std::size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); };
  if (!digits(0, 4) || !digits(5, 2) || !digits(8, 2) || !digits(11, 2) || !digits(14, 2) || !digits(17, 2))
    return std::nullopt;
  if ((s[4] != ':' && s[4] != '-') || (s[7] != ':' && s[7] != '-') || (s[10] != 'T' && s[10] != ' ') ||
      s[13] != ':' || s[16] != ':')
    return std::nullopt;
  // The digits are known to be valid by now, which number() relies on. An unset date of all zeros
  // fails here on month 0, and second 60 is let through for leap seconds.
  const int month = number(5), day = number(8);
  if (month < 1 || month > 12 || day < 1 || day > 31 || number(11) > 23 || number(14) > 59 || number(17) > 60)
    return std::nullopt;
  return fmt::format("{}-{}-{}T{}:{}:{}", s.substr(0, 4), s.substr(5, 2), s.substr(8, 2), s.substr(11, 2),
                     s.substr(14, 2), s.substr(17, 2));
}

std::optional<std::string> date_taken(const Record& record) {
  struct Source {
    Context context;
    std::uint16_t date, offset;
  };
  // Each date is paired with its own offset tag. The offsets are looked up in the exif context
  // even for the last date, which is in the tiff context.
  constexpr Source sources[] = {
      {Context::exif, 0x9003, 0x9011}, {Context::exif, 0x9004, 0x9012}, {Context::tiff, 0x0132, 0x9010}};
  for (const Source& source : sources) {
    auto text = text_of(find(record, source.context, source.date));
    if (!text) continue;
    auto date = parse_exif_date(*text);
    // Only a date without text moves on to the next source; one with unreadable text ends the
    // search, so a later and different date does not stand in for it.
    if (!date) return std::nullopt;
    auto offset = text_of(find(record, Context::exif, source.offset));
    // "2021:06:01 14:03:59" with "+02:00" becomes "2021-06-01T14:03:59+02:00"; an offset of
    // another form is dropped and the date kept.
    if (offset && is_offset(*offset)) *date += *offset;
    return date;
  }
  return std::nullopt;
}

std::optional<Gps> gps(const Record& record) {
  auto latitude = coordinate(record, 0x0002, 0x0001, 'S', 90);
  auto longitude = coordinate(record, 0x0004, 0x0003, 'W', 180);
  // Half a position is of no use, so both parts are needed, while the altitude may be absent.
  if (!latitude || !longitude) return std::nullopt;
  Gps out{*latitude, *longitude, rational_quotient(find(record, Context::gps, 0x0006))};
  // Reference 1 means below sea level, so 12 becomes -12. A missing reference compares unequal to
  // 1 and leaves the altitude positive.
  if (out.altitude_m && integer_value(find(record, Context::gps, 0x0005)) == 1u) *out.altitude_m = -*out.altitude_m;
  return out;
}

std::optional<std::pair<float, float>> dpi(const Record& record) {
  auto x = rational_quotient(find(record, Context::tiff, 0x011A));
  auto y = rational_quotient(find(record, Context::tiff, 0x011B));
  if (!x || !y) return std::nullopt;
  // Without a unit field the values are taken as per inch.
  double factor = 1;
  if (auto unit = integer_value(find(record, Context::tiff, 0x0128))) {
    // Unit 3 is per centimetre: 100 becomes 254 per inch.
    if (*unit == 3) factor = 2.54;
    else if (*unit != 2) return std::nullopt;
  }
  const float horizontal = static_cast<float>(*x * factor);
  const float vertical = static_cast<float>(*y * factor);
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!(horizontal > 0) || !(vertical > 0) || !std::isfinite(horizontal) || !std::isfinite(vertical))
    return std::nullopt;
  return std::pair{horizontal, vertical};
}

Entry entry(const Field& field) {
  Entry out{std::string(group_of(field)),
            field.name ? *field.name : fmt::format("Tag({}, {})", context_name(field.context), field.tag), {}};
  // These two tags hold raw bytes, so their size is shown instead of the reader's text.
  const bool sized_blob = field.type == Type::undefined && field.context == Context::exif &&
                          (field.tag == 0x9286 || field.tag == 0x927C);
  if (field.type == Type::unknown) {
    out.value = bytes_text(0);
  } else if (sized_blob) {
    out.value = bytes_text(field.count);
  } else {
    std::string text;
    if (field.type == Type::ascii) {
      // Empty pieces are kept here, unlike in ascii_value: "A", "", "B" shows as "A, , B".
      for (std::size_t i = 0; i < field.strings.size(); ++i) {
        if (i > 0) text += ", ";
        text += clean_text(field.strings[i]);
      }
    } else {
      text = field.display;
    }
    text = std::string(lv_base::utf8::trim_white_space(lv_base::utf8::lossy(text)));
    // The limit counts characters, not bytes, so accented text is not cut off sooner. A single
    // 300-letter ASCII string shows as "(301 bytes)".
    out.value = code_points(text) > 256 ? bytes_text(raw_size(field)) : std::move(text);
  }
  return out;
}

Metadata from_exif(const Record& record) {
  Metadata m;
  const auto field = [&](Context context, std::uint16_t tag) { return find(record, context, tag); };
  const auto text = [&](Context context, std::uint16_t tag) { return text_of(field(context, tag)); };
  m.camera_make = text(Context::tiff, 0x010F);
  m.camera_model = text(Context::tiff, 0x0110);
  m.lens = text(Context::exif, 0xA434);
  if (const Field* exposure = field(Context::exif, 0x829A)) m.exposure_time = exposure_text(*exposure);
  m.f_number = rational_value(field(Context::exif, 0x829D));
  const Field* sensitivity = field(Context::exif, 0x8827);
  // The second tag is consulted only when the first is missing; a first tag that is present but
  // unusable leaves the ISO absent.
  m.iso = integer_value(sensitivity != nullptr ? sensitivity : field(Context::exif, 0x8833));
  m.focal_length_mm = rational_value(field(Context::exif, 0x920A));
  m.focal_length_35mm = integer_value(field(Context::exif, 0xA405));
  // Zero stands for an unknown focal length, so it is dropped.
  if (m.focal_length_35mm == 0u) m.focal_length_35mm.reset();
  m.exposure_bias_ev = signed_rational_value(field(Context::exif, 0x9204));
  if (const Field* flash = field(Context::exif, 0x9209)) m.flash = flash_text(*flash);
  const auto balance = integer_value(field(Context::exif, 0xA403));
  // Any other value leaves the white balance absent.
  if (balance == 0u) m.white_balance = "Auto";
  if (balance == 1u) m.white_balance = "Manual";
  m.date_taken = date_taken(record);
  const auto orientation = integer_value(field(Context::tiff, 0x0112));
  // Only 1 to 8 are defined orientations, and the check also makes the narrowing lossless.
  if (orientation && *orientation >= 1 && *orientation <= 8) m.orientation = static_cast<std::uint16_t>(*orientation);
  m.gps = gps(record);
  m.software = text(Context::tiff, 0x0131);
  m.artist = text(Context::tiff, 0x013B);
  m.copyright = text(Context::tiff, 0x8298);
  m.description = text(Context::tiff, 0x010E);
  m.dpi = dpi(record);
  // Thumbnail fields are included here, in record order, though find() passes over them.
  for (const Field& each : record) m.entries.push_back(entry(each));
  return m;
}

// Adjacent NULs give empty strings, so "A\0\0" yields "A" and "". "A\0B" and "A\0B\0" both yield
// "A" and "B", as a last piece without its NUL is still kept.
std::vector<std::string> split_ascii(const std::uint8_t* bytes, std::size_t size) {
  std::vector<std::string> strings;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] == 0) {
      strings.push_back(std::move(current));
      // A moved-from string has unspecified contents, so it is cleared before the next piece.
      current.clear();
    } else {
      current.push_back(static_cast<char>(bytes[i]));
    }
  }
  if (!current.empty()) strings.push_back(std::move(current));
  return strings;
}

}  // namespace lv_meta
