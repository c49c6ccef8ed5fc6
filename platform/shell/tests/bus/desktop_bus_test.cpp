// The desktop services, against stand-ins: a program of our own among the desktop's programs for PNG
// pictures, and on a private session bus (dbus-run-session) the file manager that reveals files and
// the absence of a desktop portal.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lv_shell/desktop.hpp"
#include "lv_test/scratch_dir.hpp"

namespace lv_shell {
namespace {

// The desktop's programs are read from the data folders once per process, at the first look: add a
// folder of ours before any test runs.
class OwnDataFolders {
 public:
  OwnDataFolders() {
    ::setenv("XDG_DATA_HOME", (folder_.path() / "home").c_str(), 1);
    // The system's folder stays for its type database; its programs may come along.
    ::setenv("XDG_DATA_DIRS", "/usr/share", 1);
    // The tests write their desktop entries straight into this folder, and an ofstream does not
    // create missing folders.
    std::filesystem::create_directories(applications());
  }
  std::filesystem::path applications() const { return folder_.path() / "home" / "applications"; }
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  lv_test::ScratchDir folder_;
};
// At namespace scope, so that the constructor sets the variables before main runs the tests.
const OwnDataFolders data_folders;

constexpr const char* file_manager_name = "org.freedesktop.FileManager1";
constexpr const char* file_manager_xml =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
    "<arg type='s' name='startupId' direction='in'/></method>"
    "</interface></node>";

// A service on its own connection and thread, owning `name` and serving one interface at `object`;
// every call goes to `serve`, on that thread.
class BusStandIn {
 public:
  using Serve = std::function<void(GDBusConnection*, const gchar* sender, const gchar* method,
                                   GVariant* parameters, GDBusMethodInvocation*)>;
  // Returns only after run() has reported whether it got the name, so started() is settled from
  // then on. The thread starts in the body, once all members are initialised, because run() uses
  // them.
  BusStandIn(std::string name, std::string object, std::string xml, Serve serve)
      : name_(std::move(name)), object_(std::move(object)), xml_(std::move(xml)), serve_(std::move(serve)) {
    std::promise<bool> ready;
    auto owned = ready.get_future();
    thread_ = std::thread([this, &ready] { run(ready); });
    started_ = owned.get();
  }
  // loop_ is null when the name was not obtained; run() then finishes by itself. Joining here
  // keeps the members alive until the thread has stopped using them.
  ~BusStandIn() {
    if (loop_ != nullptr) g_main_loop_quit(loop_);
    thread_.join();
  }

  bool started() const { return started_; }

 private:
  // GDBus takes a plain function pointer, so the object comes back through the user data given at
  // registration.
  static void called(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
                     const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                     gpointer self) {
    static_cast<BusStandIn*>(self)->serve_(bus, sender, method, parameters, invocation);
  }

