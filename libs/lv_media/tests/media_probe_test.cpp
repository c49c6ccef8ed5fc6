/*
 * Checks how a file is sorted into video, animated or still and which save mode it gets. The first
 * tests hand byte heads built in memory to the PNG, WebP and AVIF checks. The ProbeMedia tests
 * then go through probe_media with paths in a scratch folder: movies are decided by their
 * extension alone, pictures by extension and content together. The GIF files are made with the
 * real ffmpeg, because there the frames have to decode.
 */
#include "lv_media/media_probe.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "lv_test/child_run.hpp"
#include "lv_test/scratch_dir.hpp"
#include "media_test_support.hpp"

namespace lv_media {
namespace {

using lv_media_test::Bytes;
using lv_media_test::operator+;
using lv_media_test::text;


// A PNG chunk with `payload` zero bytes; the CRC is not looked at.
Bytes chunk(std::string_view type, std::uint32_t payload) {
  // PNG stores the length with the highest byte first, and it counts the payload only.
  Bytes c{std::uint8_t(payload >> 24), std::uint8_t(payload >> 16), std::uint8_t(payload >> 8), std::uint8_t(payload)};
  // The four extra zeros take the place of the CRC, so a chunk is payload + 12 bytes long. The
  // round brackets matter: with braces this would be a list of two bytes.
  c = c + text(type) + Bytes(payload + 4, 0);
  return c;
}

const Bytes kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

TEST(PngIsAnimated, NeedsTheControlChunkBeforeTheFirstImageData) {
  // The image header is not required, as the case with acTL right after the signature shows. The
  // length 0xffffffff must end the walk: added to the 12 bytes around a payload in 32 bits it
  // would wrap to 11, and reading would go on inside the head. In the last case only the length
  // and type of acTL are present, which is enough.
  const struct {
    const char* name;
    Bytes head;
    bool animated;
  } cases[] = {
      {"acTL before IDAT", kSignature + chunk("IHDR", 13) + chunk("acTL", 8) + chunk("IDAT", 10), true},
      {"acTL after IDAT", kSignature + chunk("IHDR", 13) + chunk("IDAT", 10) + chunk("acTL", 8), false},
      {"no acTL", kSignature + chunk("IHDR", 13) + chunk("IEND", 0), false},
      {"acTL right after the signature", kSignature + chunk("acTL", 8), true},
      {"shorter than 16 bytes", kSignature + text("\0\0\0\0acT"), false},
      {"a length that runs past the head", kSignature + chunk("IHDR", 13) + Bytes{0xff, 0xff, 0xff, 0xff} + text("tEXt") + chunk("acTL", 8), false},
      {"acTL header only, at the very end", kSignature + chunk("IHDR", 13) + Bytes{0, 0, 0, 8} + text("acTL"), true},
  };
  for (const auto& c : cases) EXPECT_EQ(png_is_animated(c.head), c.animated) << c.name;
}

TEST(WebpIsAnimated, NeedsTheExtendedHeaderWithTheAnimationFlag) {
  // The RIFF size is left at zero, as it plays no part in the answer. The flags come after 12
  // bytes of RIFF header and 8 of chunk header, at offset 20, so a head needs at least 21 bytes.
  // Only bit 0x02 counts: 0x10 alone gives false, 0xff gives true.
  const Bytes riff = text("RIFF") + Bytes{0, 0, 0, 0} + text("WEBP");
  const struct {
    const char* name;
    Bytes head;
    bool animated;
  } cases[] = {
      {"VP8X with the flag", riff + text("VP8X") + Bytes{10, 0, 0, 0, 0x02}, true},
      {"VP8X with every flag", riff + text("VP8X") + Bytes{10, 0, 0, 0, 0xff}, true},
      {"VP8X without the flag", riff + text("VP8X") + Bytes{10, 0, 0, 0, 0x10}, false},
      {"20 bytes", riff + text("VP8X") + Bytes{10, 0, 0, 0}, false},
      {"simple lossy", riff + text("VP8 ") + Bytes{10, 0, 0, 0, 0x02}, false},
      {"not RIFF", text("RIFX") + Bytes{0, 0, 0, 0} + text("WEBPVP8X") + Bytes{10, 0, 0, 0, 0x02}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(webp_is_animated(c.head), c.animated) << c.name;
}

Bytes avif_with_brand_at(std::size_t offset, std::size_t length = 80, std::string_view box = "ftyp") {
  // The box claims 28 bytes, yet the tests expect a brand at offset 60 to be found, so the search
  // is not bound by this size.
  Bytes head = Bytes{0, 0, 0, 28} + text(box);
  head.resize(length, 'x');
  // A brand that would not fit is left out, which is how offset 200 produces a head without one.
  if (offset + 4 <= length) std::copy_n("avis", 4, head.begin() + std::ptrdiff_t(offset));
  return head;
}

TEST(AvifIsSequence, FindsTheBrandAtAnyOffsetInsideBytes8To63) {
  // Offset 60 is the last that fits, covering bytes 60 to 63; at 61 the brand would need byte 64.
  // A head of 16 bytes is refused even though the brand lies wholly inside it, while one of 17 is
  // searched.
  const struct {
    const char* name;
    Bytes head;
    bool sequence;
  } cases[] = {
      {"at 8", avif_with_brand_at(8), true},
      {"at 13, off the 4-byte steps", avif_with_brand_at(13), true},
      {"at 60", avif_with_brand_at(60), true},
      {"at 61", avif_with_brand_at(61), false},
      {"none", avif_with_brand_at(200), false},
      {"at 12 in a head of 16", avif_with_brand_at(12, 16), false},
      {"at 13 in a head of 17", avif_with_brand_at(13, 17), true},
      {"no ftyp", avif_with_brand_at(8, 80, "moov"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(avif_is_sequence(c.head), c.sequence) << c.name;
}

class ProbeMedia : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& name, const Bytes& bytes) const {
    lv_media_test::write_bytes(at(name), bytes);
    return at(name);
  }
  std::filesystem::path at(const std::string& name) const { return scratch_.path() / name; }
  // A failed ASSERT returns only from this helper, so the calling test carries on and may report
  // missing files after the real cause.
  void ffmpeg(const std::vector<std::string>& words) const {
    std::vector<std::string> argv{lv_media_test::real_ffmpeg().string(), "-nostdin", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), words.begin(), words.end());
    ASSERT_EQ(lv_test::run_child(argv, std::chrono::seconds(30)).exit_code, 0);
  }
  lv_test::ScratchDir scratch_;
};

TEST_F(ProbeMedia, MoviesAreKnownByNameAlone) {
  // None of the files below is created, so the answers cannot come from content. Formats with the
  // save mode "matrix" do not need ffmpeg for it; the others have a mode only while ffmpeg can be
  // found.
  const std::optional<std::string> ffmpeg_save = std::string("ffmpeg");  // ffmpeg is installed here
  const struct {
    const char* name;
    MediaProbe probe;
  } cases[] = {
      {"clip.MP4", {MediaKind::video, "mp4", "matrix"}},  {"a.Mov", {MediaKind::video, "mov", "matrix"}},
      {"a.m4v", {MediaKind::video, "m4v", "matrix"}},     {"a.3gp", {MediaKind::video, "3gp", "matrix"}},
      {"clip.webm", {MediaKind::video, "webm", ffmpeg_save}}, {"a.MKV", {MediaKind::video, "mkv", ffmpeg_save}},
      {"a.ogv", {MediaKind::video, "ogv", ffmpeg_save}},  {"a.avi", {MediaKind::video, "avi", ffmpeg_save}},
  };
  for (const auto& c : cases) EXPECT_EQ(probe_media(at(c.name)), c.probe) << c.name;
}

TEST_F(ProbeMedia, MoviesThatOnlyFfmpegRewritesHaveNoSaveModeWithoutIt) {
  std::filesystem::create_directory(at("bin"));
  lv_media_test::PathOverride path(at("bin").string());
  // An empty PATH folder does not hide a program in these two places, since find_ffmpeg falls back
  // to them.
  if (std::filesystem::exists("/usr/bin/ffmpeg") || std::filesystem::exists("/usr/local/bin/ffmpeg"))
    GTEST_SKIP() << "ffmpeg is installed in a system folder";
  EXPECT_EQ(probe_media(at("clip.webm")), (MediaProbe{MediaKind::video, "webm", std::nullopt}));
}

TEST_F(ProbeMedia, PicturesAreKnownByTheirHeads) {
  write("anim.apng", kSignature + chunk("IHDR", 13) + chunk("acTL", 8) + chunk("IDAT", 10));
  write("still.png", kSignature + chunk("IHDR", 13) + chunk("IDAT", 10) + chunk("acTL", 8));
  // The text chunk starts at byte 33 and takes 70012 bytes, so acTL begins at 70045, beyond the
  // 65536 bytes that are looked at.
  write("late.png", kSignature + chunk("IHDR", 13) + chunk("tEXt", 70000) + chunk("acTL", 8));
  write("anim.WEBP", text("RIFF") + Bytes{0, 0, 0, 0} + text("WEBPVP8X") + Bytes{10, 0, 0, 0, 0x02});
  write("seq.avifs", avif_with_brand_at(60));
  write("still.avif", avif_with_brand_at(61));
  write("notes.txt", text("hello"));
  // This head would count as animated in a .png file. Without an extension it gives no result, so
  // content alone is not enough.
  write("noextension", kSignature + chunk("acTL", 8));
  std::filesystem::create_directory(at("folder.png"));
  // Opening a named pipe for reading normally blocks until a writer appears, and none ever does
  // here, so a probe that opened it that way would hang the test.
  ASSERT_EQ(::mkfifo(at("pipe.webp").c_str(), 0600), 0);
  const std::optional<std::string> ffmpeg_save = std::string("ffmpeg");
  // A still AVIF is reported with its own kind and a save mode, whereas a still PNG gives no
  // result at all.
  const struct {
    const char* name;
    std::optional<MediaProbe> probe;
  } cases[] = {
      {"anim.apng", MediaProbe{MediaKind::animated, "png", "frames"}},
      {"still.png", std::nullopt},
      {"late.png", std::nullopt},  // the control chunk lies past the first 64 KiB
      {"anim.WEBP", MediaProbe{MediaKind::animated, "webp", "frames"}},
      {"seq.avifs", MediaProbe{MediaKind::animated, "avif", ffmpeg_save}},
      {"still.avif", MediaProbe{MediaKind::still, "avif", ffmpeg_save}},
      {"notes.txt", std::nullopt},
      {"noextension", std::nullopt},
      {"folder.png", std::nullopt},
      {"pipe.webp", std::nullopt},  // a named pipe is never waited on
      {"missing.png", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(probe_media(at(c.name)), c.probe) << c.name;
}

TEST_F(ProbeMedia, AGifIsAnimatedOnlyWhenItsFirstTwoFramesDecode) {
  // One second at 4 frames per second gives four frames. The other two files are cut to one and
  // two frames, the smallest counts on either side of the rule.
  ffmpeg({"-f", "lavfi", "-i", "testsrc=size=16x16:rate=4:duration=1", at("moving.gif").string()});
  ffmpeg({"-f", "lavfi", "-i", "testsrc=size=16x16:rate=4:duration=1", "-frames:v", "1", at("one.gif").string()});
  ffmpeg({"-f", "lavfi", "-i", "testsrc=size=16x16:rate=4:duration=1", "-frames:v", "2", at("two.gif").string()});
  // Cut inside the second frame's picture data.
  std::filesystem::resize_file(at("two.gif"), std::filesystem::file_size(at("two.gif")) - 20);
  // The shortened two.gif still announces a second frame, so counting frame headers would call it
  // animated. Only decoding that frame shows that its data is incomplete.
  EXPECT_EQ(probe_media(at("moving.gif")), (MediaProbe{MediaKind::animated, "gif", "frames"}));
  EXPECT_EQ(probe_media(at("one.gif")), std::nullopt);
  EXPECT_EQ(probe_media(at("two.gif")), std::nullopt);
}

TEST(MediaKindName, IsTheJsonText) {
  EXPECT_EQ(media_kind_name(MediaKind::animated), "animated");
  EXPECT_EQ(media_kind_name(MediaKind::video), "video");
  EXPECT_EQ(media_kind_name(MediaKind::still), "still");
}

}  // namespace
}  // namespace lv_media
