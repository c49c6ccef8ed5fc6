// Starts a take with the recorder named on the command line, says so on standard output, then waits
// to be killed: the test then looks whether the recorder died with it.

#include <unistd.h>

#include <cstdio>

#include "lv_record/recording.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  auto recording = lv_record::Recording::start({0, 0, 640, 480}, true, {argv[1], ":99", {{0, 0, 640, 480, true}}},
                                               {std::chrono::milliseconds(100), std::chrono::milliseconds(300),
                                                std::chrono::seconds(2), std::chrono::milliseconds(10)});
  if (!recording || !recording->resume()) return 1;
  std::puts("recording");
  std::fflush(stdout);
  for (;;) ::pause();
}
