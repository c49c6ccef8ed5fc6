// lv-svg-render: draws one untrusted SVG drawing for the engine under limits it sets on itself before
// it reads the drawing (protocol in svg/helper_protocol.hpp).

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "out_of_memory.hpp"
#include "svg/draw.hpp"
#include "svg/helper_protocol.hpp"

namespace {

namespace helper = lv_engine::svg::helper;

bool parse(const char* text, std::uint64_t& value) {
  const std::string_view s(text);
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  return error == std::errc() && end == s.data() + s.size();
}

void limit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit value{soft, hard};
  if (::setrlimit(resource, &value) != 0) {
    std::perror("lv-svg-render: setrlimit");
    std::_Exit(helper::kExitUsage);
  }
}

void limit_self(std::uint64_t address_space, std::uint64_t cpu_seconds) {
  // SIGXCPU at the limit, SIGKILL a second later; no core file for either.
  limit(RLIMIT_CPU, cpu_seconds, cpu_seconds + 1);
  limit(RLIMIT_CORE, 0, 0);
#if defined(__SANITIZE_ADDRESS__)
  (void)address_space;  // the sanitizer's shadow memory alone reserves terabytes of address space
#else
  limit(RLIMIT_AS, address_space, address_space);
#endif
  // Each further allocation arena reserves 64 MiB of address space up front: one arena keeps the
  // limit about the drawing rather than the number of threads.
  ::mallopt(M_ARENA_MAX, 1);
}

std::string read_all(int fd) {
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, std::size_t(n));
  }
}

bool write_all(const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, size -= std::size_t(n);
  }
  return true;
}

int answer(const helper::Reply& reply, const void* body, std::size_t size) {
  return write_all(&reply, sizeof reply) && write_all(body, size) ? 0 : 1;
}

int draw_and_answer(int argc, char** argv) {
  std::uint64_t max_pixels = 0, address_space = 0, cpu_seconds = 0;
  if (argc != 4 || !parse(argv[1], max_pixels) || !parse(argv[2], address_space) ||
      !parse(argv[3], cpu_seconds)) {
    std::fputs("usage: lv-svg-render MAX_PIXELS ADDRESS_SPACE_BYTES CPU_SECONDS < drawing.svg\n", stderr);
    return helper::kExitUsage;
  }
  limit_self(address_space, cpu_seconds);
  lv_svg_render::report_exhaustion_as_out_of_memory();
  try {
    const std::string text = read_all(STDIN_FILENO);
    auto drawing = lv_engine::svg::draw(text, max_pixels);
    if (drawing) {
      const auto rgba = drawing->rgba();
      return answer({helper::Status::drawn, drawing->width(), drawing->height(), 0}, rgba.data(),
                    rgba.size());
    }
    // A canvas that could not be made, or a render that gave up, for want of memory.
    if (lv_svg_render::allocation_failed()) return helper::kExitOutOfMemory;
    const lv_engine::svg::Refusal& refusal = drawing.error();
    if (refusal.too_large)
      return answer({helper::Status::too_large, refusal.width, refusal.height, 0}, nullptr, 0);
    return answer({helper::Status::refused, 0, 0, std::uint32_t(refusal.text.size())}, refusal.text.data(),
                  refusal.text.size());
  } catch (const std::bad_alloc&) {
    return helper::kExitOutOfMemory;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The answer is written straight to the descriptor; nothing else needs an orderly shutdown, and
  // tearing down the libraries' process-wide caches (fonts, types) would only cost time.
  std::_Exit(draw_and_answer(argc, argv));
}
