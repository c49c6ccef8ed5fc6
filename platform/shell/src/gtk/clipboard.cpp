/*
 * Lets other threads read and write the desktop clipboard with blocking calls, while the GTK
 * clipboard calls run on the UI thread. Each operation goes through on_ui, which posts a task
 * holding a promise and waits on its future. Writes fulfil the promise inside the task; reads only
 * start a GTK request there, and text_received or image_received fulfils it later from the main
 * loop. Callers must therefore not be on the UI thread, as the wait would block the loop that has
 * to produce the answer.
 */
#include "lv_shell/clipboard.hpp"

#include <gtk/gtk.h>

#include <climits>
#include <cstring>
#include <future>
#include <memory>

namespace lv_shell {
namespace {

template <class T>
using Answer = std::expected<T, ShellError>;
template <class T>
using Reply = std::promise<Answer<T>>;

// Runs `start` on the UI thread with a promise it fulfils there, at once or later from a toolkit
// callback, and waits for that answer. A task the loop drops unrun breaks the promise.
template <class T, class Start>
Answer<T> on_ui(const PostToUi& post, Start start) {
  auto reply = std::make_shared<Reply<T>>();
  auto answer = reply->get_future();
  auto posted = post([reply, start = std::move(start)]() mutable { start(std::move(reply)); });
  // A refused post means nobody will fulfil the promise, so this returns before the wait.
  if (!posted) return std::unexpected(std::move(posted.error()));
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return std::unexpected(ShellError{"the UI thread dropped the clipboard request"});
  }
}

// The toolkit's callbacks carry the reply as a heap-held shared pointer, freed when they run.
template <class T>
gpointer hold(std::shared_ptr<Reply<T>> reply) {
  return new std::shared_ptr<Reply<T>>(std::move(reply));
}
// T must be the one given to hold, since the cast from gpointer is unchecked, and each held
// pointer may be released once only.
template <class T>
std::shared_ptr<Reply<T>> release(gpointer held) {
  std::unique_ptr<std::shared_ptr<Reply<T>>> owner(static_cast<std::shared_ptr<Reply<T>>*>(held));
  return std::move(*owner);
}

void text_received(GtkClipboard*, const gchar* text, gpointer held) {
  auto reply = release<std::optional<std::string>>(held);
  // Null becomes an empty optional, which is a success and differs from an empty string.
  reply->set_value(text == nullptr ? std::optional<std::string>{} : std::optional<std::string>(text));
}

// The toolkit's picture as RGBA rows; pictures without alpha gain an opaque one.
Answer<ClipboardImage> rgba_rows(GdkPixbuf* picture) {
  if (gdk_pixbuf_get_colorspace(picture) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(picture) != 8) {
    return std::unexpected(ShellError{"the clipboard picture is not 8-bit RGB"});
  }
  // Both branches yield a reference of our own, so the one unref below fits either case.
  GdkPixbuf* with_alpha = gdk_pixbuf_get_has_alpha(picture) ? GDK_PIXBUF(g_object_ref(picture))
                                                            : gdk_pixbuf_add_alpha(picture, FALSE, 0, 0, 0);
  if (with_alpha == nullptr) return std::unexpected(ShellError{"out of memory for the clipboard picture"});
  // The row stride travels with the pixels because rows may be padded beyond width * 4 bytes.
  ClipboardImage image{static_cast<std::uint32_t>(gdk_pixbuf_get_width(with_alpha)),
                       static_cast<std::uint32_t>(gdk_pixbuf_get_height(with_alpha)),
                       static_cast<std::size_t>(gdk_pixbuf_get_rowstride(with_alpha)),
                       {}};
  const guint8* pixels = gdk_pixbuf_read_pixels(with_alpha);
  // The last row may come without its padding: 3 x 2 pixels with a stride of 16 give 16 + 12 = 28
  // bytes, not 32.
  image.bytes.assign(pixels, pixels + gdk_pixbuf_get_byte_length(with_alpha));
  g_object_unref(with_alpha);
  return image;
}

// No picture is a successful empty answer; one that rgba_rows refuses is an error.
void image_received(GtkClipboard*, GdkPixbuf* picture, gpointer held) {
  auto reply = release<std::optional<ClipboardImage>>(held);
  if (picture == nullptr) {
    reply->set_value(std::optional<ClipboardImage>{});
    return;
  }
  auto rows = rgba_rows(picture);
  if (!rows) {
    reply->set_value(std::unexpected(std::move(rows.error())));
    return;
  }
  reply->set_value(std::optional<ClipboardImage>(std::move(*rows)));
}

}  // namespace