  // The body of the service thread: connects, registers the object, asks for the name, reports the
  // result through `ready`, and serves calls until the destructor quits the loop. Any failure on
  // the way leaves `owned` false and skips the loop, but still reports, since the constructor is
  // blocked on the future.
  void run(std::promise<bool>& ready) {
    GMainContext* context = g_main_context_new();
    // GDBus delivers an object's method calls to the context that was the thread's default at
    // registration. Without this push they would go to the global default context, which this
    // thread does not run.
    g_main_context_push_thread_default(context);
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // A connection of its own: g_bus_get_sync would return the one shared by the whole process.
    // The message bus flag makes GDBus introduce itself to the bus, which gives the connection its
    // unique name.
    GDBusConnection* bus =
        address == nullptr ? nullptr
                           : g_dbus_connection_new_for_address_sync(
                                 address,
                                 GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                 nullptr, nullptr, nullptr);
    g_free(address);
    bool owned = false;
    if (bus != nullptr) {
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml_.c_str(), nullptr);
      const GDBusInterfaceVTable table{called, nullptr, nullptr, {}};
      // Registered before the name is requested, so that whoever sees the name owned also finds
      // the object. The registration keeps its own reference to the interface description, so the
      // node can be released right after.
      g_dbus_connection_register_object(bus, object_.c_str(), node->interfaces[0], &table, this, nullptr,
                                        nullptr);
      g_dbus_node_info_unref(node);
      // With the do-not-queue flag, a name that already has an owner is refused at once; otherwise
      // the bus could put this connection in a waiting line behind that owner.
      GVariant* answer = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", name_.c_str(), 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
          G_DBUS_CALL_FLAGS_NONE, 10'000, nullptr, nullptr);
      if (answer != nullptr) {
        guint32 result = 0;
        g_variant_get(answer, "(u)", &result);
        owned = result == 1;  // the primary owner
        g_variant_unref(answer);
      }
    }
    if (owned) loop_ = g_main_loop_new(context, FALSE);
    ready.set_value(owned);
    if (owned) {
      g_main_loop_run(loop_);
      g_main_loop_unref(loop_);
    }
    if (bus != nullptr) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::string name_;
  std::string object_;
  std::string xml_;
  Serve serve_;
  std::thread thread_;
  GMainLoop* loop_ = nullptr;  // set before `ready`, then only read
  bool started_ = false;
};

// A file manager that records every ShowItems call.
class FakeFileManager {
 public:
  bool started() const { return service_.started(); }
  // Returns a copy made under the lock, because calls are recorded on the service's thread while
  // the test reads from its own.
  std::vector<std::vector<std::string>> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  void called(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    if (std::string(method) == "ShowItems") {
      GVariant* uris = g_variant_get_child_value(parameters, 0);
      gsize count = 0;
      const gchar** items = g_variant_get_strv(uris, &count);
      std::lock_guard lock(mutex_);
      // Copies the strings while they are still valid: g_variant_get_strv allocates just the
      // array, and the text belongs to `uris`, released below.
      shown_.emplace_back(items, items + count);
      g_free(items);
      g_variant_unref(uris);
    }
    // The reply goes out after the call is recorded, so a caller that waited for it finds the
    // entry in shown(). A null value stands for an empty reply.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  std::mutex mutex_;
  std::vector<std::vector<std::string>> shown_;
  // Declared last: its constructor starts the thread whose handler uses mutex_ and shown_, and its
  // destructor joins that thread before those two are destroyed.
  BusStandIn service_{file_manager_name, "/org/freedesktop/FileManager1", file_manager_xml,
                      [this](GDBusConnection*, const gchar*, const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation) { called(method, parameters, invocation); }};
};

constexpr const char* portal_xml =
    "<node><interface name='org.freedesktop.portal.Wallpaper'>"
    "<method name='SetWallpaperURI'><arg type='s' name='parent_window' direction='in'/>"
    "<arg type='s' name='uri' direction='in'/><arg type='a{sv}' name='options' direction='in'/>"
    "<arg type='o' name='handle' direction='out'/></method>"
    "</interface></node>";

// A desktop portal that answers every wallpaper request with `response` on the request object the
// caller's token names, after handing back that object's path.
class FakePortal {
 public:
  explicit FakePortal(std::uint32_t response) : response_(response) {}
  bool started() const { return service_.started(); }
  std::vector<std::string> uris() {
    std::lock_guard lock(mutex_);
    return uris_;
  }

