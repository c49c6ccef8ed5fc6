/*
 * Serves admitted files over HTTP with libsoup. Admitting a file records its path under a number
 * and builds an address from the token, that number and the name; a request for that address is
 * mapped back to the path, the file is opened, the range settled and the body fed out in pieces.
 * The list of files is shared by callers and the server thread under a mutex, while the libsoup
 * server is created, run and released on its own thread. Starting waits until listening has
 * succeeded or failed, and destruction stops the loop and joins the thread before freeing either.
 */
#include "lv_media_server/media_server.hpp"

#include <libsoup/soup.h>
#include <sys/random.h>

#include <array>
#include <cstdint>
#include <fmt/format.h>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "lv_base/overloaded.hpp"
#include "lv_base/regular_file.hpp"
#include "lv_media_server/byte_range.hpp"
#include "lv_media_server/media_type.hpp"

namespace lv_media_server {
namespace {

// Big enough that a 1080p stream costs few wake-ups, small enough that many open answers stay cheap.
constexpr std::size_t piece_size = 256 * 1024;

// Sixteen bytes become two hex digits each, so the token has 32 characters and can stand in an
// address unescaped. The zero padding keeps that length fixed: a byte of 10 gives "0a". Fewer
// bytes than asked for count as a failure.
std::expected<std::string, ServerError> draw_token() {
  std::array<unsigned char, 16> bytes{};
  if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    return std::unexpected(ServerError{"no random bytes for the media server's token"});
  }
  std::string token;
  for (unsigned char byte : bytes) token += fmt::format("{:02x}", byte);
  return token;
}

// Same time whatever the first differing byte, so the token cannot be found a byte at a time.
bool same_secret(std::string_view a, std::string_view b) {
  // The loop below indexes both texts by the length of the first, so unequal lengths must leave
  // here.
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

// Percent-escapes the last path component, so "clip one.mp4" becomes "clip%20one.mp4". GLib
// allocates the result, which is copied and then freed with g_free.
std::string escaped_name(const std::filesystem::path& file) {
  char* escaped = g_uri_escape_string(file.filename().c_str(), nullptr, FALSE);
  std::string name = escaped;
  g_free(escaped);
  return name;
}

// One answer being written: the file stays open until the last piece is handed over, so a file
// deleted meanwhile still finishes the answer it began.
struct Stream {
  lv_base::RegularFile file;
  // Offset of the next byte to read. For bytes 400..599 it starts at 400 with `end` at 600, and
  // the answer is finished once the two meet.
  std::uint64_t next = 0;
  std::uint64_t end = 0;  // one past the last byte to send
};

// Adds one piece to the body, or completes the body when nothing is left. It runs once to start
// the answer and again after each written piece. With full reads, 576543 bytes go out as 262144,
// 262144 and 52255, and a fourth call completes the body.
void append_next_piece(SoupServerMessage* message, Stream& stream) {
  SoupMessageBody* body = soup_server_message_get_response_body(message);
  if (stream.next >= stream.end) {
    soup_message_body_complete(body);
    return;
  }
  std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece_size, stream.end - stream.next));
  std::vector<std::uint8_t> piece(want);
  auto got = stream.file.read_at(stream.next, piece);
  if (!got || *got == 0) {
    // The file shrank under us: end here; the client sees a short answer and asks again.
    stream.next = stream.end;
    soup_message_body_complete(body);
    return;
  }
  // Advances by what was read, not by what was wanted, so a short read is continued from the right
  // byte next time.
  stream.next += *got;
  // The piece is a local buffer that dies on return, so libsoup must take a copy.
  soup_message_body_append(body, SOUP_MEMORY_COPY, piece.data(), *got);
}

}  // namespace

struct MediaServer::Impl {
  std::string page_origin;
  std::string token;
  std::string origin;

  // Guards both containers below: callers add to them while the server thread looks numbers up.
  std::mutex files_mutex;
  std::vector<std::filesystem::path> files;                // index = the number in the address
  std::map<std::filesystem::path, std::size_t> numbers;   // guarded by files_mutex

  // The context and loop are made by the starting thread and outlive the server thread; the server
  // itself is touched only on that thread.
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  SoupServer* server = nullptr;
  std::thread thread;

