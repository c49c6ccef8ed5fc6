/*
 * Collects the text runs of a content stream and, for each operation that shows text, a
 * replacement that blanks it without moving what follows. collect_runs has qpdf parse the content
 * and call RunCollector, which gathers operands until an operator arrives; operate then updates
 * the state or calls show. show depends on the state left by earlier operators, so operations must
 * come in stream order. It also records in the caller's font table the bytes seen for each
 * character.
 */
#include "text_runs.hpp"

#include <cmath>
#include <qpdf/QPDF.hh>
#include <utility>

#include "content.hpp"
#include "page_objects.hpp"

namespace lv_pdf::text {
namespace {

constexpr Matrix identity{1, 0, 0, 1, 0, 0};

struct TextState {
  Matrix ctm = identity;
  std::vector<Matrix> saved;
  Matrix tm = identity, tlm = identity;
  std::string font;
  double size = 0, char_spacing = 0, word_spacing = 0, scaling = 1, leading = 0, rise = 0;
};

// An operand with its place in the content, from which show takes the start of the range to
// replace.
struct Operand {
  QPDFObjectHandle object;
  std::size_t offset = 0, length = 0;
};

// Metrics for a font name that the table does not have.
const FontInfo no_font{};

// Walks the operations as qpdf's content parser hands them over, keeping only the current operands.
class RunCollector : public QPDFObjectHandle::ParserCallbacks {
 public:
  RunCollector(std::string_view content, FontTable& fonts) : content_(content), fonts_(fonts) {}

  void handleObject(QPDFObjectHandle object, std::size_t offset, std::size_t length) override {
    if (!object.isOperator()) {
      operands_.push_back({object, offset, length});
      return;
    }
    operate(object.getOperatorValue(), offset + length);
    operands_.clear();
    // Counts each operator, whether it shows text or not, so a run's index is the place of its
    // operation in the stream.
    ++index_;
  }
  void handleEOF() override {}

  PageText result;

 private:
  std::vector<double> numbers() {
    std::vector<double> values;
    for (Operand& operand : operands_) {
      // Other operands are skipped, so for "/F1 12 Tf" the first number is the size, 12.
      if (auto value = num(operand.object)) values.push_back(*value);
    }
    return values;
  }

  void next_line() {
    // Measured from the start of the line, not from tm, which shown text has already moved along.
    state_.tlm = mul({1, 0, 0, 1, 0, -state_.leading}, state_.tlm);
    state_.tm = state_.tlm;
  }

  void operate(const std::string& op, std::size_t end) {
    const std::vector<double> nums = numbers();
    const double first = nums.empty() ? 0 : nums[0];
    TextState& s = state_;
    if (op == "cm" && nums.size() == 6) {
      // The new matrix goes on the left: it applies first, then the matrix in force so far.
      s.ctm = mul({nums[0], nums[1], nums[2], nums[3], nums[4], nums[5]}, s.ctm);
    } else if (op == "q") {
      s.saved.push_back(s.ctm);
    } else if (op == "Q" && !s.saved.empty()) {
      s.ctm = s.saved.back();
      s.saved.pop_back();
    } else if (op == "BT") {
      s.tm = s.tlm = identity;
    } else if (op == "Tf") {
      if (!operands_.empty() && operands_[0].object.isName()) s.font = operands_[0].object.getName();
      if (!nums.empty()) s.size = nums[0];
    } else if (op == "Tc") {
      s.char_spacing = first;
    } else if (op == "Tw") {
      s.word_spacing = first;
    } else if (op == "Tz") {
      s.scaling = nums.empty() ? 1 : nums[0] / 100;
    } else if (op == "TL") {
      s.leading = first;
    } else if (op == "Ts") {
      s.rise = first;
    } else if ((op == "Td" || op == "TD") && nums.size() == 2) {
      // "0 -14 TD" sets the leading to 14, so a later T* moves down by the same step.
      if (op == "TD") s.leading = -nums[1];
      s.tlm = mul({1, 0, 0, 1, nums[0], nums[1]}, s.tlm);
      s.tm = s.tlm;
    } else if (op == "Tm" && nums.size() == 6) {
      s.tm = s.tlm = {nums[0], nums[1], nums[2], nums[3], nums[4], nums[5]};
    } else if (op == "T*") {
      next_line();
    } else if (op == "Tj" || op == "TJ") {
      show(op, end, "");
    } else if (op == "'") {
      next_line();
      // The replacement is a plain Tj or TJ, so the line move of this operator has to be written
      // out before it.
      show(op, end, "T* ");
    } else if (op == "\"") {
      std::string before;
      if (nums.size() == 2) {
        s.word_spacing = nums[0];
        s.char_spacing = nums[1];
        // The spacings also hold for later text, so the replacement must still set them.
        before = content_number(nums[0]) + " Tw " + content_number(nums[1]) + " Tc ";
      }
      next_line();
      show(op, end, before + "T* ");
    }
  }

  // A viewer's advance for the whole string, every code counted, in text space.
  double advance(std::string_view shown, const FontInfo& font) const {
    const std::size_t step = font.two_byte ? 2 : 1;
    double total = 0;
    for (std::size_t i = 0; i < shown.size(); i += step) {
      std::uint32_t value = 0;
      // High byte first: the bytes 01 20 give 0x0120.
      for (const char b : shown.substr(i, step)) value = (value << 8) | static_cast<unsigned char>(b);
      // Word spacing belongs to the one-byte code 32 alone, not to a two-byte code of that value.
      const bool spaced = value == 32 && step == 1;
      total += glyph_advance(font, value, spaced);
    }
    return total;
  }

