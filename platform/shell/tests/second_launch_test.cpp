/*
 * Checks how second_launch_from reads a GApplication command line: the arguments after the program
 * name, in order, and the working folder. The command line object is built straight from its
 * construct properties, so no application has to run.
 */
#include "second_launch.hpp"

#include <gtest/gtest.h>

namespace lv_shell::detail {
namespace {

// A command line as GApplication delivers a remote launch: arguments as byte strings, the working
// folder in the platform data.
GApplicationCommandLine* remote_command_line(std::initializer_list<const char*> argv, const char* cwd) {
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("aay"));
  for (const char* arg : argv) g_variant_builder_add_value(&args, g_variant_new_bytestring(arg));
  GVariantBuilder platform;
  g_variant_builder_init(&platform, G_VARIANT_TYPE("a{sv}"));
  // The folder goes in as a byte string, the type GApplicationCommandLine looks for under "cwd".
  g_variant_builder_add(&platform, "{sv}", "cwd", g_variant_new_bytestring(cwd));
  // The new object takes over both floating variants. The caller owns the object returned and must
  // unref it.
  return G_APPLICATION_COMMAND_LINE(g_object_new(G_TYPE_APPLICATION_COMMAND_LINE, "arguments",
                                                 g_variant_builder_end(&args), "platform-data",
                                                 g_variant_builder_end(&platform), nullptr));
}

TEST(SecondLaunch, ForwardsArgumentsWithoutTheProgramAndTheWorkingFolder) {
  GApplicationCommandLine* line =
      remote_command_line({"/usr/bin/lorvane", "a b.png", "--flag", "é.jpg"}, "/home/u/Pictures");
  EXPECT_EQ(second_launch_from(line), (SecondLaunch{{"a b.png", "--flag", "é.jpg"}, "/home/u/Pictures"}));
  g_object_unref(line);
}

TEST(SecondLaunch, NoArguments) {
  GApplicationCommandLine* line = remote_command_line({"/usr/bin/lorvane"}, "/");
  EXPECT_EQ(second_launch_from(line), (SecondLaunch{{}, "/"}));
  g_object_unref(line);
}

}  // namespace
}  // namespace lv_shell::detail
