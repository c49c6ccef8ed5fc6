/*
 * Compares the argument lists built for the different ffmpeg runs with the exact words expected,
 * without starting a program or touching a file. Order is part of the check, because ffmpeg
 * applies options to the next input or output named after them. The lists hold only the arguments,
 * not the program's name. A second test covers the bit rate that the encoder list uses with
 * OpenH264.
 */
#include "ffmpeg_args.hpp"

#include <gtest/gtest.h>

namespace lv_media {
namespace {

using Args = ffmpeg_args::Args;

// Puts the words shared by most runs in front of the given ones. The encoder list and the stream
// probe are written out without it: the probe must not carry "-loglevel error", since that would
// hide the stream lines it is run for.
Args head(Args rest) {
  Args args{"-nostdin", "-hide_banner", "-loglevel", "error"};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

TEST(FfmpegArgs, EveryRunAsksForExactlyTheseWords) {
  // In a trim the second number is a length, not an end time: 1.5 and 2.25 give "-t 2.250", where
  // an end time would have given 0.750. In the encoder runs the raw frames on pipe:0 are input 0
  // and the source movie is input 1, hence the maps 0:v and 1:a?; the question mark lets a movie
  // without sound pass. The faststart flag belongs to the MP4 and MOV writers, so the WebM and
  // Matroska runs go without it.
  const struct {
    const char* run;
    Args actual, expected;
  } cases[] = {
      {"encoder list", ffmpeg_args::encoder_list(), {"-hide_banner", "-encoders"}},
      {"stream probe", ffmpeg_args::stream_probe("/m/a.mp4"), {"-nostdin", "-hide_banner", "-i", "/m/a.mp4"}},
      {"poster", ffmpeg_args::poster("/m/a.mov"),
       head({"-i", "/m/a.mov", "-frames:v", "1", "-an", "-f", "image2pipe", "-c:v", "png", "pipe:1"})},
      {"trim", ffmpeg_args::trim("/m/a.mov", "/m/.b.mov.lv-tmp.mov", 1.5, 2.25, VideoEncoder::libx264),
       head({"-y", "-ss", "1.500", "-i", "/m/a.mov", "-t", "2.250", "-map", "0:v:0", "-map", "0:a?", "-c:v", "libx264",
             "-crf", "18", "-preset", "veryfast", "-c:a", "aac", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
             "-f", "mov", "/m/.b.mov.lv-tmp.mov"})},
      {"trim with OpenH264", ffmpeg_args::trim("/m/a.mp4", "/m/.b.lv-tmp.mp4", 0, 0.05, VideoEncoder::libopenh264),
       head({"-y", "-ss", "0.000", "-i", "/m/a.mp4", "-t", "0.050", "-map", "0:v:0", "-map", "0:a?", "-c:v",
             "libopenh264", "-b:v", "8M", "-c:a", "aac", "-pix_fmt", "yuv420p", "-movflags", "+faststart", "-f", "mp4",
             "/m/.b.lv-tmp.mp4"})},
      {"trim into WebM", ffmpeg_args::trim("/m/a.mp4", "/m/.b.webm.lv-tmp.webm", 0, 1, VideoEncoder::libvpx_vp9),
       head({"-y", "-ss", "0.000", "-i", "/m/a.mp4", "-t", "1.000", "-map", "0:v:0", "-map", "0:a?", "-c:v",
             "libvpx-vp9", "-crf", "31", "-b:v", "0", "-deadline", "good", "-cpu-used", "4", "-row-mt", "1", "-c:a",
             "libopus", "-pix_fmt", "yuv420p", "-f", "webm", "/m/.b.webm.lv-tmp.webm"})},
      {"silent copy", ffmpeg_args::silent_copy("/m/b.mp4", {48000, "stereo"}, "/m/.c.mov.lv-tmp.silent1.mp4"),
       head({"-y", "-i", "/m/b.mp4", "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-map", "0:v:0", "-map",
             "1:a:0", "-c:v", "copy", "-c:a", "aac", "-b:a", "160k", "-shortest", "-f", "mp4",
             "/m/.c.mov.lv-tmp.silent1.mp4"})},
      {"join", ffmpeg_args::join("/m/.c.mov.lv-tmp.txt", "mov", "/m/.c.mov.lv-tmp.mov"),
       head({"-y", "-f", "concat", "-safe", "0", "-i", "/m/.c.mov.lv-tmp.txt", "-c", "copy", "-f", "mov",
             "/m/.c.mov.lv-tmp.mov"})},
      {"decoder", ffmpeg_args::decoder("/m/a.mp4"),
       head({"-i", "/m/a.mp4", "-an", "-f", "rawvideo", "-pix_fmt", "rgba", "pipe:1"})},
      {"encoder", ffmpeg_args::encoder(1280, 720, 29.97, "/m/a.mp4", "mp4", VideoEncoder::libx264, "/m/.b.mp4.lv-tmp.mp4"),
       head({"-y", "-f", "rawvideo", "-pix_fmt", "rgba", "-s", "1280x720", "-r", "29.97", "-i", "pipe:0", "-i",
             "/m/a.mp4", "-map", "0:v", "-map", "1:a?", "-c:a", "copy", "-c:v", "libx264", "-crf", "18", "-preset",
             "veryfast", "-pix_fmt", "yuv420p", "-movflags", "+faststart", "-f", "mp4", "/m/.b.mp4.lv-tmp.mp4"})},
      {"encoder with OpenH264", ffmpeg_args::encoder(1920, 1080, 30, "/m/a.mov", "matroska", VideoEncoder::libopenh264,
                                                      "/m/.b.mkv.lv-tmp.mkv"),
       head({"-y", "-f", "rawvideo", "-pix_fmt", "rgba", "-s", "1920x1080", "-r", "30", "-i", "pipe:0", "-i",
             "/m/a.mov", "-map", "0:v", "-map", "1:a?", "-c:a", "copy", "-c:v", "libopenh264", "-b:v", "12.0M",
             "-pix_fmt", "yuv420p", "-f", "matroska", "/m/.b.mkv.lv-tmp.mkv"})},
  };
  // The run's name is printed on a mismatch, as the word lists alone do not say which case failed.
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.run;
}

TEST(FfmpegArgs, EncoderBitRateScalesWithTheFrameAreaFromTwoMegabits) {
  // The values fit 12 Mbit/s at 1920x1080 scaled by area. 1280x720 has 4/9 of those pixels, giving
  // 5.33, written 5.3M. 640x480 would come to about 1.8 and is raised to the lower bound of 2.0M.
  // 3840x2160 has four times the area and gets the full 48.0M, so no upper bound applies up to
  // that size.
  EXPECT_EQ(ffmpeg_args::encoder_bit_rate(1920, 1080), "12.0M");
  EXPECT_EQ(ffmpeg_args::encoder_bit_rate(1280, 720), "5.3M");
  EXPECT_EQ(ffmpeg_args::encoder_bit_rate(640, 480), "2.0M");
  EXPECT_EQ(ffmpeg_args::encoder_bit_rate(3840, 2160), "48.0M");
}

}  // namespace
}  // namespace lv_media