 private:
  // Works out the request path from the caller's bus name and token: sender ":1.42" with token
  // "t7" gives "/org/freedesktop/portal/desktop/request/1_42/t7". Dots become underscores because
  // an object path may not contain them.
  void called(GDBusConnection* bus, const gchar* sender, GVariant* parameters,
              GDBusMethodInvocation* invocation) {
    const gchar* uri = nullptr;
    GVariant* options = nullptr;
    // "&s" lends a pointer into `parameters`, while "@a{sv}" hands over a reference, which is why
    // only `options` is released. The token in turn points into `options` and has to be used
    // before that release.
    g_variant_get(parameters, "(&s&s@a{sv})", nullptr, &uri, &options);
    const gchar* token = "none";
    g_variant_lookup(options, "handle_token", "&s", &token);
    std::string caller = sender + 1;  // without the leading colon
    std::replace(caller.begin(), caller.end(), '.', '_');
    const std::string handle = "/org/freedesktop/portal/desktop/request/" + caller + "/" + token;
    {
      std::lock_guard lock(mutex_);
      uris_.push_back(uri);
    }
    g_variant_unref(options);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", handle.c_str()));
    // Sent on the same connection after the reply, so the caller receives the handle first and the
    // response second. It is addressed to the caller alone and carries an empty set of results.
    g_dbus_connection_emit_signal(
        bus, sender, handle.c_str(), "org.freedesktop.portal.Request", "Response",
        g_variant_new("(u@a{sv})", response_, g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
        nullptr);
  }

  std::uint32_t response_;
  std::mutex mutex_;
  std::vector<std::string> uris_;
  // Last for the same reason as in FakeFileManager: the handler running on its thread uses the
  // members above.
  BusStandIn service_{
      "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", portal_xml,
      [this](GDBusConnection* bus, const gchar* sender, const gchar*, GVariant* parameters,
             GDBusMethodInvocation* invocation) { called(bus, sender, parameters, invocation); }};
};

// Whether the bus would start a program for `name` on demand (a machine with a real portal installed).
bool activatable(const std::string& name) {
  // No bus or no answer counts as not activatable, so the tests that ask go ahead in that case.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                                 G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 10'000, nullptr,
                                                 nullptr);
  g_object_unref(bus);
  if (answer == nullptr) return false;
  GVariant* names = g_variant_get_child_value(answer, 0);
  gsize count = 0;
  const gchar** list = g_variant_get_strv(names, &count);
  // Searched before the list is freed; each C string is compared with `name` by content.
  const bool found = std::find(list, list + count, name) != list + count;
  g_free(list);
  g_variant_unref(names);
  g_variant_unref(answer);
  return found;
}

TEST(DesktopApps, ThePicturesProgramsAreListedAndStartedWithTheFile) {
  // Copies what it is given beside it: proof that it started with that file, by argument vector.
  const auto copy = data_folders.path() / "received.png";
  // The quotes in the name check that the title comes through unchanged. Each of these temporary
  // streams closes at the end of its statement, so the entries and the index are complete on disk
  // before the first lookup.
  std::ofstream(data_folders.applications() / "lv-test-copier.desktop")
      << "[Desktop Entry]\nType=Application\nName=Copy \"Pictures\"\nExec=/bin/cp %f " << copy.string()
      << "\nMimeType=image/png;\n";
  std::ofstream(data_folders.applications() / "app.lorvane.Lorvane.desktop")
      << "[Desktop Entry]\nType=Application\nName=Lorvane\nExec=/bin/true %f\nMimeType=image/png;\n";
  // The desktop's index of programs by type, as its database tool writes it.
  std::ofstream(data_folders.applications() / "mimeinfo.cache")
      << "[MIME Cache]\nimage/png=lv-test-copier.desktop;app.lorvane.Lorvane.desktop;\n";
  const std::vector<DesktopApp> apps = apps_for_type("image/png");
  const auto ours = std::find_if(apps.begin(), apps.end(),
                                 [](const DesktopApp& app) { return app.id == "lv-test-copier.desktop"; });
  ASSERT_NE(ours, apps.end());
  // This entry is registered for the same type as the copier, yet must be left out of the list.
  for (const DesktopApp& app : apps) EXPECT_NE(app.id, "app.lorvane.Lorvane.desktop");
  EXPECT_EQ(ours->title, "Copy \"Pictures\"");
  EXPECT_EQ(ours->icon, std::nullopt);  // no display, no icon theme
  EXPECT_TRUE(apps_for_type("application/x-lv-test-nobody-opens").empty());

  lv_test::ScratchDir dir;
  // The quote, spaces and $(...) would be altered or split by a shell; the copy arrives only if
  // the path reaches the program as one untouched argument.
  const auto picture = dir / "it's a $(picture).png";
  std::ofstream(picture) << "png bytes";
  // The file does not hold real PNG data, so the answer has to come from the name's ending.
  auto type = content_type_of(picture);
  ASSERT_TRUE(type) << type.error().message;
  EXPECT_EQ(*type, "image/png");
  auto opened = open_with_app(ours->id, picture);
  ASSERT_TRUE(opened) << opened.error().message;
  // The copy appears once the program has run; it may be seen half written on the way.
  std::string received;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Reopens the copy every 20 ms for up to ten seconds. A file that is not there yet reads as
  // empty, and the loop goes on until the whole text matches.
  while (received != "png bytes" && std::chrono::steady_clock::now() < give_up) {
    g_usleep(20'000);
    std::ifstream copied(copy);
    received.assign(std::istreambuf_iterator<char>(copied), {});
  }
  EXPECT_EQ(received, "png bytes");

  EXPECT_FALSE(open_with_app("lv-test-missing.desktop", picture));
}

class DesktopBus : public ::testing::Test {
 protected:
  // Skipping in SetUp also keeps the test body from running. An empty address is treated like an
  // unset one.
  void SetUp() override {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0') GTEST_SKIP() << "no session bus: run under dbus-run-session";
  }
  lv_test::ScratchDir dir;
};

TEST_F(DesktopBus, TheFileManagerIsAskedToShowTheItemByItsAddress) {
  // The last bytes before the suffix are "ü" in UTF-8. In the address the space becomes %20, '#'
  // becomes %23, since it would otherwise begin a fragment, and the two bytes become %C3%BC.
  const auto file = dir / "a b#\xc3\xbc.png";
  std::ofstream(file) << "png";
  FakeFileManager file_manager;
  ASSERT_TRUE(file_manager.started());
  auto shown = show_in_file_manager(file);
  ASSERT_TRUE(shown) << shown.error().message;
  // The scratch folder's path goes in unescaped, so this holds as long as that path has no
  // character that needs escaping.
  const std::string expected = "file://" + dir.path().string() + "/a%20b%23%C3%BC.png";
  // Exactly one call, naming exactly one file.
  EXPECT_EQ(file_manager.shown(), (std::vector<std::vector<std::string>>{{expected}}));
}

TEST_F(DesktopBus, WithoutAFileManagerTheRevealFails) {
  // A call to an activatable name could start a real file manager, and the failure expected here
  // would not occur.
  if (activatable(file_manager_name)) GTEST_SKIP() << "a file manager starts on demand here";
  auto shown = show_in_file_manager(dir.path());
  ASSERT_FALSE(shown);
  EXPECT_FALSE(shown.error().message.empty());
}

TEST_F(DesktopBus, WithoutADesktopPortalTheDesktopPictureIsUnavailable) {
  if (activatable("org.freedesktop.portal.Desktop")) GTEST_SKIP() << "a desktop portal starts on demand here";
  std::ofstream(dir / "picture.png") << "png";
  auto set = set_wallpaper(dir / "picture.png");
  ASSERT_FALSE(set);
  // The flag sets a missing portal apart from one that answered with a refusal, which the next
  // test covers.
  EXPECT_TRUE(set.error().no_portal) << set.error().message;
}

TEST_F(DesktopBus, TheDesktopPictureWaitsForThePortalsAnswer) {
  std::ofstream(dir / "picture.png") << "png";
  const std::string uri = "file://" + dir.path().string() + "/picture.png";
  struct Case {
    std::uint32_t response;
    bool set;
    bool cancelled;
    std::string message;
  };
  // The portal's response codes: 0 means done, 1 that the user cancelled, and 2 that it ended in
  // some other way.
  for (const Case& c : {Case{0, true, false, ""}, Case{1, false, true, "cancelled"},
                        Case{2, false, false, "the desktop portal could not set the picture"}}) {
    SCOPED_TRACE(c.response);
    // Made anew in each round, with its own response and an empty list of addresses. It is
    // destroyed at the end of the round, which frees the bus name; the next one would otherwise
    // fail to start.
    FakePortal portal(c.response);
    ASSERT_TRUE(portal.started());
    auto set = set_wallpaper(dir / "picture.png");
    EXPECT_EQ(portal.uris(), std::vector<std::string>{uri});
    ASSERT_EQ(set.has_value(), c.set);
    // A successful result holds no error, so the checks below must not touch it.
    if (set) continue;
    EXPECT_FALSE(set.error().no_portal);
    EXPECT_EQ(set.error().cancelled, c.cancelled);
    EXPECT_EQ(set.error().message, c.message);
  }
}

}  // namespace
}  // namespace lv_shell
