// The desktop commands as the front end calls them, up to where the desktop itself would be reached:
// the refusals made before it, the cloud-folder listing of a home folder, and the open dialog over a
// stand-in.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "desktop/open_panel.hpp"
#include "front_end_calls.hpp"
#include "lv_test/scratch_dir.hpp"

namespace lv_app_lib {
namespace {

namespace fs = std::filesystem;
using lv_base::json::Json;

using testing::failure;
// The expected success reply. The text is spelled as compact JSON without spaces, the same form
// that dump() gives where a test builds its expectation from values.
Reply answer(std::string json) { return {Reply::Kind::json, std::move(json)}; }

// Answers every dialog with `chosen`, or drops it unanswered.
class FakeOpenPanel final : public desktop::OpenPanel {
 public:
  // Records the request before answering, so a test can inspect it even when no answer is given.
  // The answer is delivered inside this call. Without one, `done` is destroyed unused when the
  // function returns, which the waiting command sees as a closed channel.
  void open(const std::string& label, const lv_shell::FileChoice& choice, lv_shell::ChosenPaths done) override {
    labels.push_back(label);
    choices.push_back(choice);
    if (chosen) done(*chosen);
  }
  // Three states matter here: a filled list is a choice, an empty list is still an answer, and
  // nullopt leaves the dialog unanswered.
  std::optional<std::vector<std::string>> chosen;
  std::vector<std::string> labels;
  std::vector<lv_shell::FileChoice> choices;
};

// Puts the fake panel among the states that the commands work with. The fixture holds a second
// pointer to the same object, so a test can change `chosen` between calls and read what was
// recorded.
class DesktopCommands : public testing::FrontEndCalls {
 protected:
  // The conversion registers the fake under its interface type instead of as a FakeOpenPanel. The
  // member initializer of `panel` has already run when this body starts.
  DesktopCommands() { states.manage(std::shared_ptr<desktop::OpenPanel>(panel)); }

