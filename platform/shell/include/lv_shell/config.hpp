#pragma once
// The configuration built into the executable: who the program is, how its windows look, what every
// page may load. Nothing here is read from a file at run time.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lv_shell {

struct Identity {
  std::string_view product_name;  // window title, application name
  std::string_view version;
  std::string_view identifier;  // names the data, cache and log folders and the session-bus name
  std::string_view package_name;
};

const Identity& identity();

// The only origin a page may have; the ipc scheme refuses requests from any other.
inline constexpr std::string_view app_origin = "lorvane://localhost";

struct WindowConfig {
  std::string label;
  std::string page = "index.html";  // under the app origin
  std::string title;
  int width = 1280;  // logical pixels
  int height = 800;
  int min_width = 800;
  int min_height = 500;
  // Without the desktop's frame the page draws its own title area and resize edges, and moves and
  // sizes the window through the shell.
  bool system_frame = false;
  // A window that floats over the desktop rather than holds a document (the recording bar, the
  // studio's layers, the pickers' overlays): no frame, transparent window and page where a compositor
  // runs, above other windows on every workspace, out of the task bar, and not focused when it appears.
  // Its page's root element gets the classes; its size and place are set after it is built, and it
  // shows only when asked.
  struct Floating {
    std::vector<std::string> root_classes;
  };
  std::optional<Floating> floating;
};

// The window created at start-up: "main".
WindowConfig main_window_config();
// A further window with the main window's look under another label ("w1", "rec-bar", ...).
WindowConfig window_config(std::string label);
// A floating window with that title whose page's root element gets `root_classes`.
WindowConfig floating_window_config(std::string label, std::string title, std::vector<std::string> root_classes);

// The origins the content-security policy names beyond the fixed schemes.
struct PolicyOrigins {
  std::string site_origin;   // the product's web site (feedback posts); https only
  std::string media_origin;  // the core's loopback media server, empty while none runs
};

// The product's web site origin, a build setting.
std::string_view site_origin();

// The Content-Security-Policy header of every page.
std::string content_security_policy(const PolicyOrigins& origins);

// Where the program asks for a newer release, and the key every update package must be signed with:
// base64 text of a minisign public-key file. Both are build settings; a build without a key has no
// updates.
struct UpdaterSettings {
  std::vector<std::string> endpoints;  // https addresses of the release description
  std::string pubkey;
};

const UpdaterSettings& updater_settings();

}  // namespace lv_shell
