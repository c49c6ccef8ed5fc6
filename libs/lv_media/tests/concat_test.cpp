/*
 * Checks how the list for ffmpeg's concat demuxer is written and how movies are joined with it.
 * The ConcatList tests call concat_list directly on paths that nothing here creates. The fixture
 * tests run concat_ffmpeg in a scratch folder, either with a shell script standing in for ffmpeg
 * or with the real program. With a script the order matters: it is written into bin and PATH is
 * pointed there before the join starts. Results are judged by the returned error, the logged
 * command words and the exact set of files left in the folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "lv_media/ffmpeg_backend.hpp"
#include "lv_test/scratch_dir.hpp"
#include "media_test_support.hpp"

namespace lv_media {
namespace {

using namespace lv_media_test;

TEST(ConcatList, QuotesEveryAbsolutePathAndEscapesApostrophes) {
  const std::filesystem::path parts[] = {"/m/it's.mov", "/m/plain.mp4", "/m/two''.mp4"};
  const auto list = concat_list(parts);
  ASSERT_TRUE(list);
  // Inside single quotes an apostrophe cannot be escaped, so the quote is closed, an escaped
  // apostrophe follows, and the quote is opened again: it's becomes it'\''s. Two in a row give the
  // sequence twice, which is why the third line looks so dense.
  EXPECT_EQ(*list, "file '/m/it'\\''s.mov'\nfile '/m/plain.mp4'\nfile '/m/two'\\'''\\''.mp4'\n");
}

TEST(ConcatList, MakesRelativePathsAbsoluteWithoutResolvingLinks) {
  // Left as they are, the first name could be taken for an option and the second for ffmpeg's
  // concat protocol. With the working folder in front, both can only be file names.
  const std::filesystem::path parts[] = {"-i.mp4", "concat:a.mp4|b.mp4"};
  const auto list = concat_list(parts);
  ASSERT_TRUE(list);
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(*list, "file '" + here + "/-i.mp4'\nfile '" + here + "/concat:a.mp4|b.mp4'\n");
}

TEST(ConcatList, RefusesALineBreakInAPath) {
  // The list holds one directive per line, so a line feed in a name would end its line and turn
  // the rest into a directive of its own. A lone carriage return is refused too, and one bad path
  // fails the whole list although the first is fine.
  for (const char* name : {"/m/a\nfile '/etc/passwd'.mp4", "/m/a\r.mp4"}) {
    const std::filesystem::path parts[] = {"/m/ok.mp4", name};
    const auto list = concat_list(parts);
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().text(), "unsupported format: cannot join a file whose path has a line break");
  }
}

class ConcatFfmpeg : public ::testing::Test {
 protected:
  std::filesystem::path at(const char* name) const { return scratch_.path() / name; }
  // GoogleTest builds a new fixture for each test, so each starts in its own scratch folder and
  // can compare the complete listing at the end.
  lv_test::ScratchDir scratch_;
};

TEST_F(ConcatFfmpeg, GivesSilentPartsTheSoundOfTheFirstPartWithSound) {
  // A stand-in that logs every run, says the second input has sound, and writes what it is asked to.
  const std::filesystem::path bin = at("bin");
  std::filesystem::create_directory(bin);
  // Each run logs its words with a bar after each one, then a line end. Only the probe of b.mp4
  // prints an audio line, so a.mp4 and c.mov count as silent. In the join, word 11 is the list
  // file, copied here because concat_ffmpeg deletes it afterwards. The empty loop leaves the last
  // word, the output path, in last. /bin/cat is named in full so that it does not depend on PATH.
  write_fake_ffmpeg(bin, R"(log=")" + at("runs.log").string() + R"("
for a in "$@"; do printf '%s|' "$a" >> "$log"; done; echo >> "$log"
case "$*" in
  "-nostdin -hide_banner -i "*b.mp4) echo "  Stream #0:1: Audio: aac (LC), 48000 Hz, stereo, fltp" >&2 ;;
  *"-f concat"*) /bin/cat "${11}" > ")" + at("list.copy").string() + R"(" ;;
esac
case "$*" in *lv-tmp*) for last; do :; done; echo data > "$last" ;; esac
exit 0)");
  PathOverride path(bin.string());
  for (const char* name : {"a.mp4", "b.mp4", "c.mov"}) std::ofstream(at(name)) << "movie";
  const std::filesystem::path inputs[] = {at("a.mp4"), at("b.mp4"), at("c.mov")};
  const std::filesystem::path temporary = at(".out.mov.lv-tmp.mov");

  ASSERT_TRUE(concat_ffmpeg(inputs, at("out.mov"), temporary));

  const std::string runs = read_text(at("runs.log"));
  const std::string head = "-nostdin|-hide_banner|-loglevel|error|";
  // The helper files take the temporary's name with its extension replaced. The number is the
  // part's position among the inputs, so 0 and 2 appear but not 1, and the extension follows the
  // part itself. The 48000 Hz and stereo come from b.mp4's audio line.
  for (auto [input, silent] : {std::pair{"a.mp4", ".out.mov.lv-tmp.silent0.mp4"},
                               std::pair{"c.mov", ".out.mov.lv-tmp.silent2.mov"}}) {
    const std::string container = std::string(input).ends_with("mov") ? "mov" : "mp4";
    EXPECT_NE(runs.find(head + "-y|-i|" + at(input).string() +
                        "|-f|lavfi|-i|anullsrc=r=48000:cl=stereo|-map|0:v:0|-map|1:a:0|-c:v|copy|-c:a|aac|"
                        "-b:a|160k|-shortest|-f|" + container + "|" + at(silent).string() + "|\n"),
              std::string::npos)
        << runs;
  }
  // The list holds absolute paths, which the concat demuxer rejects unless safe is 0.
  EXPECT_NE(runs.find(head + "-y|-f|concat|-safe|0|-i|" + at(".out.mov.lv-tmp.txt").string() +
                      "|-c|copy|-f|mov|" + temporary.string() + "|\n"),
            std::string::npos)
      << runs;
  // The parts keep the order of the inputs. The silent ones are replaced by their copies, while
  // b.mp4 is listed directly because it already has sound.
  EXPECT_EQ(read_text(at("list.copy")), "file '" + at(".out.mov.lv-tmp.silent0.mp4").string() + "'\nfile '" +
                                            at("b.mp4").string() + "'\nfile '" +
                                            at(".out.mov.lv-tmp.silent2.mov").string() + "'\n");
  // The list and the silent copies are gone; the inputs are as they were.
  EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{".out.mov.lv-tmp.mov", "a.mp4", "b.mp4", "bin",
                                                                  "c.mov", "list.copy", "runs.log"}));
  EXPECT_EQ(read_text(at("a.mp4")), "movie");
}

TEST_F(ConcatFfmpeg, AFailedJoinReportsTheLastLineAndLeavesNoListBehind) {
  const std::filesystem::path bin = at("bin");
  std::filesystem::create_directory(bin);
  // The probes print nothing here, so no part has sound to match and the join is the run that
  // fails. Its output ends in an empty line, which the reported message has to skip.
  write_fake_ffmpeg(bin, R"(case "$*" in *"-f concat"*) printf 'first\nInvalid data found\n\n' >&2; exit 1 ;; esac)");
  PathOverride path(bin.string());
  for (const char* name : {"a.mp4", "b.mp4"}) std::ofstream(at(name)) << "movie";
  const std::filesystem::path inputs[] = {at("a.mp4"), at("b.mp4")};

  const auto joined = concat_ffmpeg(inputs, at("out.mp4"), at(".out.mp4.lv-tmp.mp4"));

  ASSERT_FALSE(joined);
  EXPECT_EQ(joined.error().text(), "encode failed: ffmpeg: Invalid data found");
  EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{"a.mp4", "b.mp4", "bin"}));
}

TEST_F(ConcatFfmpeg, AProgramThatHangsIsStoppedAndReaped) {
  const std::filesystem::path bin = at("bin");
  std::filesystem::create_directory(bin);
  // With exec the sleep takes over the shell's process, so stopping the child stops the sleep
  // itself and leaves no grandchild.
  write_fake_ffmpeg(bin, R"(case "$*" in *"-f concat"*) exec /bin/sleep 60 ;; esac)");
  PathOverride path(bin.string());
  for (const char* name : {"a.mp4", "b.mp4"}) std::ofstream(at(name)) << "movie";
  const std::filesystem::path inputs[] = {at("a.mp4"), at("b.mp4")};

  // The two limits differ so that the message shows which one applied: 0.3 s means the join is
  // held to stall, not to short_run.
  const auto joined = concat_ffmpeg(inputs, at("out.mp4"), at(".out.mp4.lv-tmp.mp4"),
                                    {.short_run = std::chrono::seconds(5), .stall = std::chrono::milliseconds(300)});

  ASSERT_FALSE(joined);
  EXPECT_EQ(joined.error().text(), "encode failed: ffmpeg: no progress for 0.3 s, stopped");
  EXPECT_TRUE(child_processes().empty());
  EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{"a.mp4", "b.mp4", "bin"}));
}

TEST_F(ConcatFfmpeg, JoinsRealMoviesIntoOneThatPlays) {
  // The first part has no sound and the second has an apostrophe in its name, so the real ffmpeg
  // has to accept both the silent copy and the quoting in the list.
  make_clip(at("a.mp4"), {.seconds = 1, .sound = false});
  make_clip(at("it's.mp4"), {.seconds = 1, .sound = true});
  const std::filesystem::path inputs[] = {at("a.mp4"), at("it's.mp4")};
  const std::filesystem::path temporary = at(".joined.mp4.lv-tmp.mp4");

  ASSERT_TRUE(concat_ffmpeg(inputs, at("joined.mp4"), temporary));

  const auto streams = probe(temporary)["streams"];
  // One video and one audio stream, although the first part came without sound. The length below
  // is the sum of two clips of one second.
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(video_stream(temporary)["codec_name"], "h264");
  EXPECT_NEAR(duration_of(temporary), 2.0, 0.1);
  EXPECT_TRUE(gstreamer_plays(temporary));
  // There is no joined.mp4: on success the result stays in the temporary file, and giving it its
  // final name is left to the caller.
  EXPECT_EQ(names_in(scratch_.path()), (std::vector<std::string>{".joined.mp4.lv-tmp.mp4", "a.mp4", "it's.mp4"}));
}

}  // namespace
}  // namespace lv_media