  double glyph_advance(const FontInfo& font, std::uint32_t value, bool spaced) const {
    // Signed, so a code below first_char gives a negative slot and falls back to the default width
    // instead of wrapping round.
    const std::int64_t slot = static_cast<std::int64_t>(value) - font.first_char;
    const double width = font.two_byte || slot < 0 || slot >= static_cast<std::int64_t>(font.widths.size())
                             ? font.default_width
                             : font.widths[slot];
    // Widths are in thousandths of the font size: width 500 at size 12 with character spacing 1
    // and scaling 1 gives 0.5 * 12 + 1 = 7.
    return (width / 1000 * state_.size + state_.char_spacing + (spaced ? state_.word_spacing : 0)) *
           state_.scaling;
  }

  // The TJ number that moves the text position as far as the string did, or an empty string of the
  // same form where no number can (a zero font size or scaling).
  std::string blank_of(std::string_view shown, const FontInfo& font, char form) const {
    const double scale = state_.size * state_.scaling;
    // TJ subtracts its numbers, in thousandths of the font size, hence the minus sign: an advance
    // of 7 at size 14 and scaling 1 gives -500.
    const double number = scale == 0 ? NAN : -advance(shown, font) * 1000 / scale;
    if (std::isfinite(number)) return content_number(number);
    return form == '<' ? "<>" : "()";
  }

  void show(const std::string& op, std::size_t end, const std::string& before) {
    TextState& s = state_;
    const auto info = fonts_.info.find(s.font);
    FontInfo* font = info == fonts_.info.end() ? nullptr : &info->second;
    const FontInfo& metrics = font ? *font : no_font;
    const auto encoding = fonts_.encodings.find(s.font);
    const FontEncoding* reader = encoding == fonts_.encodings.end() ? nullptr : &encoding->second;

    std::vector<std::string> pieces;
    double adjust = 0;
    std::string array_blank;  // the blanked TJ array's elements
    // The text is the last operand, since the double-quote operator has two numbers before it.
    Operand* last = operands_.empty() ? nullptr : &operands_.back();
    if (last && last->object.isString()) {
      pieces.push_back(last->object.getStringValue());
    } else if (last && last->object.isArray()) {
      for (QPDFObjectHandle item : last->object.aitems()) {
        if (!array_blank.empty()) array_blank += ' ';
        if (item.isString()) {
          pieces.push_back(item.getStringValue());
          // Each string turns into a number in its own place and the adjustments between are kept,
          // so the array moves the position as far as before.
          array_blank += blank_of(pieces.back(), metrics, '(');
        } else if (auto value = num(item)) {
          adjust += *value;
          array_blank += item.unparse();
        }
      }
    }

    Run run{s.font, {}, index_, {}};
    double tx = -adjust / 1000 * s.size * s.scaling;
    for (const std::string& piece : pieces) {
      for (GlyphCode& glyph : decode(piece, metrics.two_byte, reader)) {
        run.text.push_back(glyph.character);
        tx += glyph_advance(metrics, glyph.value, glyph.value == 32 && glyph.bytes.size() == 1);
        // The first bytes seen for a character are kept. They may be moved away here, so their
        // size has to be read before this.
        if (font) font->seen.try_emplace(glyph.character, std::move(glyph.bytes));
      }
    }
    const Matrix m = mul(s.tm, s.ctm);
    // The point (0, rise) in text space, carried through both matrices before tm moves on.
    run.origin = {s.rise * m[2] + m[4], s.rise * m[3] + m[5]};
    // Added even when there is no text, so runs and blanks pair up by index.
    result.runs.push_back(std::move(run));

    Blank blank{operands_.empty() ? end - op.size() : operands_.front().offset, end, before};
    if (last && last->object.isArray()) {
      blank.replacement += "[" + array_blank + "] TJ";
    } else if (last && last->object.isString()) {
      const char form = last->offset < content_.size() ? content_[last->offset] : '(';
      const std::string number = blank_of(pieces.front(), metrics, form);
      blank.replacement +=
          number.front() == '(' || number.front() == '<' ? number + " Tj" : "[" + number + "] TJ";
    } else {
      // Nothing to blank: the original operation goes back whole, and assign drops the prefix,
      // whose effect that operation still has.
      blank.replacement.assign(content_.substr(blank.start, end - blank.start));
    }
    result.blanks.push_back(std::move(blank));

    // Moves along the text's own x axis; tlm stays put for the next line.
    s.tm = mul({1, 0, 0, 1, tx, 0}, s.tm);
  }

  std::string_view content_;
  FontTable& fonts_;
  TextState state_;
  std::vector<Operand> operands_;
  std::size_t index_ = 0;
};

}  // namespace

// The product applies m1 first, then m2: a shift by 10 followed by a scaling by 2 ends with a
// shift of 20.
Matrix mul(const Matrix& m1, const Matrix& m2) {
  const auto& [a1, b1, c1, d1, e1, f1] = m1;
  const auto& [a2, b2, c2, d2, e2, f2] = m2;
  return {a1 * a2 + b1 * c2, a1 * b2 + b1 * d2,      c1 * a2 + d1 * c2,
          c1 * b2 + d1 * d2, e1 * a2 + f1 * c2 + e2, e1 * b2 + f1 * d2 + f2};
}

PageText collect_runs(std::string_view content, FontTable& fonts) {
  RunCollector collector(content, fonts);
  try {
    // An empty document that serves only to own the stream being parsed.
    QPDF scratch;
    scratch.emptyPDF();
    scratch.setSuppressWarnings(true);
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&scratch, std::string(content));
    QPDFObjectHandle::parseContentStream(stream, &collector);
  } catch (const std::exception&) {
    // Runs gathered before the error are dropped, but characters already recorded in `fonts` stay
    // there.
    return {};
  }
  collector.result.parsed = true;
  return std::move(collector.result);
}

}  // namespace lv_pdf::text
