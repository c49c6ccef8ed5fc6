/*
 * Checks the table of page files built into the program: its order, the lookup from request path
 * to file, and the content type chosen by extension.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "embedded_files.hpp"

namespace lv_shell::detail {
namespace {

TEST(PageFiles, TableIsSortedAndHoldsTheEntryPage) {
  auto files = embedded_files();
  EXPECT_TRUE(std::is_sorted(files.begin(), files.end(),
                             [](const EmbeddedFile& a, const EmbeddedFile& b) { return a.path < b.path; }));
  auto index = find_page_file("/index.html");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->content_type, "text/html; charset=utf-8");
  // The view is given its size because the data is raw bytes, with no terminator to rely on.
  std::string_view text(reinterpret_cast<const char*>(index->data.data()), index->data.size());
  EXPECT_NE(text.find("<html"), std::string_view::npos);
}

TEST(PageFiles, LooksUpRequestPaths) {
  auto index = find_page_file("/index.html");
  ASSERT_TRUE(index);
  for (const char* same : {"/", "", "/index%2Ehtml", "//index.html"}) {
    SCOPED_TRACE(same);
    auto found = find_page_file(same);
    ASSERT_TRUE(found);
    // Comparing addresses shows that each spelling finds the very same table entry, not one with
    // equal content.
    EXPECT_EQ(found->data.data(), index->data.data());
  }
  // Names are case-sensitive, a trailing slash is not dropped, and ".." is not resolved back to
  // the root.
  for (const char* missing : {"/missing.js", "/../index.html", "/index.html/", "/%00", "/INDEX.HTML"}) {
    SCOPED_TRACE(missing);
    EXPECT_FALSE(find_page_file(missing));
  }
}

TEST(PageFiles, ContentTypes) {
  EXPECT_EQ(content_type_for("assets/index-4f2a.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("assets/app.css"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type_for("pdf.worker.mjs"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("icon.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_for("font.woff2"), "font/woff2");
  // A name without an extension falls back to plain bytes.
  EXPECT_EQ(content_type_for("LICENSE"), "application/octet-stream");
}

}  // namespace
}  // namespace lv_shell::detail
