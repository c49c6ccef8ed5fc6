/*
 * Checks which paths may be handed to a drag out of the program: regular files lying directly in a
 * folder of the drag root. Each test lays out a fresh PreparedDrag on disk, passes a path and the
 * root to prepared_drag_file, and looks at either the canonical path or the refusal text it
 * returns.
 */
#include "drag_out.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "prepared_drag.hpp"

namespace lv_shell::detail {
namespace {

namespace fs = std::filesystem;

TEST(PreparedDragFile, AcceptsOnlyFilesInAFolderOfTheRoot) {
  PreparedDrag prepared;
  fs::create_directories(prepared.folder / "deeper");
  PreparedDrag::write(prepared.folder / "deeper" / "x.png");
  PreparedDrag::write(prepared.root / "loose.png");
  // Both links lead to regular files that exist, so these two cases fail because of the link
  // itself and not because nothing is there.
  fs::create_symlink(prepared.users_file, prepared.folder / "link.png");
  fs::create_directory_symlink(prepared.scratch.path(), prepared.root / "linked-folder");
  // The FIFO has a picture's name and sits in the right folder, which leaves its file type as the
  // only ground for refusing it.
  ASSERT_EQ(::mkfifo((prepared.folder / "pipe.png").c_str(), 0600), 0);
  const std::string in_folder = prepared.folder.string() + "/";

  const struct {
    std::string path;
    bool accepted;
  } cases[] = {
      {prepared.file.string(), true},
      {prepared.icon.string(), true},
      {prepared.users_file.string(), false},                        // the user's own file
      {"41-1700000000000-0/Screenshot.png", false},                 // relative
      {in_folder + "../41-1700000000000-0/Screenshot.png", false},  // steps out and back
      {in_folder + "./Screenshot.png", false},
      {(prepared.root / "loose.png").string(), false},                      // not in a folder of the root
      {(prepared.folder / "deeper" / "x.png").string(), false},             // too deep
      {in_folder + "link.png", false},                                      // a link to the user's file
      {(prepared.root / "linked-folder" / "holiday.png").string(), false},  // a linked folder
      {in_folder + "pipe.png", false},                                      // a FIFO would block the receiver
      {prepared.folder.string(), false},                                    // a folder
      {in_folder + "gone.png", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto file = prepared_drag_file(c.path, prepared.root);
    ASSERT_EQ(file.has_value(), c.accepted);
    if (file) {
      // Canonical paths are compared because the scratch folder may itself be reached through a
      // link.
      EXPECT_EQ(*file, fs::canonical(c.path));
    } else {
      // Every refusal in the table gives the same text, whatever the reason.
      EXPECT_EQ(file.error(), "it is not a file prepared for dragging out");
    }
  }
}

TEST(PreparedDragFile, RefusesANulByteThatWouldCutThePathShort) {
  PreparedDrag prepared;
  // The explicit length 5 keeps the leading NUL, which a plain literal would end at. Read as a C
  // string, the path would stop at "Screenshot.png", a file the table above accepts.
  const std::string path = prepared.file.string() + std::string("\0.txt", 5);
  auto file = prepared_drag_file(path, prepared.root);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "the path holds a NUL byte");
}

TEST(PreparedDragFile, ARootReachedThroughALinkStillHoldsItsFiles) {
  PreparedDrag prepared;
  const fs::path linked_root = prepared.scratch / "runtime-link";
  fs::create_directory_symlink(prepared.root, linked_root);
  // The path goes through the linked root, yet the answer is the file's real location. A link is
  // tolerated in the root's own path, not in the folder or file below it.
  const fs::path file = linked_root / prepared.folder.filename() / prepared.file.filename();
  auto accepted = prepared_drag_file(file.string(), linked_root);
  ASSERT_TRUE(accepted) << accepted.error();
  EXPECT_EQ(*accepted, fs::canonical(prepared.file));
}

}  // namespace
}  // namespace lv_shell::detail
