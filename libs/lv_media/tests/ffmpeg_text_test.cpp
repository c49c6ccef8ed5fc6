/*
 * Checks the functions that read ffmpeg's printed text or choose a container and encoder, without
 * running ffmpeg. Each test is a table of inputs and expected results. The results matter
 * elsewhere: last_line supplies the end of error messages, and the audio facts decide the rate and
 * layout of the silence added to parts without sound.
 */
#include <gtest/gtest.h>

#include "lv_media/ffmpeg_backend.hpp"

namespace lv_media {
namespace {

TEST(LastLine, IsTheLastLineWithTextTrimmed) {
  // Lines holding only spaces, tabs or carriage returns do not count as text. When nothing is left
  // the result is the word "failed", so a message never ends empty. A byte that is not valid UTF-8
  // is replaced by U+FFFD, the three bytes ef bf bd.
  const struct {
    std::string_view output, line;
  } cases[] = {
      {"first\nsecond\n", "second"},
      {"first\r\n  second  \r\n\r\n \t\n", "second"},
      {"only", "only"},
      {"", "failed"},
      {" \n\t\r\n", "failed"},
      {"bad \xff byte\n", "bad \xef\xbf\xbd byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(last_line(c.output), c.line) << c.output;
}

TEST(AudioFacts, AreReadFromTheFirstAudioLine) {
  // The layout is the field after the rate. "2 channels" is cut to "2", and a missing layout or
  // one with an unexpected character such as "st*reo" becomes stereo. The rate has no such
  // fallback: if it is absent or too large, there is no result at all.
  const struct {
    std::string_view text;
    std::optional<AudioFacts> facts;
  } cases[] = {
      {"  Stream #0:1(und): Audio: aac (LC), 48000 Hz, stereo, fltp, 128 kb/s", AudioFacts{48000, "stereo"}},
      {"Stream #0:1: Audio: aac, 44100 Hz, 5.1(side), fltp", AudioFacts{44100, "5.1(side)"}},
      {"Stream #0:1: Audio: pcm_s16le, 22050 Hz, 2 channels, s16", AudioFacts{22050, "2"}},
      {"Stream #0:1: Audio: aac, 48000 Hz", AudioFacts{48000, "stereo"}},
      {"Stream #0:1: Audio: aac, +8000 Hz, mono", AudioFacts{8000, "mono"}},
      {"Stream #0:1: Audio: aac, 48000 Hz, st*reo, fltp", AudioFacts{48000, "stereo"}},
      {"Stream #0:0: Video: h264, 64x48, 10 fps\nStream #0:1: Audio: opus, 48000 Hz, mono\r\n",
       AudioFacts{48000, "mono"}},
      // The first line naming the sound decides, also when it cannot be read.
      {"Stream #0:1: Audio: none\nStream #0:2: Audio: aac, 48000 Hz, stereo", std::nullopt},
      {"Stream #0:1: Audio: aac, 99999999999 Hz, stereo", std::nullopt},
      {"Stream #0:0: Video: h264, 64x48", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_audio_facts(c.text), c.facts) << c.text;
}

TEST(ProbeFacts, ReadTheDurationAndTheFirstFrameRate) {
  // Zero stands for a value not found. 00:01:02.50 gives 62.5, while "01:00" lacks the hours and
  // gives 0. Where one line names two rates the later counts, so 10 and 25 give 25. A video line
  // without a readable rate is passed over for the next one, but after a rate has been read, later
  // lines do not change it. Of two Duration lines the later one counts.
  const struct {
    std::string_view text;
    double duration, fps;
  } cases[] = {
      {"  Duration: 00:01:02.50, start: 0.000000, bitrate: 1205 kb/s", 62.5, 0},
      {"Duration: N/A, bitrate: N/A", 0, 0},
      {"Duration: 01:00", 0, 0},
      {"Stream #0:0: Video: h264 (High), yuv420p(tv, bt709), 1920x1080, 29.97 fps, 29.97 tbr, 30k tbn", 0,
       29.97},
      {"Stream #0:0: Video: h264, 64x48, 10 fps, 25 fps\nStream #0:1: Video: png, 5 fps", 0, 25},
      {"Stream #0:0: Video: h264, 64x48, x fps\nStream #0:1: Video: png, 5 fps", 0, 5},
      {"Duration: 00:00:01.00, start\nDuration: 00:00:03.00, start\r\nStream: Video: h264, 12 fps", 3, 12},
  };
  for (const auto& c : cases) {
    const ProbeFacts facts = parse_probe_facts(c.text);
    EXPECT_DOUBLE_EQ(facts.duration, c.duration) << c.text;
    EXPECT_DOUBLE_EQ(facts.fps, c.fps) << c.text;
  }
}

TEST(FfmpegContainer, FollowsTheExtension) {
  // Case is ignored, and a missing or unlisted extension gives mp4. The name ".mov" is a hidden
  // file without an extension for std::filesystem, so it gives mp4 as well.
  const struct {
    const char* path;
    const char* container;
  } cases[] = {{"a.mov", "mov"},      {"a.MoV", "mov"}, {"a.mp4", "mp4"}, {"a.webm", "webm"},
               {"a.MKV", "matroska"}, {"a", "mp4"},     {"a.m4v", "mp4"}, {".mov", "mp4"}};
  for (const auto& c : cases) EXPECT_EQ(ffmpeg_container(c.path), c.container) << c.path;
}

TEST(PickEncoder, PrefersLibx264ThenOpenH264AndVp9ForWebm) {
  // The text imitates the lines of "ffmpeg -encoders". WebM cannot hold H.264, so there libx264 is
  // no substitute for a missing VP9 encoder and the answer is none.
  const std::string_view both =
      " V....D libx264 H.264\n V....D libopenh264 OpenH264\n V....D libvpx-vp9 VP9\n";
  EXPECT_EQ(pick_encoder(both, "mp4"), VideoEncoder::libx264);
  EXPECT_EQ(pick_encoder(" V....D libopenh264 OpenH264\n", "mov"), VideoEncoder::libopenh264);
  EXPECT_EQ(pick_encoder(both, "webm"), VideoEncoder::libvpx_vp9);
  EXPECT_EQ(pick_encoder(" V....D libx264 H.264\n", "webm"), VideoEncoder::none);
  EXPECT_EQ(pick_encoder(" V....D mpeg4\n", "matroska"), VideoEncoder::none);
}

}  // namespace
}  // namespace lv_media
