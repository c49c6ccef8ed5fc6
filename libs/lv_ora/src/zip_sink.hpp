#pragma once
// libzip writes archives through a source; this one writes into a stream we opened ourselves, so the
// file's name, creation and durability stay in our hands instead of libzip's own temporary file.

#include <zip.h>

#include <cstdio>

namespace lv_ora {

struct ZipSink {
  std::FILE* stream = nullptr;
  int write_errno = 0;  // the system's error of the first failed write or seek, for the caller's message
  zip_error_t error{};

  ZipSink() = default;
  ZipSink(const ZipSink&) = delete;
  ZipSink& operator=(const ZipSink&) = delete;
  ~ZipSink() { zip_error_fini(&error); }
};

// A source starting a new, empty archive on `sink`, which must outlive it.
zip_source_t* zip_sink_source(ZipSink& sink, zip_error_t* error);

}  // namespace lv_ora
