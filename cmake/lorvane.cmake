# Helpers shared by every component so that each folder's CMakeLists stays a short list of files.

find_package(GTest REQUIRED)
include(GoogleTest)

# Warnings are errors on our own code only; third-party headers come in as SYSTEM includes.
add_library(lv_warnings INTERFACE)
target_compile_options(lv_warnings INTERFACE -Wall -Wextra -Werror)

# Components and their tests are compiled in batches of files (unity builds): parsing the headers the files
# share (the JSON library, GoogleTest) costs more than compiling most files, and a batch parses them once.
# So names at file scope, anonymous namespaces included, must be unique across a component's files. A build
# with LV_UNITY_BUILD=OFF compiles each file alone, which shows a file that leans on its batch's includes.
option(LV_UNITY_BUILD "Compile each component's files in batches" ON)

# lv_library(NAME SOURCES ...): a static component library with its public headers in include/.
function(lv_library name)
  add_library(${name} STATIC ${ARGN})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${LV_UNITY_BUILD})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PRIVATE lv_warnings)
endfunction()

# lv_tests(NAME SOURCES ... LIBS ...): one GoogleTest executable per component, each test a CTest entry.
function(lv_tests name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${LV_UNITY_BUILD})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main lv_warnings)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

# lv_test_probe(NAME SOURCE file FOR tests_target AS MACRO LIBS ...): a program that the tests of
# `tests_target` run in a process of their own, so that what one operation costs in memory and time is
# measured alone (lv_test::run_child); its path reaches those tests as the macro MACRO.
function(lv_test_probe name)
  cmake_parse_arguments(P "" "SOURCE;FOR;AS" "LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCE})
  target_link_libraries(${name} PRIVATE ${P_LIBS} lv_test_support lv_warnings)
  target_compile_definitions(${P_FOR} PRIVATE ${P_AS}="$<TARGET_FILE:${name}>")
  add_dependencies(${P_FOR} ${name})
endfunction()

# lv_display_test(NAME name SCREEN WxHxDEPTH TIMEOUT seconds [SESSION_BUS] [LABELS ...] COMMAND ...): a test
# on an X server of its own (tests/support/run-on-xvfb), with its own home and runtime folders, and with
# SESSION_BUS a private session bus. Such tests need no lock among themselves: each server picks a free
# display number itself. Only when LV_DISPLAY_TESTS is set (Xvfb and xauth found).
find_program(XVFB_PROGRAM Xvfb)
find_program(XAUTH_PROGRAM xauth)
find_program(DBUS_RUN_SESSION dbus-run-session)
if(XVFB_PROGRAM AND XAUTH_PROGRAM)
  set(LV_DISPLAY_TESTS ON)
else()
  message(WARNING "the tests on an X server are disabled: Xvfb and xauth are needed")
endif()
function(lv_display_test)
  cmake_parse_arguments(D "SESSION_BUS" "NAME;SCREEN;TIMEOUT" "LABELS;COMMAND" ${ARGN})
  set(bus "")
  if(D_SESSION_BUS)
    set(bus ${DBUS_RUN_SESSION} --)
  endif()
  add_test(NAME ${D_NAME} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-on-xvfb ${D_SCREEN} ${bus} ${D_COMMAND})
  set_tests_properties(${D_NAME} PROPERTIES TIMEOUT ${D_TIMEOUT} LABELS "display;${D_LABELS}")
endfunction()

# lv_benchmark(NAME SOURCES ... LIBS ...): a Google Benchmark program in build/bench. Benchmarks are left
# out of the default build, so `make test` never compiles them; `make bench` builds the target
# `benchmarks`, which gathers them all.
find_package(benchmark REQUIRED)
add_custom_target(benchmarks)
function(lv_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark lv_warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(benchmarks ${name})
endfunction()
