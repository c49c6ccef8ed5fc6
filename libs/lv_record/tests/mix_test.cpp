// Where each sound goes in a segment's mix, and real mixes read back by ffprobe and ffmpeg.

#include "lv_record/mix.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>

#include "lv_record/sound.hpp"
#include "sound_files.hpp"
#include "lv_test/child_run.hpp"
#include "lv_test/scratch_dir.hpp"

namespace lv_record {
namespace {

namespace fs = std::filesystem;
using From = Piece::From;
using test_support::loudness;
using test_support::write_tone;

// A track comes with a start and a length, a tap with only a length. A tap is therefore placed by
// making its end meet the end of the pictures: 10 - 11.3 = -1.3 means its first 1.3 s are skipped,
// and 10 - 9.5 = 0.5 means it starts 0.5 s in.
TEST(MixLayout, TracksKeepTheirPlaceAndTapsAreAlignedByTheirEnd) {
  // Marks a length that could not be told. With no end to cut at, the last case expects the 4 s
  // track to stay whole.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each expected piece gives its source, the index within that source's list, where reading
  // starts, where it lands in the mix and how long it lasts, in seconds.
  struct Case {
    const char* what;
    Span pictures;
    std::vector<Span> tracks;
    std::vector<double> taps;
    std::vector<Piece> want;
  } cases[] = {
      {"a tap 1.3 s too long loses its first 1.3 s", {0, 10}, {}, {11.3}, {{From::tap, 0, 1.3, 0, 10}}},
      {"a 9.5 s tap starts 0.5 s in", {0, 10}, {}, {9.5}, {{From::tap, 0, 0, 0.5, 9.5}}},
      {"a microphone 0.2 s after the pictures", {0, 10}, {{0.2, 9.8}}, {}, {{From::track, 0, 0.2, 0.2, 9.8}}},
      {"a track running past the pictures is cut", {1, 10}, {{0.5, 20}}, {}, {{From::track, 0, 0.5, 0, 10}}},
      {"a track after the pictures adds nothing", {0, 10}, {{10, 3}}, {}, {}},
      {"an empty tap adds nothing", {0, 10}, {}, {0}, {}},
      {"both, in order", {0, 10}, {{0.2, 9.8}}, {10}, {{From::track, 0, 0.2, 0.2, 9.8}, {From::tap, 0, 0, 0, 10}}},
      {"pictures of unknown length", {0, nan}, {{0, 4}}, {}, {{From::track, 0, 0, 0, 4}}},
  };
  for (const Case& c : cases) {
    const auto got = lay_out(c.pictures, c.tracks, c.taps);
    // Must stop the test on a mismatch, because the loop below indexes both lists up to the size
    // of the first.
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].from, c.want[i].from) << c.what;
      EXPECT_EQ(got[i].index, c.want[i].index) << c.what;
      // The times are differences of decimals such as 11.3 - 10, which binary doubles do not hold
      // exactly, so they are compared with a tolerance.
      EXPECT_NEAR(got[i].read_from, c.want[i].read_from, 1e-9) << c.what;
      EXPECT_NEAR(got[i].place, c.want[i].place, 1e-9) << c.what;
      EXPECT_NEAR(got[i].length, c.want[i].length, 1e-9) << c.what;
    }
  }
}

// The real programs.
const fs::path kFfmpeg = "/usr/bin/ffmpeg";

// A failed program is recorded with EXPECT, since gtest's ASSERT macros cannot be used in a
// function that returns a value. The caller goes on with whatever output there was.
std::string run(const std::vector<std::string>& argv) {
  const auto ran = lv_test::run_child(argv, std::chrono::seconds(60));
  EXPECT_EQ(ran.exit_code, 0) << argv.back();
  return ran.output;
}

// The mixed sound as mono samples at 48 kHz.
std::vector<std::int16_t> sound_of(const fs::path& movie) {
  // s16le is raw samples of two bytes without a header, so one second comes out as 96000 bytes.
  const std::string raw = run({kFfmpeg.string(), "-v", "error", "-i", movie.string(), "-map", "0:a", "-f", "s16le",
                               "-ac", "1", "-ar", "48000", "-"});
  std::vector<std::int16_t> samples(raw.size() / 2);
  // Copied rather than cast, since a string's bytes carry no promise of alignment for 16-bit
  // values. The bytes are taken in the host's order, which has to be little-endian to match s16le.
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  return samples;
}

// With the stream copied, the hash covers the encoded packets and not decoded pictures, so equal
// hashes show that the video was not encoded anew.
std::string picture_hash(const fs::path& movie) {
  return run({kFfmpeg.string(), "-v", "error", "-i", movie.string(), "-map", "0:v", "-c", "copy", "-f", "streamhash",
              "-hash", "md5", "-"});
}

class RealMix : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip also returns from SetUp, so nothing is run, and gtest then leaves out the test's
    // body.
    if (!fs::exists(kFfmpeg)) GTEST_SKIP() << "no ffmpeg program at " << kFfmpeg;
    // Ten seconds of pictures and no sound track: any sound in a mix of this movie comes from the
    // tap.
    run({kFfmpeg.string(), "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=30:duration=10", "-c:v",
         "libx264", "-pix_fmt", "yuv420p", movie.string()});
  }
  // Declared before the two paths, which are built from it as the members are initialised in
  // order.
  lv_test::ScratchDir dir;
  fs::path movie = dir / "part-0.mov";
  fs::path output = dir / "part-0.mixed.mov";
};

