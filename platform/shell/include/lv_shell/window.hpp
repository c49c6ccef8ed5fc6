#pragma once
// A handle to one window by its label. It does not keep the window alive: once the window is gone,
// every call does nothing and `exists()` says false. UI thread only.

#include <string>

namespace lv_shell {

class Shell;

class Window {
 public:
  Window(Shell& shell, std::string label) : shell_(&shell), label_(std::move(label)) {}

  const std::string& label() const { return label_; }
  bool exists() const;
  void present() const;  // show, un-minimise and raise
  void set_title(const std::string& title) const;
  std::string title() const;
  void close() const;  // destroys the window at once, without a close request

 private:
  Shell* shell_;
  std::string label_;
};

}  // namespace lv_shell
