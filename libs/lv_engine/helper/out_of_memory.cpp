#include "out_of_memory.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "svg/helper_protocol.hpp"

namespace lv_svg_render {
namespace {

std::atomic<bool> failed{false};

void on_fatal_signal(int signal) {
  if (failed.load()) _exit(lv_engine::svg::helper::kExitOutOfMemory);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

bool allocation_failed() { return failed.load(); }

void report_exhaustion_as_out_of_memory() {
  // A stack that cannot grow faults as well; the handler needs a stack of its own then.
  static char alternate[1 << 16];
  stack_t stack{};
  stack.ss_sp = alternate;
  stack.ss_size = sizeof alternate;
  ::sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGABRT, SIGSEGV, SIGBUS}) ::sigaction(signal, &action, nullptr);
}

}  // namespace lv_svg_render

// The C library's allocator stays in charge; these wrappers only watch for its failures. AddressSanitizer
// replaces the allocator itself (and such builds run without an address-space limit).
#if !defined(__SANITIZE_ADDRESS__)
namespace lv_svg_render {
namespace {

void* noted(void* p, std::size_t size) {
  if (p == nullptr && size != 0) failed.store(true);
  return p;
}

}  // namespace
}  // namespace lv_svg_render

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t size) { return lv_svg_render::noted(__libc_malloc(size), size); }
void* calloc(std::size_t count, std::size_t size) {
  return lv_svg_render::noted(__libc_calloc(count, size), count * size);
}
void* realloc(void* p, std::size_t size) { return lv_svg_render::noted(__libc_realloc(p, size), size); }
void* memalign(std::size_t alignment, std::size_t size) {
  return lv_svg_render::noted(__libc_memalign(alignment, size), size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = memalign(alignment, size);
  if (p == nullptr && size != 0) return ENOMEM;
  *out = p;
  return 0;
}
}
#endif