std::expected<Clipboard, ShellError> Clipboard::open(PostToUi post) {
  auto native = on_ui<GtkClipboard*>(post, [](std::shared_ptr<Reply<GtkClipboard*>> reply) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
      reply->set_value(std::unexpected(ShellError{"no display"}));
      return;
    }
    reply->set_value(gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD));
  });
  if (!native) return std::unexpected(std::move(native.error()));
  // The clipboard object belongs to GTK and is never unreferenced here; the other methods touch it
  // only inside posted tasks.
  return Clipboard(std::move(post), *native);
}

std::expected<void, ShellError> Clipboard::set_text(const std::string& text) const {
  // GTK takes the length as a gint, so a longer text would not survive the cast below.
  if (text.size() > INT_MAX) return std::unexpected(ShellError{"the text is too long for the clipboard"});
  auto done = on_ui<bool>(post_, [native = native_, text](std::shared_ptr<Reply<bool>> reply) {
    gtk_clipboard_set_text(native, text.data(), static_cast<gint>(text.size()));
    reply->set_value(true);
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return {};
}

std::expected<void, ShellError> Clipboard::set_image(std::uint32_t width, std::uint32_t height,
                                                     std::span<const std::uint8_t> rgba) const {
  // The width limit keeps the row stride, width * 4, within an int: 536870911 gives 2147483644,
  // and one more pixel would overflow.
  if (width == 0 || height == 0 || width > INT_MAX / 4 || height > INT_MAX) {
    return std::unexpected(ShellError{"the picture's size cannot go on the clipboard"});
  }
  // Rows must be packed without padding, so 2 x 3 pixels need exactly 24 bytes. Widening first
  // keeps the product out of 32-bit arithmetic, where 65536 x 65536 would wrap to 0.
  if (rgba.size() != std::size_t{width} * height * 4) {
    return std::unexpected(ShellError{"the pixel buffer does not match the picture's size"});
  }
  // The copy and the picture object are made here, off the UI thread; the toolkit encodes the picture
  // only when another program asks for it.
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  GdkPixbuf* picture = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width),
                                                 static_cast<int>(height), static_cast<int>(width * 4));
  // The picture keeps its own reference to the bytes.
  g_bytes_unref(bytes);
  if (picture == nullptr) return std::unexpected(ShellError{"out of memory for the clipboard picture"});
  // Shared with the task, so the picture is released once the last holder goes, also when posting
  // fails.
  std::shared_ptr<GdkPixbuf> held(picture, g_object_unref);
  auto done = on_ui<bool>(post_, [native = native_, held](std::shared_ptr<Reply<bool>> reply) {
    gtk_clipboard_set_image(native, held.get());
    reply->set_value(true);
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return {};
}

std::expected<std::optional<std::string>, ShellError> Clipboard::text() const {
  return on_ui<std::optional<std::string>>(post_, [native = native_](auto reply) {
    // The task ends before the text is there; hold keeps the promise alive until text_received
    // takes it back.
    gtk_clipboard_request_text(native, text_received, hold(std::move(reply)));
  });
}

std::expected<std::optional<ClipboardImage>, ShellError> Clipboard::image() const {
  return on_ui<std::optional<ClipboardImage>>(post_, [native = native_](auto reply) {
    gtk_clipboard_request_image(native, image_received, hold(std::move(reply)));
  });
}

}  // namespace lv_shell
