#include "app_window.hpp"

#include <nlohmann/json.hpp>

#include "../dropped_files.hpp"
#include "../ipc_route.hpp"
#include "lv_shell/permissions.hpp"
#include "lv_base/json_write.hpp"
#include "lv_base/launch_trace.hpp"
#include "shim_source.hpp"

namespace lv_shell::detail {
namespace {

constexpr const char* label_key = "lv-window-label";

GdkAtom uri_list_target() { return gdk_atom_intern_static_string("text/uri-list"); }

std::string shim_script(const WindowConfig& config) {
  lv_base::json::Json settings = lv_base::json::Json::object();
  settings["label"] = config.label;
  settings["version"] = std::string(identity().version);
  settings["site"] = std::string(site_origin());
  return std::string(shim_source()) + "(" + lv_base::json::to_compact_text(settings) + ");\n";
}

// At document start the root element may not exist yet: the classes then go on as soon as it does.
// The classes travel as JSON data, never as script text of their own.
std::string root_class_script(const std::vector<std::string>& classes) {
  const std::string list = lv_base::json::to_compact_text(lv_base::json::Json(classes));
  return "(function(classes){var put=function(){var root=document.documentElement;"
         "if(!root)return false;root.classList.add.apply(root.classList,classes);return true;};"
         "if(put())return;var watch=new MutationObserver(function(){if(put())watch.disconnect();});"
         "watch.observe(document,{childList:true});})(" + list + ");\n";
}

void add_script(WebKitUserContentManager* manager, const std::string& source) {
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

WebKitUserContentManager* content_manager_with_shim(const WindowConfig& config) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  add_script(manager, shim_script(config));
  if (config.floating) add_script(manager, root_class_script(config.floating->root_classes));
  return manager;
}

// The camera bubble shows the camera and the recording bar lists the cameras: the only windows that
// see the page's media devices. Only the bubble may open one, and for pictures only.
bool lists_cameras(std::string_view label) { return label == "rec-camera" || label == "rec-bar"; }

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const char* label = static_cast<const char*>(g_object_get_data(G_OBJECT(view), label_key));
  const std::string_view window = label ? label : "";
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    if (lists_cameras(window)) webkit_permission_request_allow(request);
    else webkit_permission_request_deny(request);
    return TRUE;
  }
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  const bool pictures_only = webkit_user_media_permission_is_for_video_device(media) &&
                             !webkit_user_media_permission_is_for_audio_device(media) &&
                             !webkit_user_media_permission_is_for_display_device(media);
  if (window == "rec-camera" && pictures_only) webkit_permission_request_allow(request);
  else webkit_permission_request_deny(request);
  return TRUE;
}

// Transparent where a compositor blends windows; without one the page's own background shows.
void float_over_desktop(GtkWindow* window, WebKitWebView* view) {
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_stick(window);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_set_accept_focus(window, FALSE);
  gtk_window_set_focus_on_map(window, FALSE);
  GdkScreen* screen = gtk_window_get_screen(window);
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen); rgba && gdk_screen_is_composited(screen)) {
    gtk_widget_set_visual(GTK_WIDGET(window), rgba);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  }
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
}

WebKitWebView* new_web_view(const WindowConfig& config, const ViewSettings& view) {
  WebKitUserContentManager* manager = content_manager_with_shim(config);
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-write-console-messages-to-stdout", TRUE, "media-playback-requires-user-gesture", FALSE,
      "allow-file-access-from-file-urls", FALSE, "allow-universal-access-from-file-urls", FALSE,
      "enable-media-stream", lists_cameras(config.label) ? TRUE : FALSE, nullptr);
  // Autoplay allowed: the default refuses an unmuted play() from script.
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", view.context,
                                                "user-content-manager", manager, "settings", settings,
                                                "website-policies", policies, "is-controlled-by-automation",
                                                view.controlled_by_automation ? TRUE : FALSE, nullptr));
  g_object_unref(policies);
  g_object_unref(settings);
  g_object_unref(manager);
  return web_view;
}

}  // namespace

