/*
 * Checks how a dropped text/uri-list becomes local paths, and how those paths become the JSON
 * payload of a drop event. The parameterised cases each pair a raw list with the paths that must
 * survive, in list order; an entry that does not qualify is left out without an error.
 */
#include "dropped_files.hpp"

#include <gtest/gtest.h>

namespace lv_shell::detail {
namespace {

using namespace std::string_literals;
using Paths = std::vector<std::string>;

struct DropCase {
  const char* what;
  std::string uri_list;
  Paths paths;
};

// GoogleTest finds this overload by argument lookup and prints the short description in place of
// the struct's raw bytes.
void PrintTo(const DropCase& drop, std::ostream* out) { *out << drop.what; }

class DroppedFiles : public testing::TestWithParam<DropCase> {};

TEST_P(DroppedFiles, KeepsOnlyLocalFiles) { EXPECT_EQ(local_paths_in_uri_list(GetParam().uri_list), GetParam().paths); }

// %C3%A9 decodes to the two UTF-8 bytes of é, while a lone %FF is not valid UTF-8 and drops its
// entry. The s suffix keeps the text after the raw NUL in the string.
INSTANTIATE_TEST_SUITE_P(
    UriLists, DroppedFiles,
    testing::Values(
        DropCase{"decoded", "file:///home/a/My%20Photo%20%C3%A9.jpg\r\n", Paths{"/home/a/My Photo é.jpg"}},
        DropCase{"in order, comments skipped", "# from a file manager\r\nfile:///b.png\r\nfile:///a.png\r\n",
                 Paths{"/b.png", "/a.png"}},
        DropCase{"this machine by name", "file://localhost/x.png\r\n", Paths{"/x.png"}},
        DropCase{"another host", "file://server/share/x.png\r\n", Paths{}},
        DropCase{"other schemes", "https://example.com/x.png\r\nsmb://server/x.png\r\ntrash:///x.png\r\n", Paths{}},
        DropCase{"escaped NUL", "file:///a%00b.png\r\n", Paths{}},
        DropCase{"escaped slash", "file:///a%2Fb.png\r\n", Paths{}},
        DropCase{"not UTF-8", "file:///a%FF.png\r\n", Paths{}},
        DropCase{"relative", "file:x.png\r\nx.png\r\n", Paths{}},
        DropCase{"raw NUL ends the list", "file:///a.png\r\n\0file:///b.png\r\n"s, Paths{"/a.png"}},
        DropCase{"empty", "", Paths{}}),
    [](const testing::TestParamInfo<DropCase>& info) {
      std::string name;
      // Test names may hold only letters, digits and underscores, so "not UTF-8" becomes
      // "not_UTF_8". Descriptions must stay distinct after this. The cast keeps isalnum defined
      // for bytes that are negative as char.
      for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

TEST(FileDropPayload, IsThePathList) {
  EXPECT_EQ(file_drop_payload({"/a b.png", "/\"q\".jpg"}), R"({"paths":["/a b.png","/\"q\".jpg"]})");
  EXPECT_EQ(file_drop_payload({}), R"({"paths":[]})");
}

}  // namespace
}  // namespace lv_shell::detail