  // Maps a request path to an admitted file, or to nothing if any part does not fit. The token is
  // compared before the number is read. "/<token>/0/x" and "/<token>/0" both give file 0, as the
  // name is not looked at.
  std::optional<std::filesystem::path> admitted(std::string_view request_path) {
    // "/<token>/<number>/<name>": the name is only there for the player's sake.
    if (!request_path.starts_with('/')) return std::nullopt;
    request_path.remove_prefix(1);
    auto slash = request_path.find('/');
    if (slash == std::string_view::npos || !same_secret(request_path.substr(0, slash), token)) {
      return std::nullopt;
    }
    request_path.remove_prefix(slash + 1);
    slash = request_path.find('/');
    std::string_view number_text = request_path.substr(0, slash);
    std::size_t number = 0;
    // Nine digits at most keep the sum below at 999999999 or less, so it cannot overflow.
    if (number_text.empty() || number_text.size() > 9) return std::nullopt;
    for (char c : number_text) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    std::lock_guard lock(files_mutex);
    if (number >= files.size()) return std::nullopt;
    // Returned as a copy, because once the lock is released another admission may grow the vector
    // and move its elements.
    return files[number];
  }

  // Answers one request on the server thread. The checks run in a fixed order: address, method,
  // file, range. Headers and status are settled before the first piece of the body is appended.
  void answer(SoupServerMessage* message, const char* path) {
    SoupMessageHeaders* out = soup_server_message_get_response_headers(message);
    // Set before the first return, so refusals carry these headers too.
    soup_message_headers_replace(out, "Access-Control-Allow-Origin", page_origin.c_str());
    soup_message_headers_replace(out, "Vary", "Origin");
    soup_message_headers_replace(out, "Cache-Control", "no-store");

    std::string_view method = soup_server_message_get_method(message);
    auto file = admitted(path);
    if (!file) {
      soup_server_message_set_status(message, SOUP_STATUS_FORBIDDEN, nullptr);
      return;
    }
    if (method == "OPTIONS") {
      soup_message_headers_replace(out, "Access-Control-Allow-Methods", "GET, HEAD, OPTIONS");
      soup_message_headers_replace(out, "Access-Control-Allow-Headers", "Range");
      soup_message_headers_replace(out, "Access-Control-Max-Age", "600");
      soup_server_message_set_status(message, SOUP_STATUS_NO_CONTENT, nullptr);
      return;
    }
    if (method != "GET" && method != "HEAD") {
      soup_message_headers_replace(out, "Allow", "GET, HEAD, OPTIONS");
      soup_server_message_set_status(message, SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
      return;
    }
    // Opened anew for each request, as only the path was kept at admission. The size is taken from
    // this opened file and used for the range and all the lengths.
    auto opened = lv_base::RegularFile::open(*file);
    if (!opened) {  // deleted or replaced by something that is not a file since it was admitted
      soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
      return;
    }
    std::uint64_t size = opened->size();
    soup_message_headers_replace(out, "Accept-Ranges", "bytes");
    soup_message_headers_replace(out, "Access-Control-Expose-Headers",
                                 "Content-Range, Content-Length, Accept-Ranges");
    soup_message_headers_set_content_type(out, std::string(media_type_of(*file)).c_str(), nullptr);

    const char* range_header =
        soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Range");
    // A missing header comes back as a null pointer, from which a string_view must not be built.
    RangeAnswer range = answer_range(range_header ? range_header : "", size);
    std::uint64_t first = 0;
    std::uint64_t length = size;
    bool unsatisfiable = false;
    std::visit(lv_base::Overloaded{
                   [](const WholeFile&) {},
                   [&](const ByteSpan& span) {
                     first = span.first;
                     length = span.length();
                     soup_message_headers_replace(
                         out, "Content-Range",
                         fmt::format("bytes {}-{}/{}", span.first, span.last, size).c_str());
                     soup_server_message_set_status(message, SOUP_STATUS_PARTIAL_CONTENT, nullptr);
                   },
                   [&](const Unsatisfiable&) { unsatisfiable = true; },
               },
               range);
    // A return inside the visitor would leave only the lambda, so the flag carries the outcome out
    // here.
    if (unsatisfiable) {
      soup_message_headers_replace(out, "Content-Range", fmt::format("bytes */{}", size).c_str());
      soup_server_message_set_status(message, SOUP_STATUS_REQUESTED_RANGE_NOT_SATISFIABLE, nullptr);
      return;
    }
    if (std::holds_alternative<WholeFile>(range)) {
      soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
    }
    // This is the length of the span, not of the file: 200 for bytes 400..599 of 1000. It is set
    // before HEAD leaves, so HEAD reports the same length as GET.
    soup_message_headers_set_encoding(out, SOUP_ENCODING_CONTENT_LENGTH);
    soup_message_headers_set_content_length(out, static_cast<goffset>(length));
    if (method == "HEAD" || length == 0) return;

    // The body is handed over a piece at a time: each written piece asks for the next one.
    SoupMessageBody* body = soup_server_message_get_response_body(message);
    // Without this libsoup would keep every written piece until the message ends, and a long video
    // would pile up in memory.
    soup_message_body_set_accumulate(body, FALSE);
    // The signal connection owns the stream: its destroy notify deletes it when the handler goes
    // away with the message, even if the client hangs up halfway.
    auto* stream = new Stream{std::move(*opened), first, first + length};
    g_signal_connect_data(
        message, "wrote-chunk",
        G_CALLBACK(+[](SoupServerMessage* written, gpointer data) {
          append_next_piece(written, *static_cast<Stream*>(data));
        }),
        stream, +[](gpointer data, GClosure*) { delete static_cast<Stream*>(data); },
        G_CONNECT_DEFAULT);
    // The signal fires only after a piece was written, so the first one has to be pushed by hand.
    append_next_piece(message, *stream);
  }
};

MediaServer::MediaServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Draws the token, then starts the server thread and blocks until that thread reports an origin or
// an error through the promise.
std::expected<std::unique_ptr<MediaServer>, ServerError> MediaServer::start(std::string page_origin) {
  auto token = draw_token();
  if (!token) return std::unexpected(token.error());
  auto impl = std::make_unique<Impl>();
  impl->page_origin = std::move(page_origin);
  impl->token = std::move(*token);
  impl->context = g_main_context_new();
  impl->loop = g_main_loop_new(impl->context, FALSE);

  // The server belongs to the context that is the thread default when it starts listening, so it is
  // made on its own thread: slow disks never hold up the windows, and the windows never hold it up.
  std::promise<std::expected<std::string, ServerError>> listening;
  auto ready = listening.get_future();
  // Moving the unique_ptr later does not move the Impl itself, so this pointer stays valid until
  // the thread has been joined.
  Impl* raw = impl.get();
  impl->thread = std::thread([raw, &listening] {
    g_main_context_push_thread_default(raw->context);
    raw->server = soup_server_new("server-header", "", nullptr);
    soup_server_add_handler(
        raw->server, nullptr,
        +[](SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
          static_cast<Impl*>(data)->answer(message, path);
        },
        raw, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system choose a free port, which is read back from the server's addresses
    // below.
    if (!soup_server_listen_local(raw->server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      std::string message = fmt::format("the media server cannot listen: {}", error->message);
      g_error_free(error);
      g_clear_object(&raw->server);
      g_main_context_pop_thread_default(raw->context);
      listening.set_value(std::unexpected(ServerError{message}));
      return;
    }
    GSList* uris = soup_server_get_uris(raw->server);
    int port = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : -1;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    listening.set_value(fmt::format("http://127.0.0.1:{}", port));
    g_main_loop_run(raw->loop);
    soup_server_disconnect(raw->server);
    g_clear_object(&raw->server);
    g_main_context_pop_thread_default(raw->context);
  });
  // On failure the thread has already left its lambda or is about to. It is joined first, as
  // destroying a joinable std::thread ends the program and the thread still uses the context.
  auto origin = ready.get();
  if (!origin) {
    impl->thread.join();
    g_main_loop_unref(impl->loop);
    g_main_context_unref(impl->context);
    impl->loop = nullptr;
    impl->context = nullptr;
    return std::unexpected(origin.error());
  }
  impl->origin = std::move(*origin);
  return std::unique_ptr<MediaServer>(new MediaServer(std::move(impl)));
}

// Asks the loop to quit through its own context, then waits for the thread to release the server.
// The loop and context are freed only after the join. It must not run on the server thread, which
// would then wait for itself.
MediaServer::~MediaServer() {
  if (!impl_ || !impl_->loop) return;
  g_main_context_invoke(
      impl_->context, +[](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      impl_->loop);
  impl_->thread.join();
  g_main_loop_unref(impl_->loop);
  g_main_context_unref(impl_->context);
}

// Needs no lock: the origin is written before the object is handed out and not changed afterwards.
std::string MediaServer::origin() const { return impl_->origin; }

// Opens the file only to check it; the handle is closed on return and the path is what is kept.
std::expected<std::string, ServerError> MediaServer::admit(const std::filesystem::path& file) {
  auto opened = lv_base::RegularFile::open(file);
  if (!opened) return std::unexpected(ServerError{opened.error().message});
  std::error_code error;
  // Resolves links and dots so that different spellings share one entry. The name in the address
  // and the content type thus come from the resolved file.
  std::filesystem::path canonical = std::filesystem::canonical(file, error);
  if (error) canonical = file;
  std::size_t number = 0;
  {
    std::lock_guard lock(impl_->files_mutex);
    // A new path gets the current size as its number and is pushed at that index under the same
    // lock, so number and index agree. Admitting A, B, A gives 0, 1, 0 and leaves two entries.
    auto [place, added] = impl_->numbers.try_emplace(canonical, impl_->files.size());
    if (added) impl_->files.push_back(canonical);
    number = place->second;
  }
  return fmt::format("{}/{}/{}/{}", impl_->origin, impl_->token, number, escaped_name(canonical));
}

}  // namespace lv_media_server
