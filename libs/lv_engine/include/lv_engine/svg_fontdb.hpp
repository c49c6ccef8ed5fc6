#pragma once
// The fonts SVG text is drawn with: every font installed on the system, with the generic families
// mapped to the faces drawings are usually made with (serif to "Times New Roman", sans-serif to
// "Arial", cursive to "Comic Sans MS", fantasy to "Papyrus", monospace to "Courier New"). A mapped
// face that is not installed leaves the generic family to fontconfig's own choice.

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace lv_engine::svg {

struct GenericFamily {
  std::string_view generic;
  std::string_view family;
};

class FontDb {
 public:
  explicit FontDb(std::span<const GenericFamily> mapping);
  ~FontDb();
  FontDb(const FontDb&) = delete;
  FontDb& operator=(const FontDb&) = delete;

  // The family of the face that text asking for `family` is drawn with.
  std::string resolve(std::string_view family) const;
  // Text drawn by the calling thread from now on takes its faces from this database.
  void use_on_this_thread() const;

 private:
  struct Config;
  std::unique_ptr<Config> config_;
};

// The shared database with the mapping above: built on first use, once, and kept for the rest of the
// run. Concurrent first callers wait for the same database.
const FontDb& fontdb();

}  // namespace lv_engine::svg
