// The rules behind the desktop commands that need no desktop: which addresses may be opened and in
// what form, which sharing service a title names, and which folders are cloud-storage folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "desktop/addresses.hpp"
#include "desktop/cloud_folders.hpp"
#include "desktop/open_panel.hpp"
#include "desktop/services.hpp"
#include "lv_base/json_write.hpp"
#include "lv_test/scratch_dir.hpp"

namespace lv_app_lib {
namespace {

namespace fs = std::filesystem;
using commands::mail_fields_kept;
using commands::openable_url;

TEST(OpenableUrl, OnlyWebAndMailAddressesWithoutHiddenCharactersPass) {
  const struct {
    std::string address;
    bool openable;
  } cases[] = {
      {"https://", false},
      {"http://", false},
      {"mailto:", false},
      {"https://a", true},
      {"http://a", true},
      {"mailto:a", true},
      {"HTTPS://example.com", false},
      {"Mailto:a@b.c", false},
      {" https://example.com", false},
      {"ftp://example.com", false},
      {"file:///etc/passwd", false},
      {"file:///home/user/Pictures/chosen.png", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<script>alert(1)</script>", false},
      {"lorvane://localhost/", false},
      {"https://example.com/a b", false},
      {"https://example.com/\ta", false},
      {"https://example.com/\r\nHost: x", false},
      {"https://example.com/\xc2\xa0", false},      // no-break space
      {"https://example.com/\xe2\x80\xa8", false},  // line separator
      {"https://example.com/\xe3\x80\x80", false},  // ideographic space
      {"https://example.com/\"onclick", false},
      {"https://example.com/\x7f", false},
      {"https://example.com/\xc2\x85", false},  // next line, a control character
      {"https://example.com/\xc2\x9b", false},  // the last C1 control block
      {std::string("https://example.com/\0.png", 25), false},
      {"https://example.com/\xc0\xa2", false},      // an overlong double quote
      {"https://example.com/\xe0\x80\xa0", false},  // an overlong space
      {"https://example.com/\xff", false},
      {"https://example.com/\xed\xa0\x80", false},  // a lone surrogate
      {"https://example.com/'<a>'%20\\x", true},
      {"https://example.com/\xc2\xa9\xe2\x80\x8b", true},  // a sign and a zero-width space are not white space
      {"mailto:a@b.c?subject=Hi&body=Two%20words", true},
      {"https://example.com/" + std::string(200'000, 'a'), true},
  };
  for (const auto& c : cases) {
    // The trace is cut to 60 bytes because the last case is more than 200,000 bytes long and would
    // flood the output of a failure.
    SCOPED_TRACE(c.address.substr(0, 60));
    EXPECT_EQ(openable_url(c.address), c.openable);
  }
}

// Fields are split at `&` and judged by the name before the first `=`, ignoring case and after
// percent-decoding. So `%61ttach` is dropped as `attach`, and `%73ubject` is kept as `subject` but
// stays in its encoded spelling.
TEST(MailAddresses, OnlyTheRecipientsSubjectAndBodyAreKept) {
  // Traced for `subject=a=b&x-attach=1&body`: the first field keeps its second `=`, the middle one
  // is dropped, and `body` stays though it has no value. Empty fields vanish, and the `?` goes too
  // when no field is left. An address that is not a mail address comes back unchanged.
  const struct {
    std::string address;
    std::string kept;
  } cases[] = {
      {"mailto:a@b.c", "mailto:a@b.c"},
      {"mailto:a@b.c?subject=Hi&body=Yo", "mailto:a@b.c?subject=Hi&body=Yo"},
      {"mailto:a@b.c?attach=/etc/passwd&subject=Hi", "mailto:a@b.c?subject=Hi"},
      {"mailto:a@b.c?subject=Hi&attachment=%2Fhome%2Fu%2F.ssh%2Fid_rsa", "mailto:a@b.c?subject=Hi"},
      {"mailto:a@b.c?ATTACH=x&CC=d@e.f&BCC=g@h.i&To=j@k.l", "mailto:a@b.c?CC=d@e.f&BCC=g@h.i&To=j@k.l"},
      {"mailto:a@b.c?%61ttach=/x&%73ubject=Hi", "mailto:a@b.c?%73ubject=Hi"},
      {"mailto:a@b.c?&&subject=Hi&", "mailto:a@b.c?subject=Hi"},
      {"mailto:a@b.c?subject=a=b&x-attach=1&body", "mailto:a@b.c?subject=a=b&body"},
      {"mailto:a@b.c?attach=/x", "mailto:a@b.c"},
      {"https://example.com/?attach=1", "https://example.com/?attach=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(mail_fields_kept(c.address), c.kept);
  }
}

TEST(SharingServices, ATitleNamesTheFirstServiceWithExactlyThatTitle) {
  // The first and the last entry share a title, so the test can tell whether the earlier one wins.
  const std::vector<lv_shell::DesktopApp> apps{{"viewer.desktop", "Image Viewer", std::nullopt},
                                               {"gimp.desktop", "GNU Image Manipulation Program", std::nullopt},
                                               {"other-viewer.desktop", "Image Viewer", std::nullopt}};
  // A title without a match gives a null pointer, so this has to stop the test before the next
  // line dereferences the result.
  ASSERT_NE(desktop::first_titled(apps, "Image Viewer"), nullptr);
  EXPECT_EQ(desktop::first_titled(apps, "Image Viewer")->id, "viewer.desktop");
  EXPECT_EQ(desktop::first_titled(apps, "GNU Image Manipulation Program")->id, "gimp.desktop");
  // Near misses in letter case, outer spaces, a doubled inner space and a mere prefix: titles are
  // compared exactly, with no trimming or folding.
  for (std::string_view near : {"image viewer", "Image Viewer ", " Image Viewer", "Image  Viewer", "Image", ""}) {
    SCOPED_TRACE(near);
    EXPECT_EQ(desktop::first_titled(apps, near), nullptr);
  }
}

TEST(SharingServices, ListedWithTheirIconsAsPngAddresses) {
  // Four bytes show the padding: the first three become `iVBO` and the remaining `G` becomes
  // `Rw==`. An application without an icon keeps the key with a null value.
  const std::vector<lv_shell::DesktopApp> apps{{"a.desktop", "Viewer", lv_shell::PngBytes{0x89, 'P', 'N', 'G'}},
                                               {"b.desktop", "Editor", std::nullopt}};
  // Comparing the text, not parsed values, also fixes the order of the keys, with `title` before
  // `icon`.
  EXPECT_EQ(lv_base::json::to_compact_text(desktop::services_json(apps)),
            R"([{"title":"Viewer","icon":"data:image/png;base64,iVBORw=="},{"title":"Editor","icon":null}])");
  // No services must still give an array, since an empty JSON value could as easily be written as
  // null or an object.
  EXPECT_EQ(lv_base::json::to_compact_text(desktop::services_json({})), "[]");
}

TEST(OpenPanel, ChoosesSeveralFilesOfTheGivenExtensions) {
  // Both extensions go into one shared filter, so the dialog shows them together instead of making
  // the user switch between two.
  const lv_shell::FileChoice choice = desktop::open_panel_choice({"png", "pdf"});
  EXPECT_EQ(choice.mode, lv_shell::ChoiceMode::open_files);
  EXPECT_TRUE(choice.multiple);
  EXPECT_EQ(choice.title, "Open");
  EXPECT_EQ(choice.accept_label, "Open");
  ASSERT_EQ(choice.filters.size(), 1u);
  EXPECT_EQ(choice.filters[0].extensions, (std::vector<std::string>{"png", "pdf"}));
  EXPECT_TRUE(desktop::open_panel_choice({}).filters.empty());
}

// --- Cloud-storage folders -------------------------------------------------------------------------

TEST(CloudFolders, NamesBelongToAProviderOnlyUpToASpaceOrHyphen) {
  // No `id` means that the name belongs to no provider; an `id` without a `label` means a provider
  // folder that has nothing more to tell. In `OneDrive - Field Team` the rest after the provider
  // is ` - Field Team`, and stripping spaces and hyphens from both ends leaves `Field Team`. In
  // `Box - bOX -` the rest strips down to `bOX`, which only repeats the provider, so there is no
  // label. Wide Unicode spaces are stripped as well, but a no-break space right after the
  // provider's name does not end it.
  const struct {
    std::string name;
    std::optional<std::string_view> id;
    std::optional<std::string> label;
  } cases[] = {
      {"Dropbox", "dropbox", std::nullopt},
      {"DROPBOX", "dropbox", std::nullopt},
      {"Dropbox (Personal)", "dropbox", "(Personal)"},
      {"Dropboxes", std::nullopt, std::nullopt},
      {"My Dropbox", std::nullopt, std::nullopt},
      {"OneDrive - Field Team", "onedrive", "Field Team"},
      {"OneDrive-Personal", "onedrive", "Personal"},
      {"GoogleDrive-Work", "gdrive", "Work"},
      {"Google Drive", "gdrive", std::nullopt},
      {"google drive-me@example.com", "gdrive", "me@example.com"},
      {"GoogleDriveX", std::nullopt, std::nullopt},
      {"iCloudDrive", "icloud", std::nullopt},
      {"Box", "box", std::nullopt},
      {"box-sync", "box", "sync"},
      {"Box-Box", "box", std::nullopt},
      {"Box - bOX -", "box", std::nullopt},
      {"Boxer", std::nullopt, std::nullopt},
      {"Dropbox -\xe2\x80\x83Team\xe3\x80\x80-", "dropbox", "Team"},
      {"Dropbox\xc2\xa0Team", std::nullopt, std::nullopt},
      {"OneDrive - ", "onedrive", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto provider = cloud::classify(c.name);
    // Stops the test if just one side has a provider. When neither has, the loop moves on, so both
    // are present at the dereferences below.
    ASSERT_EQ(provider.has_value(), c.id.has_value());
    if (!provider) continue;
    EXPECT_EQ(provider->id, *c.id);
    EXPECT_EQ(provider->label, c.label);
  }
}

// A home folder laid out from lines "d path" (folder), "f path" (file) and "l path>target" (link).
void lay_out(const fs::path& home, const std::vector<std::string>& lines) {
  // The path starts at the third character, after the letter and the space. A letter other than
  // `d` or `f` is handled as a link, whose line must contain `>`.
  for (const std::string& line : lines) {
    const std::string rest = line.substr(2);
    if (line[0] == 'd') {
      fs::create_directories(home / rest);
    } else if (line[0] == 'f') {
      // Opening a file for writing does not create its folders, so they have to be there first.
      fs::create_directories((home / rest).parent_path());
      std::ofstream(home / rest) << "x";
    } else {
      const auto arrow = rest.find('>');
      fs::create_directories((home / rest.substr(0, arrow)).parent_path());
      // The function takes the target first and the link second, the reverse of the line's order.
      // The target is placed under the home folder too and need not exist, which is how `l
      // Box>missing` makes a dangling link.
      fs::create_directory_symlink(home / rest.substr(arrow + 1), home / rest.substr(0, arrow));
    }
  }
}

// A label appears in the shown name only when the provider has more than one folder:
// `OneDrive-Personal` alone is `OneDrive`, but becomes `OneDrive (Personal)` beside a plain
// `OneDrive`. Folders in CloudStorage come before those directly in the home folder.
TEST(CloudFolders, TheScanFindsEachFolderOnceAndNamesAccounts) {
  const std::string storage = "Library/CloudStorage/";
  const std::string icloud = "Library/Mobile Documents/com~apple~CloudDocs";
  // `found` is an ordered list, so a case fixes the sequence as well as the content. The last case
  // shows byte order, where capitals sort before small letters: `DROPBOX-c`, `Dropbox-a`,
  // `dropbox-b`. Where a link and a real folder lead to the same place, the expected path is the
  // real one.
  const struct {
    const char* what;
    std::vector<std::string> layout;
    // (id, name, path under home)
    std::vector<std::tuple<std::string, std::string, std::string>> found;
  } cases[] = {
      {"no cloud service", {"d Documents", "d Library/CloudStorage"}, {}},
      {"iCloud Drive reached twice",
       {"d " + icloud, "l " + storage + "iCloudDrive>" + icloud},
       {{"icloud", "iCloud Drive", icloud}}},
      {"one Google Drive account",
       {"d " + storage + "GoogleDrive-me@example.com/My Drive"},
       {{"gdrive", "Google Drive", storage + "GoogleDrive-me@example.com/My Drive"}}},
      {"two Google Drive accounts",
       {"d " + storage + "GoogleDrive-Work", "d " + storage + "GoogleDrive-Home"},
       {{"gdrive", "Google Drive (Home)", storage + "GoogleDrive-Home"},
        {"gdrive", "Google Drive (Work)", storage + "GoogleDrive-Work"}}},
      {"one labelled OneDrive", {"d " + storage + "OneDrive-Personal"}, {{"onedrive", "OneDrive", storage + "OneDrive-Personal"}}},
      {"a link in the home folder to a CloudStorage folder",
       {"d " + storage + "Dropbox", "l Dropbox>" + storage + "Dropbox"},
       {{"dropbox", "Dropbox", storage + "Dropbox"}}},
      {"home folders after CloudStorage",
       {"d Dropbox", "d " + storage + "Box"},
       {{"box", "Box", storage + "Box"}, {"dropbox", "Dropbox", "Dropbox"}}},
      {"labelled and plain OneDrive",
       {"d " + storage + "OneDrive-Personal", "d OneDrive"},
       {{"onedrive", "OneDrive (Personal)", storage + "OneDrive-Personal"}, {"onedrive", "OneDrive", "OneDrive"}}},
      {"files, dangling links and names that only contain a provider",
       {"f Dropbox", "l Box>missing", "d My Dropbox", "d Dropboxes"},
       {}},
      {"case-insensitive match, case-sensitive order",
       {"d dropbox-b", "d Dropbox-a", "d DROPBOX-c"},
       {{"dropbox", "Dropbox (c)", "DROPBOX-c"}, {"dropbox", "Dropbox (a)", "Dropbox-a"},
        {"dropbox", "Dropbox (b)", "dropbox-b"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh home for each case, since folders left from an earlier layout would show up in the
    // next scan.
    lv_test::ScratchDir home;
    lay_out(home.path(), c.layout);
    const std::vector<cloud::CloudFolder> folders = cloud::find(home.path());
    // The names are made from the whole list at once, because whether a label is needed depends on
    // the other folders. They come back in the order of `folders`, which the loop below relies on
    // when it pairs them by index.
    const std::vector<std::string> names = cloud::display_names(folders);
    std::vector<std::tuple<std::string, std::string, std::string>> found;
    for (std::size_t i = 0; i < folders.size(); ++i) {
      // The relative path is worked out from the text alone, without following links. The scan
      // therefore has to return paths that begin with the home path as it was passed in.
      found.emplace_back(std::string(folders[i].provider.id), names[i],
                         folders[i].path.lexically_relative(home.path()).string());
    }
    EXPECT_EQ(found, c.found);
  }
}

// Tries a path that does not exist and one that is a regular file. Both must give an empty result
// and not throw, so a scan can go on to its other places.
TEST(CloudFolders, AFolderThatCannotBeListedGivesNothing) {
  lv_test::ScratchDir home;
  EXPECT_TRUE(cloud::candidates(home / "missing").empty());
  lay_out(home.path(), {"f plain"});
  EXPECT_TRUE(cloud::candidates(home / "plain").empty());
}

}  // namespace
}  // namespace lv_app_lib