AppWindow::AppWindow(GtkApplication* app, WindowOwner& owner, const WindowConfig& config,
                     const ViewSettings& view)
    : owner_(owner), label_(config.label) {
  window_ = GTK_WINDOW(gtk_application_window_new(app));
  gtk_window_set_title(window_, config.title.c_str());
  gtk_window_set_decorated(window_, config.system_frame ? TRUE : FALSE);
  gtk_window_set_default_size(window_, config.width, config.height);
  GdkGeometry limits{};
  limits.min_width = config.min_width;
  limits.min_height = config.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &limits, GDK_HINT_MIN_SIZE);

  view_ = new_web_view(config, view);
  g_object_set_data_full(G_OBJECT(view_), label_key, g_strdup(label_.c_str()), g_free);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  // Before the view's own handlers: the page's drop event carries File objects without their paths.
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
  g_signal_connect(view_, "drag-drop", G_CALLBACK(on_drag_drop), this);
  // The bar is ours, above the page, whatever the desktop's settings say about showing menus.
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window_), FALSE);
  column_ = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_box_pack_end(column_, GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(column_));
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "notify::is-active", G_CALLBACK(on_active_changed), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(on_scale_changed), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state_changed), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);
  // Keys reach the window before its view, so the page cannot keep F11 from the desktop.
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);

  std::string address = std::string(app_origin) + "/" + config.page;
  webkit_web_view_load_uri(view_, address.c_str());
  if (config.floating) {
    float_over_desktop(window_, view_);
    gtk_widget_show_all(GTK_WIDGET(column_));
  } else {
    gtk_widget_show_all(GTK_WIDGET(window_));
  }
}

AppWindow::~AppWindow() {
  if (!window_) return;
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void AppWindow::set_menu_model(GMenuModel* model) {
  if (!window_) return;
  if (menu_bar_) gtk_widget_destroy(menu_bar_);
  menu_bar_ = nullptr;
  if (!model) return;
  menu_bar_ = gtk_menu_bar_new_from_model(model);
  gtk_box_pack_start(column_, menu_bar_, FALSE, FALSE, 0);
  gtk_widget_show_all(menu_bar_);
}

void AppWindow::set_click_through(bool on) {
  click_through_ = on;
  apply_input_shape();
}

// An empty input shape sends every press and move to the window below. Kept across showing.
void AppWindow::apply_input_shape() {
  if (!window_) return;
  cairo_region_t* nothing = click_through_ ? cairo_region_create() : nullptr;
  gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), nothing);
  if (nothing) cairo_region_destroy(nothing);
}

// A reparenting window manager (openbox) copies the input shape onto the frame it puts round the window,
// but only on news of a change once it has taken the window: a shape set before then leaves the frame in
// the pointer's way. By the time the window is mapped the manager listens, so the shape is said again.
gboolean AppWindow::on_map(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<AppWindow*>(self);
  if (window->click_through_) window->apply_input_shape();
  return FALSE;
}

void AppWindow::deliver_event(const std::string& envelope) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "envelope", "s", envelope.c_str());
  static constexpr const char* body = "window.__LORVANE_INTERNALS__.deliver(envelope);";
  webkit_web_view_call_async_javascript_function(view_, body, -1, g_variant_dict_end(&arguments), nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
}

const char* AppWindow::label_of(WebKitWebView* view) {
  if (!view) return nullptr;
  return static_cast<const char*>(g_object_get_data(G_OBJECT(view), label_key));
}

void AppWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<AppWindow*>(self);
  window->window_ = nullptr;
  g_signal_handlers_disconnect_by_data(window->view_, window);
  std::string label = window->label_;
  window->owner_.window_destroyed(label);  // may delete `window`: nothing after this
}

