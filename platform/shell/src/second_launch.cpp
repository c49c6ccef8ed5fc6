/*
 * Copies a forwarded command line into a SecondLaunch.
 */
#include "second_launch.hpp"

namespace lv_shell::detail {

SecondLaunch second_launch_from(GApplicationCommandLine* command_line) {
  SecondLaunch launch;
  int count = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &count);
  for (int i = 1; i < count; ++i) launch.args.emplace_back(argv[i]);
  // The strings were copied above, so the array can go.
  g_strfreev(argv);
  // Without a folder, cwd keeps its initial value.
  if (const gchar* cwd = g_application_command_line_get_cwd(command_line)) launch.cwd = cwd;
  return launch;
}

}  // namespace lv_shell::detail
