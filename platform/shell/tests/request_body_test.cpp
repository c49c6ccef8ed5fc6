#include "request_body.hpp"

#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace lv_shell::detail {
namespace {

using Outcome = std::optional<std::expected<std::string, BodyRefusal>>;

// A stream over `text`, as WebKit hands a body in memory.
GInputStream* memory_stream(const std::string& text) {
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  return stream;
}

// Starts a read and runs the caller's main loop until it is done, within a generous deadline.
Outcome read_all(GInputStream* stream, std::size_t limit) {
  Outcome outcome;
  read_request_body(stream, limit, [&](auto read) { outcome = std::move(read); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!outcome && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  return outcome;
}

std::string pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return text;
}

const BodyRefusal too_large{413, "the request body is larger than the limit of 300000 bytes"};

TEST(RequestBody, ReadsWholeBodiesAndRefusesOnesPastTheLimit) {
  constexpr std::size_t limit = 300000;
  struct Case {
    const char* what;
    std::size_t size;
    bool read;
  };
  const Case cases[] = {
      {"empty", 0, true},
      {"small", 11, true},
      {"exactly one first piece", body_read_at_once, true},
      {"one byte more than a first piece", body_read_at_once + 1, true},
      {"at the limit, in several pieces", limit, true},
      {"one byte past the limit", limit + 1, false},
      {"far past the limit", 3 * limit, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string body = pattern(c.size);
    GInputStream* stream = memory_stream(body);
    Outcome outcome = read_all(stream, limit);
    g_object_unref(stream);
    ASSERT_TRUE(outcome.has_value());
    if (c.read) {
      ASSERT_TRUE(outcome->has_value()) << outcome->error().message;
      EXPECT_EQ(outcome->value().size(), body.size());
      EXPECT_TRUE(outcome->value() == body);
    } else {
      ASSERT_FALSE(outcome->has_value());
      EXPECT_EQ(outcome->error(), too_large);
    }
  }
}

// A pipe: a body that arrives slowly, written by a thread the test holds back.
class PipeBody : public ::testing::Test {
 protected:
  PipeBody() {
    EXPECT_EQ(pipe(fds), 0);
    stream = g_unix_input_stream_new(fds[0], TRUE);
  }
  ~PipeBody() override {
    if (writer.joinable()) writer.join();
    if (fds[1] >= 0) close(fds[1]);
    g_object_unref(stream);
  }
  void write_all(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
      ssize_t n = write(fds[1], text.data() + at, text.size() - at);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }
  void end() {
    close(fds[1]);
    fds[1] = -1;
  }

  int fds[2] = {-1, -1};
  GInputStream* stream = nullptr;
  std::thread writer;
};

TEST_F(PipeBody, ABodyStillArrivingLeavesTheCallerFreeAndIsReadToItsEnd) {
  const std::string body = pattern(3 * body_read_at_once + 17);
  std::atomic<bool> returned{false};
  std::atomic<bool> gave_up{false};
  // The writer sends the rest only once the call has returned, or gives up after a long wait: a
  // reader that waits on the caller's thread for bytes not yet sent makes it give up.
  writer = std::thread([&] {
    write_all(body.substr(0, 100));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!returned && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    gave_up = !returned;
    write_all(body.substr(100));
    end();
  });
  Outcome outcome;
  read_request_body(stream, max_request_body, [&](auto read) { outcome = std::move(read); });
  returned = true;
  EXPECT_FALSE(outcome.has_value());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!outcome && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->has_value());
  EXPECT_TRUE(outcome->value() == body);
  writer.join();
  EXPECT_FALSE(gave_up) << "the caller waited for the body";
}

TEST(RequestBody, AStreamThatFailsIsRefusedAsUnreadable) {
  // Reading a folder fails (EISDIR) on the first read.
  GInputStream* stream = g_unix_input_stream_new(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC), TRUE);
  Outcome outcome = read_all(stream, max_request_body);
  g_object_unref(stream);
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(outcome->has_value());
  EXPECT_EQ(outcome->error(), (BodyRefusal{400, "the request body could not be read"}));
}

}  // namespace
}  // namespace lv_shell::detail
