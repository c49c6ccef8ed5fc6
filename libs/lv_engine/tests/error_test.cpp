/*
 * Pins the texts that engine errors show to users, one prefix per kind of failure followed by the
 * detail. The first test builds each error directly through its factory; the second goes through
 * from_codec, which maps a codec's error kind to the matching engine error and must carry the
 * message over unchanged.
 */
#include "lv_engine/error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace lv_engine {
namespace {

TEST(EngineError, TextOfEachVariant) {
  struct Case {
    EngineError error;
    std::string text;
  };
  // The system part of the io text is taken from strerror at run time, since its wording depends
  // on the platform. The second size case uses the largest 32-bit side and the largest 64-bit
  // limit, so any narrowing or signed printing would show.
  const Case cases[] = {
      {EngineError::io(lv_base::IoError::from_errno(ENOENT)),
       std::string("io error: ") + std::strerror(ENOENT)},
      {EngineError::unsupported("unrecognized image format"),
       "unsupported format: unrecognized image format"},
      {EngineError::decode("svg: nested gzip"), "decode failed: svg: nested gzip"},
      {EngineError::too_large(20000, 20000, 268435456),
       "image too large: 20000x20000 exceeds 268435456 pixels"},
      {EngineError::too_large(4294967295u, 1, 18446744073709551615u),
       "image too large: 4294967295x1 exceeds 18446744073709551615 pixels"},
      {EngineError::encode("WebP supports at most 16383 px per side"),
       "encode failed: WebP supports at most 16383 px per side"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.text(), c.text);
}

TEST(EngineError, CodecFailuresKeepTheirMessageWhole) {
  using Kind = CodecError::Kind;
  auto text_of = [](CodecError e) { return from_codec(std::move(e)).text(); };
  EXPECT_EQ(text_of({Kind::encoding, "png: write error"}), "encode failed: png: write error");
  EXPECT_EQ(text_of({Kind::unsupported, "interlaced JPEG 12-bit"}),
            "unsupported format: interlaced JPEG 12-bit");
  // This message has a colon of its own, so cutting the text at a colon would lose part of it.
  EXPECT_EQ(text_of({Kind::decoding, "Not a JPEG file: starts with 0x89 0x50"}),
            "decode failed: Not a JPEG file: starts with 0x89 0x50");

  // For an io failure the codec message is empty and the text comes from the wrapped IoError, with
  // the path ahead of the system's wording.
  auto io = from_codec({Kind::io, "", lv_base::IoError::from_errno(EACCES, "/x.png")});
  // Has to be an ASSERT: std::get on the next line throws if another alternative is held.
  ASSERT_TRUE(std::holds_alternative<EngineError::Io>(io.value()));
  EXPECT_EQ(std::get<EngineError::Io>(io.value()).error.code, std::errc::permission_denied);
  EXPECT_EQ(io.text(), std::string("io error: /x.png: ") + std::strerror(EACCES));
}

}  // namespace
}  // namespace lv_engine
