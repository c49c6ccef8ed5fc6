#include "lv_app_lib/lib.hpp"

int main(int argc, char** argv) { return lv_app_lib::run(argc, argv); }
