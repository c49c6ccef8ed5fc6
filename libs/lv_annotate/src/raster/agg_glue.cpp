/*
 * Replays a path's verbs, in order, into AGG path storage.
 */
#include "agg_glue.hpp"

namespace lv_annotate::raster::agg_glue {

agg::path_storage to_agg(const Path& path) {
  agg::path_storage out;
  const auto& p = path.points();
  // Verbs and points are separate arrays, so `i` must advance by just what each verb uses: move,
  // quad, line reads points 0, then 1 and 2, then 3.
  std::size_t i = 0;
  for (const Path::Verb verb : path.verbs()) {
    switch (verb) {
      case Path::Verb::move: out.move_to(p[i].x, p[i].y), i += 1; break;
      case Path::Verb::line: out.line_to(p[i].x, p[i].y), i += 1; break;
      case Path::Verb::quad: out.curve3(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y), i += 2; break;
      case Path::Verb::cubic:
        out.curve4(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, p[i + 2].x, p[i + 2].y);
        i += 3;
        break;
      case Path::Verb::close: out.close_polygon(); break;
    }
  }
  return out;
}

}  // namespace lv_annotate::raster::agg_glue
