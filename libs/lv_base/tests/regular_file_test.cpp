/*
 * Checks RegularFile against real files, folders and pipes: what open accepts or refuses, what
 * read_at gives near and past the end, and who holds the descriptor after a move. Each test puts
 * its entries into a private temporary folder, opens them through RegularFile::open and looks at
 * the value or at the error's message. The fixture makes that folder before a test and deletes it
 * afterwards, so the tests share no files.
 */
#include "lv_base/regular_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace lv_base {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string,
    // and root_ is set only once the call has succeeded.
    std::string pattern = (fs::temp_directory_path() / "lv-regular-file-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path write(const std::string& name, const std::string& content) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(root_ / name, std::ios::binary) << content;
    return root_ / name;
  }

  fs::path root_;
};

// Asks for size() bytes in one call and cuts the string to the count that came back, so a short
// read gives a shorter string. A failed read is recorded as a test failure and gives an empty one.
std::string read_all(const RegularFile& file) {
  std::string out(file.size(), '\0');
  auto n = file.read_at(0, std::span(reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
  EXPECT_TRUE(n);
  out.resize(n ? *n : 0);
  return out;
}

TEST_F(RegularFileTest, ReadsARegularFileByOffset) {
  auto file = RegularFile::open(write("picture.png", "0123456789"));
  ASSERT_TRUE(file) << file.error().message;
  EXPECT_EQ(file->size(), 10u);

  std::vector<std::uint8_t> buffer(4);
  struct Case {
    std::uint64_t offset;
    std::size_t count;
    std::string expected;
  };
  // With ten bytes in the file, offset 7 leaves three, so asking for 4 gives "789". Offset 10 and
  // one far beyond succeed with a count of 0; reaching the end is not an error.
  for (const Case& c : {Case{0, 4, "0123"}, Case{7, 4, "789"}, Case{10, 4, ""}, Case{1u << 30, 4, ""}}) {
    SCOPED_TRACE(c.offset);
    auto n = file->read_at(c.offset, std::span(buffer).first(c.count));
    ASSERT_TRUE(n) << n.error().message;
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + long(*n)), c.expected);
  }
}

// Everything that is not a regular file is refused at once, also through a symbolic link.
TEST_F(RegularFileTest, RefusesWhatIsNotARegularFile) {
  ASSERT_EQ(::mkfifo((root_ / "pipe.png").c_str(), 0600), 0);
  fs::create_symlink(root_ / "pipe.png", root_ / "link-to-pipe.png");
  fs::create_directory(root_ / "folder.png");
  struct Case {
    fs::path path;
    std::string message;
  };
  const Case cases[] = {
      {root_ / "pipe.png", "not a regular file"},    {root_ / "link-to-pipe.png", "not a regular file"},
      {"/dev/zero", "not a regular file"},           {"/dev/null", "not a regular file"},
      {root_ / "folder.png", std::strerror(EISDIR)}, {root_ / "missing.png", std::strerror(ENOENT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    // Opening a pipe that nobody writes to must not wait for a writer.
    auto pending = std::async(std::launch::async, [&] { return RegularFile::open(c.path); });
    // The open runs on its own thread, so one that blocks shows up here as a timeout instead of
    // hanging the whole test program.
    if (pending.wait_for(10s) != std::future_status::ready) {
      ADD_FAILURE() << "open is still waiting";
      const int writer = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK);  // lets it go on
      pending.wait();
      if (writer >= 0) ::close(writer);
      continue;
    }
    auto file = pending.get();
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().message, c.message);
  }
}

TEST_F(RegularFileTest, RefusesAPipeEvenWithAWriter) {
  ASSERT_EQ(::mkfifo((root_ / "fed.png").c_str(), 0600), 0);
  // The reading end has to come first: a non-blocking open for writing fails with ENXIO while a
  // pipe has no reader.
  const int reader_end = ::open((root_ / "fed.png").c_str(), O_RDONLY | O_NONBLOCK);
  const int writer = ::open((root_ / "fed.png").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  // Four bytes now wait in the pipe, so an open would not block and a read would find data; only
  // the file's type is left as a ground for refusal.
  ASSERT_EQ(::write(writer, "\x89PNG", 4), 4);
  auto file = RegularFile::open(root_ / "fed.png");
  ::close(writer);
  ::close(reader_end);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message, "not a regular file");
}

// The C name of such a path would stop at the NUL and name another file, which exists here.
TEST_F(RegularFileTest, RefusesAPathWithANulByte) {
  const fs::path shorter = write("a", "other file");
  // The explicit length 5 keeps the leading NUL, which would otherwise end the literal at once.
  // The path becomes "a", NUL, ".png".
  const fs::path with_nul(shorter.native() + std::string("\0.png", 5));
  auto file = RegularFile::open(with_nul);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message, "path contains a NUL byte");
  EXPECT_EQ(file.error().code, std::errc::invalid_argument);
}

TEST_F(RegularFileTest, AFileThatShrinksGivesShortReads) {
  const fs::path path = write("shrinking.png", std::string(8192, 'x'));
  auto file = RegularFile::open(path);
  ASSERT_TRUE(file);
  ASSERT_EQ(::truncate(path.c_str(), 100), 0);
  EXPECT_EQ(file->size(), 8192u) << "the length seen when it was opened";
  // read_all still asks for 8192 bytes, because size() did not change, and gets the 100 that are
  // left.
  EXPECT_EQ(read_all(*file), std::string(100, 'x'));
}

// Libraries that want a path reach the file that was checked, not whatever bears its name now.
TEST_F(RegularFileTest, ReopenPathNamesTheOpenedFile) {
  const fs::path path = write("picture.png", "checked");
  auto file = RegularFile::open(path);
  ASSERT_TRUE(file);
  fs::remove(path);
  // A pipe takes over the name, so a reopen that went by name would be refused; the removed file's
  // data stays alive through the open descriptor.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  auto again = RegularFile::open(file->reopen_path());
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(read_all(*again), "checked");
}

TEST_F(RegularFileTest, MovedFromFileKeepsNoDescriptor) {
  auto file = RegularFile::open(write("one.png", "1"));
  ASSERT_TRUE(file);
  const int fd = file->descriptor();
  RegularFile moved = std::move(*file);
  EXPECT_EQ(file->descriptor(), -1);
  EXPECT_EQ(moved.descriptor(), fd);
  // The second file is opened while `moved` still holds `fd`, so it gets another number. That lets
  // the check below find the old number closed rather than reused.
  moved = *RegularFile::open(write("two.png", "22"));
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the replaced descriptor is closed";
  EXPECT_EQ(read_all(moved), "22");
}

}  // namespace
}  // namespace lv_base
