#include "lv_shell/window.hpp"

#include "shell_impl.hpp"

namespace lv_shell {
namespace {

GtkWindow* find_gtk_window(const Shell::Impl& impl, const std::string& label) {
  detail::AppWindow* window = impl.find_window(label);
  return window ? window->gtk_window() : nullptr;
}

}  // namespace

bool Window::exists() const { return shell_->impl_->find_window(label_) != nullptr; }

void Window::present() const {
  if (GtkWindow* window = find_gtk_window(*shell_->impl_, label_)) gtk_window_present(window);
}

void Window::set_title(const std::string& title) const { shell_->impl_->set_window_title(label_, title); }

std::string Window::title() const { return shell_->impl_->window_title(label_).value_or(""); }

void Window::close() const {
  if (GtkWindow* window = find_gtk_window(*shell_->impl_, label_)) gtk_widget_destroy(GTK_WIDGET(window));
}

}  // namespace lv_shell