TEST_F(RealMix, OneAacTrackAsLongAsThePicturesWithTheTapAlignedByItsEnd) {
  const fs::path tap = dir / "system.pcm";
  // 1.3 s too long: its second 6.3..7.3 belongs at 5..6 of the movie.
  write_tone(tap, 11.3, 6.3, 7.3);
  ASSERT_TRUE(mix(kFfmpeg, movie, std::vector{tap}, output));
  const std::string streams = run({"/usr/bin/ffprobe", "-v", "error", "-show_entries",
                                   "stream=codec_type,codec_name,sample_rate,channels", "-of", "compact=p=0",
                                   output.string()});
  // The whole text is compared, so an additional stream, such as a second sound track, fails here
  // too.
  EXPECT_EQ(streams, "codec_name=h264|codec_type=video\ncodec_name=aac|codec_type=audio|sample_rate=48000|channels=2\n");
  const std::string length = run({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                                  "stream=duration", "-of", "csv=p=0", output.string()});
  // AAC is stored in frames of 1024 samples, about 21 ms at 48 kHz, so the track need not last
  // exactly 10 s.
  EXPECT_NEAR(std::stod(length), 10, 0.2);
  EXPECT_EQ(picture_hash(output), picture_hash(movie)) << "the pictures are copied, not encoded again";
  const auto sound = sound_of(output);
  // The windows stay 0.05 s clear of the tone's edges at 5 and 6, which encoding can blur.
  EXPECT_GT(loudness(sound, 5.05, 5.95), 0.1);
  EXPECT_LT(loudness(sound, 4.0, 4.95), 0.01);
  EXPECT_LT(loudness(sound, 6.05, 7.0), 0.01);
}

TEST_F(RealMix, AShortTapStartsThatMuchIntoTheMovie) {
  const fs::path tap = dir / "system.pcm";
  // The tone fills the tap's first second. The tap is 10 - 9.5 = 0.5 s short, so the tone is heard
  // from 0.5 to 1.5 in the movie.
  write_tone(tap, 9.5, 0, 1);
  ASSERT_TRUE(mix(kFfmpeg, movie, std::vector{tap}, output));
  const auto sound = sound_of(output);
  EXPECT_LT(loudness(sound, 0, 0.45), 0.01);
  EXPECT_GT(loudness(sound, 0.55, 1.45), 0.1);
  EXPECT_LT(loudness(sound, 1.55, 9.9), 0.01);
}

TEST_F(RealMix, TheMovieMicrophoneKeepsItsPlaceBesideTheTap) {
  const fs::path with_microphone = dir / "microphone.mov";
  // The offset applies to the input after it, the sine, so this 3 s microphone sounds from 0.2 to
  // 3.2.
  run({kFfmpeg.string(), "-v", "error", "-i", movie.string(), "-itsoffset", "0.2", "-f", "lavfi", "-i",
       "sine=frequency=440:duration=3", "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac",
       with_microphone.string()});
  const fs::path tap = dir / "system.pcm";
  // As long as the pictures, so the tap is not shifted and its tone stays at 8..9.
  write_tone(tap, 10, 8, 9);
  ASSERT_TRUE(mix(kFfmpeg, with_microphone, std::vector{tap}, output));
  const auto sound = sound_of(output);
  EXPECT_LT(loudness(sound, 0, 0.17), 0.01);
  // ffmpeg's sine source has an amplitude of only 1/8, so less is asked here than the 0.1 asked of
  // the tap's tone.
  EXPECT_GT(loudness(sound, 0.3, 3.1), 0.05);
  EXPECT_LT(loudness(sound, 3.3, 7.9), 0.01);
  EXPECT_GT(loudness(sound, 8.05, 8.95), 0.1);
}

TEST_F(RealMix, RefusesWhatHasNothingToMixAndLeavesTheMovieAlone) {
  const std::string before = picture_hash(movie);
  const fs::path empty = dir / "empty.pcm";
  std::ofstream(empty).close();
  EXPECT_EQ(mix(kFfmpeg, movie, std::vector{empty}, output).error(), "the sound file is empty");
  // No taps are given and the movie has no sound track of its own, so neither source offers a
  // piece.
  EXPECT_EQ(mix(kFfmpeg, movie, {}, output).error(), "nothing to mix");
  const fs::path sound_only = dir / "sound-only.m4a";
  run({kFfmpeg.string(), "-v", "error", "-f", "lavfi", "-i", "sine=duration=1", sound_only.string()});
  const fs::path tap = dir / "system.pcm";
  // A tap with real sound in it, so that the refusals below come from the movie and not from the
  // tap.
  write_tone(tap, 1, 0, 1);
  EXPECT_EQ(mix(kFfmpeg, sound_only, std::vector{tap}, output).error(), "the video has no picture");
  EXPECT_FALSE(mix(kFfmpeg, dir / "missing.mov", std::vector{tap}, output));
  EXPECT_EQ(picture_hash(movie), before);
}

}  // namespace
}  // namespace lv_record
