#pragma once

namespace lv_app_lib {

// Runs the program with its command line; returns the process exit status.
int run(int argc, char** argv);

}  // namespace lv_app_lib