gboolean AppWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  // Pages stay on the app origin; new windows come only from the core, never from a page.
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && is_app_address(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

void AppWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  switch (event) {
    case WEBKIT_LOAD_STARTED: lv_base::launch_trace::mark("page requested"); break;
    // The first answer from the page's process: it has started and read the page's address.
    case WEBKIT_LOAD_COMMITTED: lv_base::launch_trace::mark("page committed"); break;
    case WEBKIT_LOAD_FINISHED: lv_base::launch_trace::mark("page loaded"); break;
    default: break;
  }
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* window = static_cast<AppWindow*>(self);
  window->owner_.page_replaced(window->label_);
}

void AppWindow::report(WindowEventKind kind, bool full_screen) {
  owner_.window_event(WindowEvent{label_, kind, full_screen});
}

gboolean AppWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* window = static_cast<AppWindow*>(self);
  const bool moved = window->placed_ && (event->x != window->x_ || event->y != window->y_);
  window->placed_ = true;
  window->x_ = event->x;
  window->y_ = event->y;
  if (moved) window->report(WindowEventKind::moved);
  return FALSE;
}

void AppWindow::on_active_changed(GObject*, GParamSpec*, gpointer self) {
  auto* window = static_cast<AppWindow*>(self);
  if (gtk_window_is_active(window->window_)) window->report(WindowEventKind::focused);
}

void AppWindow::on_scale_changed(GObject*, GParamSpec*, gpointer self) {
  static_cast<AppWindow*>(self)->report(WindowEventKind::scale_changed);
}

gboolean AppWindow::on_state_changed(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  if (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) {
    auto* window = static_cast<AppWindow*>(self);
    const bool full = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    // Full screen gives the page the whole screen, as on a system whose menu bar is not in the window.
    if (window->menu_bar_) gtk_widget_set_visible(window->menu_bar_, !full);
    window->report(WindowEventKind::full_screen_changed, full);
  }
  return FALSE;
}

gboolean AppWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* window = static_cast<AppWindow*>(self);
  // F11 is the desktop's full-screen key; only windows allowed to go full screen take it.
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (event->keyval != GDK_KEY_F11 || modifiers != 0 || !is_permitted(window->label_, "window:set_fullscreen")) {
    return FALSE;
  }
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window->window_));
  if (native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_FULLSCREEN)) {
    gtk_window_unfullscreen(window->window_);
  } else {
    gtk_window_fullscreen(window->window_);
  }
  return TRUE;
}

gboolean AppWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<AppWindow*>(self);
  return window->owner_.hand_close_to_page(window->label_) ? TRUE : FALSE;
}

void AppWindow::on_drag_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                                      guint, guint, gpointer self) {
  auto* window = static_cast<AppWindow*>(self);
  if (gtk_selection_data_get_target(data) != uri_list_target()) return;
  const guchar* bytes = gtk_selection_data_get_data(data);
  const gint length = gtk_selection_data_get_length(data);
  std::string_view text = bytes && length > 0 ? std::string_view(reinterpret_cast<const char*>(bytes),
                                                                 static_cast<std::size_t>(length))
                                              : std::string_view();
  const bool waited = window->drop_waits_for_data_ && window->drag_ == context;
  window->drag_ = context;
  window->drag_paths_ = local_paths_in_uri_list(text);
  window->drop_waits_for_data_ = false;
  if (!waited) return;
  if (!window->drag_paths_.empty()) window->owner_.files_dropped(window->label_, window->drag_paths_);
  window->drag_ = nullptr;
  window->drag_paths_.clear();
}

gboolean AppWindow::on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                                 gpointer self) {
  auto* window = static_cast<AppWindow*>(self);
  if (window->drag_ == context) {
    if (!window->drag_paths_.empty()) window->owner_.files_dropped(window->label_, window->drag_paths_);
    window->drag_ = nullptr;
    window->drag_paths_.clear();
  } else if (g_list_find(gdk_drag_context_list_targets(context), uri_list_target())) {
    // The view did not ask for the addresses while the drag moved: ask now, hand them on when they come.
    window->drag_ = context;
    window->drop_waits_for_data_ = true;
    gtk_drag_get_data(widget, context, uri_list_target(), time);
  }
  return FALSE;  // the view finishes the drop, and the page hears of it too
}

}  // namespace lv_shell::detail
