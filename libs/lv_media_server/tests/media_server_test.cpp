// Drives the server through a real HTTP client (libsoup's session) over the loopback interface.
#include "lv_media_server/media_server.hpp"

#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "lv_media_server/media_type.hpp"

namespace lv_media_server {
namespace {

// What the tests look at in an answer, copied out so that the libsoup objects can be released
// inside the fetch.
struct Reply {
  unsigned status = 0;
  std::string body;
  std::string content_range;
  // Stays empty unless the answer was framed by a Content-Length.
  std::optional<std::int64_t> content_length;
  std::string allow_origin;
  std::string content_type;
};

// Gives each test its own folder, a 1000-byte clip, a running server and a client session.
class MediaServerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's files.
    folder_ = std::filesystem::temp_directory_path() /
              ("lv-media-server-" + std::to_string(getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    // Steps of 7 through 26 letters give a, h, o, v, c and so on, repeating only every 26 bytes,
    // so a range that is off by one shows up in the body.
    for (int i = 0; i < 1000; ++i) content_ += static_cast<char>('a' + (i * 7) % 26);
    clip_ = write("clip one.mp4", content_);
    auto started = MediaServer::start("lorvane://localhost");
    ASSERT_TRUE(started) << started.error().message;
    server_ = std::move(*started);
    session_ = soup_session_new();
  }

  // Also runs when SetUp stopped at its assertion; the session and server are then still null,
  // which both calls accept.
  void TearDown() override {
    g_clear_object(&session_);
    server_.reset();
    std::filesystem::remove_all(folder_);
  }

  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Uses EXPECT because GoogleTest's ASSERT macros return without a value and so do not fit a
  // function that returns a string. A refusal is recorded and gives an empty address.
  std::string admitted(const std::filesystem::path& path) {
    auto url = server_->admit(path);
    EXPECT_TRUE(url) << (url ? "" : url.error().message);
    return url ? *url : "";
  }

  // Sends one request and waits for the full answer. Blocking here is fine because the server
  // answers on its own thread. A null range sends no Range header.
  Reply fetch(const std::string& url, const char* range = nullptr, const char* method = "GET") {
    SoupMessage* message = soup_message_new(method, url.c_str());
    EXPECT_NE(message, nullptr) << url;
    if (!message) return {};
    if (range) soup_message_headers_replace(soup_message_get_request_headers(message), "Range", range);
    GError* error = nullptr;
    GBytes* bytes = soup_session_send_and_read(session_, message, nullptr, &error);
    Reply reply;
    if (!bytes) {
      // Only a failed transfer ends up here; a status such as 403 or 416 is an ordinary reply for
      // the tests to check.
      ADD_FAILURE() << error->message;
      g_error_free(error);
      g_object_unref(message);
      return reply;
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // GLib may give a null pointer for an empty body, which a string must not be assigned from.
    reply.body.assign(data ? data : "", size);
    reply.status = soup_message_get_status(message);
    SoupMessageHeaders* headers = soup_message_get_response_headers(message);
    auto header = [&](const char* name) {
      const char* value = soup_message_headers_get_one(headers, name);
      return std::string(value ? value : "");
    };
    reply.content_range = header("Content-Range");
    reply.allow_origin = header("Access-Control-Allow-Origin");
    reply.content_type = header("Content-Type");
    // The length is asked for only under this encoding, so an answer framed otherwise is not
    // mistaken for one of length 0.
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
      reply.content_length = soup_message_headers_get_content_length(headers);
    }
    g_bytes_unref(bytes);
    g_object_unref(message);
    return reply;
  }

  std::filesystem::path folder_;
  std::string content_;
  std::filesystem::path clip_;
  std::unique_ptr<MediaServer> server_;
  SoupSession* session_ = nullptr;
};

// Port 0 is what the server asks for; the origin must name the port the system gave instead.
TEST_F(MediaServerTest, ListensOnTheLoopbackAddressOnly) {
  EXPECT_TRUE(server_->origin().starts_with("http://127.0.0.1:")) << server_->origin();
  EXPECT_NE(server_->origin(), "http://127.0.0.1:0");
}

TEST_F(MediaServerTest, ServesAnAdmittedFileWhole) {
  std::string url = admitted(clip_);
  EXPECT_TRUE(url.starts_with(server_->origin() + "/")) << url;
  EXPECT_TRUE(url.ends_with("/clip%20one.mp4")) << url;
  Reply reply = fetch(url);
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.body, content_);
  EXPECT_EQ(reply.content_type, "video/mp4");
  EXPECT_EQ(reply.allow_origin, "lorvane://localhost");
}

// Covers the first byte, the middle, the last byte, a suffix and an open end. For 400-599 the
// header must read "bytes 400-599/1000" and the body must hold those 200 bytes.
TEST_F(MediaServerTest, RangesAnswerPartialContentWithExactBounds) {
  std::string url = admitted(clip_);
  struct Case {
    const char* range;
    std::uint64_t first;
    std::uint64_t last;
  };
  for (Case c : {Case{"bytes=0-0", 0, 0}, Case{"bytes=400-599", 400, 599}, Case{"bytes=999-999", 999, 999},
                 Case{"bytes=-1", 999, 999}, Case{"bytes=700-", 700, 999}}) {
    Reply reply = fetch(url, c.range);
    EXPECT_EQ(reply.status, 206u) << c.range;
    EXPECT_EQ(reply.content_range, "bytes " + std::to_string(c.first) + "-" + std::to_string(c.last) + "/1000")
        << c.range;
    EXPECT_EQ(reply.body, content_.substr(c.first, c.last - c.first + 1)) << c.range;
  }
}

// The clip ends at byte 999, so a start of 1000 is the first that cannot be met. The reply then
// names only the size.
TEST_F(MediaServerTest, ARangePastTheEndIsUnsatisfiable) {
  std::string url = admitted(clip_);
  for (const char* range : {"bytes=1000-", "bytes=1000-1000", "bytes=5000-6000"}) {
    Reply reply = fetch(url, range);
    EXPECT_EQ(reply.status, 416u) << range;
    EXPECT_EQ(reply.content_range, "bytes */1000") << range;
  }
}

TEST_F(MediaServerTest, AnOpenRangeOverManyPiecesArrivesWhole) {
  // Several times the piece the server reads at once, and not a multiple of it: a seek into a big
  // video reads on from there to the end.
  std::string big;
  // The pattern repeats every 251 bytes, which does not divide the piece size, so a piece sent
  // twice or out of order would change the body.
  for (std::size_t i = 0; i < 700'000; ++i) big += static_cast<char>((i * 131) % 251);
  std::string url = admitted(write("big.mov", big));
  Reply reply = fetch(url, "bytes=123457-");
  EXPECT_EQ(reply.status, 206u);
  EXPECT_EQ(reply.content_range, "bytes 123457-699999/700000");
  // That is 576543 bytes, or two full pieces of 262144 and a rest of 52255.
  EXPECT_EQ(reply.body.size(), big.size() - 123457);
  // A plain truth check keeps a mismatch from printing both long strings.
  EXPECT_TRUE(reply.body == big.substr(123457));
  EXPECT_EQ(reply.content_type, "video/quicktime");
}

// HEAD must honour the range as GET does: bytes 10-19 report a length of 10, not 1000.
TEST_F(MediaServerTest, HeadTellsTheLengthWithoutABody) {
  std::string url = admitted(clip_);
  Reply whole = fetch(url, nullptr, "HEAD");
  EXPECT_EQ(whole.status, 200u);
  EXPECT_EQ(whole.content_length, 1000);
  EXPECT_EQ(whole.body, "");
  Reply part = fetch(url, "bytes=10-19", "HEAD");
  EXPECT_EQ(part.status, 206u);
  EXPECT_EQ(part.content_length, 10);
  EXPECT_EQ(part.content_range, "bytes 10-19/1000");
}

TEST_F(MediaServerTest, AddressesWithoutTheTokenOrForOtherFilesAreForbidden) {
  std::string url = admitted(clip_);
  std::string origin = server_->origin();
  std::string rest = url.substr(origin.size() + 1);  // "<token>/<number>/<name>"
  std::string token = rest.substr(0, rest.find('/'));
  ASSERT_EQ(token.size(), 32u);
  std::string wrong_token = token;
  // Changes exactly one character whatever the token begins with, so the length still matches and
  // the comparison itself has to refuse it.
  wrong_token[0] = wrong_token[0] == 'a' ? 'b' : 'a';
  // Exists on disk but is never admitted: the clip holds number 0, so number 1 must be refused.
  std::filesystem::path other = write("other.mp4", "secret");
  // The list covers a missing, altered and shortened token, then numbers that are unassigned,
  // signed, empty, hexadecimal or too long, and last a bare file path.
  for (const std::string& refused :
       {origin + "/", origin + "/0/clip%20one.mp4", origin + "/" + wrong_token + "/0/clip%20one.mp4",
        origin + "/" + token.substr(1) + "/0/clip%20one.mp4", origin + "/" + token + "/1/other.mp4",
        origin + "/" + token + "/-1/x", origin + "/" + token + "/", origin + "/" + token + "/0x0/x",
        origin + "/" + token + "/99999999999999999999/x", origin + other.string()}) {
    EXPECT_EQ(fetch(refused).status, 403u) << refused;
  }
}

// The detour through "." resolves to the same canonical path, so it finds the existing number. The
// second file gets the next number and its own content type.
TEST_F(MediaServerTest, TheSameFileKeepsItsAddressAndAnotherGetsItsOwn) {
  std::string first = admitted(clip_);
  std::string again = admitted(folder_ / "." / "clip one.mp4");
  std::string other = admitted(write("other.webm", "webm bytes"));
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  EXPECT_EQ(fetch(other).body, "webm bytes");
  EXPECT_EQ(fetch(other).content_type, "video/webm");
}

TEST_F(MediaServerTest, RefusesToAdmitWhatIsNotARegularFile) {
  EXPECT_FALSE(server_->admit(folder_));
  EXPECT_FALSE(server_->admit(folder_ / "missing.mp4"));
  // The explicit length keeps the NUL inside the path; built from the literal alone, the string
  // would end at "clip".
  EXPECT_FALSE(server_->admit(std::filesystem::path(std::string("clip\0.mp4", 9))));
  std::filesystem::path fifo = folder_ / "pipe.mp4";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A plain blocking open for reading would wait here until some writer opened the pipe.
  EXPECT_FALSE(server_->admit(fifo));  // and does not hang on it
}

// Admission keeps the path, not an open file, so the removal shows at the next request. The
// address itself is still known, hence 404 and not 403.
TEST_F(MediaServerTest, AFileDeletedAfterItWasAdmittedIsNotFound) {
  std::string url = admitted(clip_);
  std::filesystem::remove(clip_);
  EXPECT_EQ(fetch(url).status, 404u);
}

// The preflight is answered without a body but with the page's origin. A method outside GET, HEAD
// and OPTIONS gets 405 even at a valid address.
TEST_F(MediaServerTest, OptionsAnswersThePagesPreflight) {
  std::string url = admitted(clip_);
  Reply reply = fetch(url, nullptr, "OPTIONS");
  EXPECT_EQ(reply.status, 204u);
  EXPECT_EQ(reply.allow_origin, "lorvane://localhost");
  EXPECT_EQ(fetch(url, nullptr, "POST").status, 405u);
}

// Only the name matters here, so none of these files need to exist.
TEST(MediaTypeTest, FollowsTheExtensionInAnyCase) {
  EXPECT_EQ(media_type_of("a/b.MP4"), "video/mp4");
  EXPECT_EQ(media_type_of("clip.m4v"), "video/mp4");
  EXPECT_EQ(media_type_of("clip.mkv"), "video/x-matroska");
  EXPECT_EQ(media_type_of("noextension"), "application/octet-stream");
}

}  // namespace
}  // namespace lv_media_server
