#pragma once
// One window: a GtkWindow holding one webview on the app origin, with the shim injected at document
// start. UI thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "lv_shell/config.hpp"
#include "lv_shell/window_event.hpp"

namespace lv_shell::detail {

class WindowOwner {
 public:
  virtual ~WindowOwner() = default;
  // The window's page started loading a new document.
  virtual void page_replaced(const std::string& label) = 0;
  // The window is gone (closed by the user or destroyed); the AppWindow may be deleted now.
  virtual void window_destroyed(const std::string& label) = 0;
  // Moves, focus, scale and full-screen changes.
  virtual void window_event(const WindowEvent& event) = 0;
  // The user asked to close the window. True when the page takes the decision (the window stays);
  // false lets the window close now.
  virtual bool hand_close_to_page(const std::string& label) = 0;
  // Files from another program were dropped on the window's page.
  virtual void files_dropped(const std::string& label, const std::vector<std::string>& paths) = 0;
};

struct ViewSettings {
  WebKitWebContext* context;
  bool controlled_by_automation;
};

class AppWindow {
 public:
  AppWindow(GtkApplication* app, WindowOwner& owner, const WindowConfig& config, const ViewSettings& view);
  ~AppWindow();  // destroys the GTK window unless it is already gone
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  const std::string& label() const { return label_; }
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

  // Shows `model` as the menu bar above the page (none removes it).
  void set_menu_model(GMenuModel* model);

  // Presses and moves over the window go to whatever lies below it (on), or to its page (off).
  void set_click_through(bool on);

  // Hands one event envelope (JSON text) to the page's shim, as data: it is passed as an argument,
  // never spliced into script text.
  void deliver_event(const std::string& envelope);

  // The label of the window that owns `view`, if it is one of ours.
  static const char* label_of(WebKitWebView* view);

 private:
  static void on_destroy(GtkWidget* widget, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static void on_active_changed(GObject* window, GParamSpec* property, gpointer self);
  static void on_scale_changed(GObject* window, GParamSpec* property, gpointer self);
  static gboolean on_state_changed(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static gboolean on_map(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                    GtkSelectionData* data, guint info, guint time, gpointer self);
  static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                               gpointer self);

  void report(WindowEventKind kind, bool full_screen = false);
  void apply_input_shape();

  WindowOwner& owner_;
  std::string label_;
  GtkWindow* window_;
  GtkBox* column_;  // the menu bar above the page
  GtkWidget* menu_bar_ = nullptr;
  WebKitWebView* view_;
  bool click_through_ = false;
  bool placed_ = false;  // a position was seen, so the next different one is a move
  int x_ = 0;
  int y_ = 0;
  // The local files of the drag over the page, read when its data came in; handed on at the drop.
  GdkDragContext* drag_ = nullptr;  // not owned: only compared
  std::vector<std::string> drag_paths_;
  bool drop_waits_for_data_ = false;
};

}  // namespace lv_shell::detail