  std::shared_ptr<FakeOpenPanel> panel = std::make_shared<FakeOpenPanel>();
  lv_test::ScratchDir dir;
};

TEST_F(DesktopCommands, TheOpenDialogAnswersTheChosenPathsOrNothing) {
  panel->chosen = std::vector<std::string>{"/pictures/a.png", "/pictures/b.pdf"};
  EXPECT_EQ(call("pick_open_paths", R"({"extensions":["png","pdf"]})", "w3"),
            answer(R"(["/pictures/a.png","/pictures/b.pdf"])"));
  // The label is the one given as the third argument of the call. Both record lists grow together,
  // so this stopping check also guards the indexing of `choices` below.
  ASSERT_EQ(panel->labels, std::vector<std::string>{"w3"});
  ASSERT_EQ(panel->choices[0].filters.size(), 1u);
  EXPECT_EQ(panel->choices[0].filters[0].extensions, (std::vector<std::string>{"png", "pdf"}));

  panel->chosen = std::vector<std::string>{};
  EXPECT_EQ(call("pick_open_paths", R"({"extensions":[]})"), answer("[]"));
  // Index 1 is the second call. An empty extension list must lead to no filter, not to one filter
  // that matches nothing.
  EXPECT_TRUE(panel->choices[1].filters.empty());

  panel->chosen.reset();  // the dialog went away without an answer
  EXPECT_EQ(call("pick_open_paths", R"({"extensions":[]})"), failure("io", "receiving on a closed channel"));
}

TEST_F(DesktopCommands, OnlyAnExistingFileCanBeSharedOrMadeTheDesktopPicture) {
  std::ofstream(dir / "picture.png") << "png";
  // The link itself exists but its target does not, so a check that does not follow links would
  // wrongly accept it.
  fs::create_symlink(dir / "gone.png", dir / "dangling.png");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);  // would hang a reader
  for (const std::string name : {"missing.png", "dangling.png", "folder", "pipe.png"}) {
    SCOPED_TRACE(name);
    const std::string path = (dir / name).string();
    // Both commands give the same words for the four kinds of bad path, so setting the desktop
    // picture is refused with the sharing text too.
    const Reply missing = failure("invalid", "the picture to share is missing");
    EXPECT_EQ(call("share_file", Json{{"title", "Image Viewer"}, {"path", path}}.dump()), missing);
    EXPECT_EQ(call("set_desktop_picture", Json{{"path", path}}.dump()), missing);
  }
}

TEST_F(DesktopCommands, OnlyPicturesAreHandedToAnotherProgram) {
  // Running this script would create the file `ran`, whose absence is checked after the loop.
  std::ofstream(dir / "tool.sh") << "#!/bin/sh\ntouch " << (dir / "ran").string() << "\n";
  // The execute permission matters: without it the script could fail to start for that reason
  // alone, and the missing `ran` would prove nothing.
  fs::permissions(dir / "tool.sh", fs::perms::owner_all);
  std::ofstream(dir / "notes.txt") << "plain words\n";
  // Just the eight-byte PNG signature with no image data after it, which is enough for the file to
  // count as a picture.
  std::ofstream(dir / "picture.png") << "\x89PNG\r\n\x1a\n";
  for (const std::string name : {"tool.sh", "notes.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call("share_file", Json{{"title", "Image Viewer"}, {"path", (dir / name).string()}}.dump()),
              failure("invalid", "the picture to share is missing"));
  }
  EXPECT_FALSE(fs::exists(dir / "ran"));
  // A picture gets as far as the programs listed for sharing.
  EXPECT_EQ(call("share_file",
                 Json{{"title", "lv-test no such program"}, {"path", (dir / "picture.png").string()}}.dump()),
            failure("unavailable", "\u201clv-test no such program\u201d is not available"));
}

TEST_F(DesktopCommands, RevealingAPathThatIsGoneIsRefused) {
  std::ofstream(dir / "saved.png") << "png";
  fs::remove(dir / "saved.png");
  fs::create_symlink(dir / "saved.png", dir / "link.png");
  // Three ways for a path to be gone: the removed file, a link that points to it, and a path
  // beneath it whose parent no longer exists.
  for (const fs::path& path : {dir / "saved.png", dir / "link.png", dir / "saved.png" / "inside"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(call("reveal_in_folder", Json{{"path", path.string()}}.dump()),
              failure("not_found", "the file is no longer there"));
  }
}

TEST_F(DesktopCommands, OnlyWebAndMailAddressesAreOpened) {
  // The last two have an accepted scheme but still fail: one has nothing after it, the other
  // contains a space.
  for (const std::string url : {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,x", "https://", "https://a b"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(call("open_url", Json{{"url", url}}.dump()), failure("invalid", "only web and mail links can be opened"));
  }
}

// HOME for one test, put back afterwards.
class HomeFolder {
 public:
  // The old value is copied before the change, because the pointer from getenv may stop being
  // valid once setenv runs. The variable belongs to the whole process, so objects of this class
  // have to be nested, not overlapped.
  explicit HomeFolder(const fs::path& home) {
    if (const char* old = std::getenv("HOME")) before_ = old;
    ::setenv("HOME", home.c_str(), 1);
  }
  ~HomeFolder() {
    if (before_) {
      ::setenv("HOME", before_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

 private:
  // Empty when HOME was not set at all, in which case the destructor removes the variable instead
  // of setting it to an empty text.
  std::optional<std::string> before_;
};

TEST_F(DesktopCommands, CloudFoldersListsTheHomeFoldersServices) {
  // Work is created first but Home is listed first, so the order does not come from creation. Home
  // also holds a `My Drive` folder and is listed by that inner path, while Work has none and is
  // listed by its own.
  fs::create_directories(dir / "Library/CloudStorage/GoogleDrive-Work");
  fs::create_directories(dir / "Library/CloudStorage/GoogleDrive-Home/My Drive");
  fs::create_directories(dir / "Dropbox");
  const std::string home = dir.path().string();
  {
    HomeFolder set(dir.path());
    // Without a display there are no icons.
    EXPECT_EQ(call("cloud_folders", "{}"),
              answer(Json::array({Json{{"id", "gdrive"}, {"name", "Google Drive (Home)"},
                                       {"path", home + "/Library/CloudStorage/GoogleDrive-Home/My Drive"},
                                       {"icon", nullptr}},
                                  Json{{"id", "gdrive"}, {"name", "Google Drive (Work)"},
                                       {"path", home + "/Library/CloudStorage/GoogleDrive-Work"},
                                       {"icon", nullptr}},
                                  Json{{"id", "dropbox"}, {"name", "Dropbox"}, {"path", home + "/Dropbox"},
                                       {"icon", nullptr}}})
                         .dump()));
  }
  // Neither value names an existing folder, and the command answers with an empty list instead of
  // an error.
  for (const std::string& not_a_folder : {home + "/Dropbox/../missing", std::string("")}) {
    HomeFolder set(not_a_folder);
    EXPECT_EQ(call("cloud_folders", "{}"), answer("[]"));
  }
}

}  // namespace
}  // namespace lv_app_lib
