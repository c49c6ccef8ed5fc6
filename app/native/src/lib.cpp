#include "lv_app_lib/lib.hpp"

namespace lv_app_lib {

int run(int /*argc*/, char** /*argv*/) { return 0; }

}  // namespace lv_app_lib
