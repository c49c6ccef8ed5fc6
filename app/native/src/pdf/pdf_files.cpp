/*
 * Reads PDFs into memory, stores page pictures in a private temporary folder and prepares an
 * edited PDF for dragging out. Input is checked before anything is written: extension and size for
 * a PDF, signature and name for a picture, the bare name for a drag. Pictures and the drag icon
 * share one writer that renames a finished file into place. The dragged PDF itself comes from the
 * export.
 */
#include "pdf/pdf_files.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <thread>
#include <vector>

#include "documents/drag_folder.hpp"
#include "documents/file_names.hpp"
#include "documents/fixed_drag_icon.hpp"
#include "lv_base/ascii.hpp"
#include "lv_base/private_temp.hpp"
#include "lv_base/regular_file.hpp"
#include "lv_base/utf8.hpp"
#include "lv_pdf/page_pictures.hpp"
#include "pdf/export_pdf.hpp"
#include "support/capped_file.hpp"

namespace lv_app_lib::pdf {
namespace {

namespace fs = std::filesystem;
using lv_base::IoError;

CmdError io_failure(int error) { return CmdError::from(IoError::from_errno(error)); }

bool has_control_characters(std::string_view text) {
  return std::ranges::any_of(text, [](char c) {
    // Plain `char` may be signed, and then the bytes of non-ASCII letters would be negative and
    // pass for control characters.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

// `bytes` as the whole of `folder`/`name`, by way of a new file beside it that is renamed over it:
// nobody ever reads half a picture, and nothing is written through a link planted under either name.
std::expected<fs::path, CmdError> write_whole_file(const fs::path& folder, std::string_view name,
                                                   std::span<const std::uint8_t> bytes) {
  // Shared by the threads of this process; with the process id it gives names such as
  // ".tmp-4321-0" and ".tmp-4321-1", so two writers at once never meet in one file.
  static std::atomic<std::uint64_t> sequence{0};
  const fs::path temp = folder / fmt::format(".tmp-{}-{}", ::getpid(), sequence.fetch_add(1));
  // O_EXCL makes an existing name an error instead of reusing it, and mode 0600 keeps the file to
  // its owner.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(io_failure(errno));
  const bool written = support::write_all(fd, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  // Saved at once, because the `close` below may overwrite it.
  const int write_error = errno;
  // `close` runs in either case, so the descriptor is released, and it can itself report a late
  // write error. The write's error is preferred when both fail.
  if (::close(fd) != 0 || !written) {
    const int error = written ? errno : write_error;
    ::unlink(temp.c_str());
    return std::unexpected(io_failure(error));
  }
  const fs::path file = folder / name;
  // Both names are in the same folder, hence on one file system, where a rename replaces the
  // target in a single step.
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return std::unexpected(io_failure(error));
  }
  return file;
}

// Builds the path level by level, making sure of each private folder before going deeper. The last
// name joins the process id with a key made from the PDF's path, which keeps processes and
// documents apart.
std::expected<fs::path, CmdError> page_folder(std::string_view pdf) {
  auto base = lv_base::private_temp_base();
  if (!base) return std::unexpected(CmdError::from(std::move(base.error())));
  auto root = lv_base::ensure_private_dir(*base / "Lorvane-pdf");
  if (!root) return std::unexpected(CmdError::from(std::move(root.error())));
  auto folder = lv_base::ensure_private_dir(
      *root / lv_pdf::pictures::folder_name(static_cast<std::uint32_t>(::getpid()),
                                            lv_pdf::pictures::document_key(pdf)));
  if (!folder) return std::unexpected(CmdError::from(std::move(folder.error())));
  return *folder;
}

// The PDF's file stem ("PDF" when it has none) without the characters that would leave the folder.
std::string page_stem(std::string_view pdf) {
  const fs::path stem = fs::path(pdf).stem();
  return documents::filter_name(stem.empty() ? std::string_view("PDF") : std::string_view(stem.native()));
}

std::string as_text(const fs::path& path) { return lv_base::utf8::lossy(path.native()); }

// Fresh memory costs one fault per page touched; in 2 MiB pages a large PDF takes a few hundred instead
// of tens of thousands. Only a hint: where the system declines, small pages serve.
void ask_for_huge_pages(char* data, std::uint64_t size) {
  constexpr std::uintptr_t huge = 2u << 20;
  // Rounds the start up and the end down, so only whole 2 MiB blocks inside the buffer are named.
  // For 6 MiB beginning at 3 MiB this gives 4 to 8 MiB, two blocks; a small buffer may give none.
  const auto start = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(huge - 1);
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// The file's bytes from the page cache, in parallel pieces: one thread alone is held back by the page
// faults of the fresh buffer, not by the copying.
std::expected<std::string, CmdError> read_whole(const lv_base::RegularFile& file) {
  constexpr std::uint64_t piece_floor = 16u << 20;
  const std::uint64_t size = file.size();
  // One piece per full 16 MiB, at least one and at most eight or the number of hardware threads. A
  // 40 MiB file gives two pieces of 20 MiB. An unknown thread count is reported as 0 and becomes
  // 1.
  const std::uint64_t pieces = std::clamp<std::uint64_t>(
      size / piece_floor, 1, std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
  // Rounded up so that the pieces cover the file to its last byte; the last one may be a little
  // shorter.
  const std::uint64_t piece = (size + pieces - 1) / pieces;
  std::string bytes;
  // Each piece writes only its own slot, so no lock is needed.
  std::vector<std::expected<std::size_t, IoError>> got(pieces, std::size_t{0});
  // Spares filling the buffer with zeros before the read. The callback's return value becomes the
  // string's length.
  bytes.resize_and_overwrite(size, [&](char* data, std::size_t) {
    ask_for_huge_pages(data, size);
    auto read_piece = [&](std::uint64_t i) {
      const std::uint64_t start = i * piece, length = std::min(piece, size - start);
      got[i] = file.read_at(start, {reinterpret_cast<std::uint8_t*>(data) + start, length});
    };
    {
      // The inner scope is what waits: leaving it joins the helpers, so the results below are
      // complete. The calling thread reads piece 0 itself, and a small file starts no helper.
      std::vector<std::jthread> helpers;
      for (std::uint64_t i = 1; i < pieces; ++i) helpers.emplace_back(read_piece, i);
      read_piece(0);
    }
    // A file that shrank since it was opened ends where its first short piece ends.
    std::size_t total = 0;
    for (std::uint64_t i = 0; i < pieces && got[i]; ++i) {
      total += *got[i];
      // Later bytes would leave a gap. If the first of two 20 MiB pieces yields 12 MiB, the result
      // is 12 MiB long.
      if (*got[i] < std::min(piece, size - i * piece)) break;
    }
    return total;
  });
  // Looks at every piece, so a failed read is an error even when the count above stopped before
  // it.
  for (auto& result : got) {
    if (!result) return std::unexpected(CmdError::from(std::move(result.error())));
  }
  return bytes;
}

}  // namespace

std::expected<std::string, CmdError> read_pdf_impl(std::string_view path) {
  const std::string_view extension = documents::extension_of(path);
  // The length test turns the prefix match into equality: "PDF" passes, "pdfx" does not.
  if (extension.size() != 3 || !lv_base::ascii::starts_with_ignoring_case(extension, "pdf"))
    return std::unexpected(CmdError::invalid("not a PDF file"));
  auto file = lv_base::RegularFile::open(path);
  if (!file) return std::unexpected(CmdError::from(std::move(file.error())));
  // Measured on the opened file, before memory is taken for its content.
  if (file->size() > max_pdf_bytes) return std::unexpected(CmdError::invalid("this PDF is too large"));
  return read_whole(*file);
}

std::expected<std::string, CmdError> write_pdf_page_impl(std::string_view pdf, std::uint32_t index,
                                                         std::span<const std::uint8_t> png) {
  constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G'};
  // Only the first four bytes are compared; the picture is not decoded here.
  if (png.size() < 4 || !std::equal(std::begin(signature), std::end(signature), png.begin())) {
    return std::unexpected(CmdError::invalid("a page picture must be a PNG"));
  }
  // The name is checked before the folder is made, so a refused one leaves nothing on disk.
  const std::string stem = page_stem(pdf);
  if (has_control_characters(stem)) {
    return std::unexpected(CmdError::invalid("a file name must not hold control characters"));
  }
  auto folder = page_folder(pdf);
  if (!folder) return std::unexpected(std::move(folder.error()));
  auto file = write_whole_file(*folder, lv_pdf::pictures::page_file_name(stem, index), png);
  if (!file) return std::unexpected(std::move(file.error()));
  std::error_code ignored;
  // With an error code, `canonical` does not throw but returns an empty path, and the unresolved
  // path is used instead.
  const fs::path resolved = fs::canonical(*file, ignored);
  return as_text(resolved.empty() ? *file : resolved);
}

// Keeps the last path component: "a/report.pdf" gives "report.pdf". Empty, dot-led or non-UTF-8
// names, ".." among them, fall back to a fixed name, while control characters are refused. No
// extension is added.
std::expected<std::string, CmdError> pdf_drag_name(std::string_view file_name) {
  std::string name = fs::path(file_name).filename().native();
  if (name.empty() || name.front() == '.' || !lv_base::utf8::is_valid(name)) return "document.pdf";
  if (has_control_characters(name)) {
    return std::unexpected(CmdError::invalid("a file name must not hold control characters"));
  }
  return name;
}

std::expected<documents::DragFile, CmdError> prepare_pdf_drag_impl(AppState& state,
                                                                   std::string_view source_path,
                                                                   std::span<const PdfPageSpec> pages,
                                                                   std::string_view file_name) {
  auto name = pdf_drag_name(file_name);
  if (!name) return std::unexpected(std::move(name.error()));
  auto folder = documents::drag_folder();
  if (!folder) return std::unexpected(std::move(folder.error()));
  // The name holds no separator, so the file lands directly in the drag folder.
  const fs::path file = *folder / *name;
  if (auto exported = export_pdf_impl(state, source_path, pages, file.native()); !exported) {
    return std::unexpected(std::move(exported.error()));
  }
  // Cannot overwrite the PDF, since `pdf_drag_name` never returns a name that begins with a point.
  auto icon = write_whole_file(*folder, ".drag-preview.png", documents::fixed_drag_icon_png());
  if (!icon) return std::unexpected(std::move(icon.error()));
  return documents::DragFile{as_text(file), as_text(*icon)};
}

}  // namespace lv_app_lib::pdf
