// The floor under any launch through a WebKitGTK 4.1 view: the smallest program that shows a JPEG's
// reduced decode in a web page. A window, a view with the default settings, a one-line page and a
// scheme that answers with the picture decoded at the smallest eighth-scale that still covers the
// side the program's own first view uses; the decode runs beside the view's start, as the program's
// does, and WebKit chooses its renderer as it does for the program. Whatever this needs, a launch that draws
// its picture in a web page needs too.
//
// Usage: lv_webview_floor PHOTO.jpg

#include <gtk/gtk.h>
#include <turbojpeg.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int first_view_side = 1536;

// A top-down 24-bit BMP of the photo, at the smallest eighth-scale whose longer side is at least
// first_view_side; empty when the photo cannot be read.
std::vector<unsigned char> reduced_bmp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> jpeg{std::istreambuf_iterator<char>(in), {}};
  tjhandle tj = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colorspace) != 0) {
    tjDestroy(tj);
    return {};
  }
  int eighths = 1;
  while (eighths < 8 && std::max(width, height) * eighths / 8 < first_view_side) ++eighths;
  const int w = (width * eighths + 7) / 8, h = (height * eighths + 7) / 8, pitch = (w * 3 + 3) & ~3;
  const std::uint32_t header = 54, size = header + std::uint32_t(pitch) * std::uint32_t(h);
  std::vector<unsigned char> bmp(size);
  auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  bmp[0] = 'B', bmp[1] = 'M';
  put(2, size, 4), put(10, header, 4), put(14, 40, 4), put(18, std::uint32_t(w), 4);
  put(22, std::uint32_t(-h), 4), put(26, 1, 2), put(28, 24, 2);
  const bool decoded = tjDecompress2(tj, jpeg.data(), jpeg.size(), bmp.data() + header, w, pitch, h, TJPF_BGR,
                                     TJFLAG_FASTDCT) == 0;
  tjDestroy(tj);
  return decoded ? bmp : std::vector<unsigned char>{};
}

std::shared_future<std::vector<unsigned char>> picture;

void on_picture_request(WebKitURISchemeRequest* request, gpointer) {
  const std::vector<unsigned char>& bmp = picture.get();
  GInputStream* stream = g_memory_input_stream_new_from_data(bmp.data(), gssize(bmp.size()), nullptr);
  webkit_uri_scheme_request_finish(request, stream, gint64(bmp.size()), "image/bmp");
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PHOTO.jpg\n", argv[0]);
    return 2;
  }
  picture = std::async(std::launch::async, reduced_bmp, std::string(argv[1])).share();
  gtk_init(&argc, &argv);
  webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), "floor", on_picture_request, nullptr,
                                         nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                            "<body style='margin:0;background:#222'><img src='floor:photo' "
                            "style='width:100vw;height:100vh;object-fit:contain'>",
                            "floor:page");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
