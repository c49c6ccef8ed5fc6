/*
 * Lets libzip write an archive into a stdio stream that the caller opened, by answering the source
 * commands libzip sends. Writing, seeking and telling go to the stream, while reading is refused.
 * A failed stream call is recorded twice: in the sink's zip error, which libzip fetches through
 * ZIP_SOURCE_ERROR, and in write_errno for the caller.
 */
#include "zip_sink.hpp"

#include <sys/types.h>

#include <cerrno>
#include <cstdio>

namespace lv_ora {
namespace {

// Must come straight after the failing call, before anything else can change errno. A later
// failure leaves the first write_errno in place.
zip_int64_t fail(ZipSink& sink, int zip_code) {
  if (sink.write_errno == 0) sink.write_errno = errno;
  zip_error_set(&sink.error, zip_code, errno);
  return -1;
}

zip_int64_t seek(ZipSink& sink, void* data, zip_uint64_t length) {
  const auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &sink.error);
  if (args == nullptr) return -1;
  if (fseeko(sink.stream, static_cast<off_t>(args->offset), args->whence) != 0)
    return fail(sink, ZIP_ER_SEEK);
  return 0;
}

zip_int64_t on_sink_command(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  ZipSink& sink = *static_cast<ZipSink*>(user);
  switch (command) {
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_WRITABLE;
    // The archive starts empty: there is nothing to read.
    case ZIP_SOURCE_STAT: zip_error_set(&sink.error, ZIP_ER_READ, ENOENT); return -1;
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL: zip_error_set(&sink.error, ZIP_ER_OPNOTSUPP, 0); return -1;
    // Nothing is flushed, closed or undone here: the stream and the sink belong to the caller, and
    // bytes may still sit in stdio's buffer after a commit.
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_COMMIT_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_WRITE: {
      const std::size_t written = std::fwrite(data, 1, length, sink.stream);
      if (written != length) return fail(sink, ZIP_ER_WRITE);
      return static_cast<zip_int64_t>(written);
    }
    case ZIP_SOURCE_SEEK_WRITE: return seek(sink, data, length);
    case ZIP_SOURCE_TELL_WRITE: {
      const off_t at = ftello(sink.stream);
      if (at < 0) return fail(sink, ZIP_ER_TELL);
      return at;
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&sink.error, data, length);
    default: break;
  }
  zip_error_set(&sink.error, ZIP_ER_OPNOTSUPP, 0);
  return -1;
}

}  // namespace

zip_source_t* zip_sink_source(ZipSink& sink, zip_error_t* error) {
  zip_error_init(&sink.error);
  return zip_source_function_create(on_sink_command, &sink, error);
}

}  // namespace lv_ora
