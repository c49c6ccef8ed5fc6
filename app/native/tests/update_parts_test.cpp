// The updater's parts without a network: versions, release descriptions, package signatures,
// unpacking and the installation rules.

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <utility>

#include "test_files.hpp"
#include "update_fixtures.hpp"
#include "lv_test/scratch_dir.hpp"
#include "support/installation.hpp"
#include "support/package_signature.hpp"
#include "support/restart.hpp"
#include "support/release.hpp"
#include "support/semver.hpp"
#include "support/unpack.hpp"
#include "support/updater.hpp"

namespace lv_app_lib::support {
namespace {

namespace fs = std::filesystem;

// Binds to the shared path without copying it. The folder is fixed at build time through
// LV_FIXTURES_DIR, so the tests can run from whatever working directory they like.
const fs::path& fixtures = testing::update_fixtures;
using testing::base64_of;
using testing::read_file;

// Views the text without copying it, so the string has to outlive the span. A temporary such as
// `bytes_of(read_file(...))` is fine as a call argument, because it lives until the full statement
// ends; keeping that span in a variable would leave it dangling.
std::span<const unsigned char> bytes_of(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// The error, or a text no expectation matches when there is none.
template <class T>
std::string error_of(const std::expected<T, std::string>& result) {
  // Works for `std::expected<void, std::string>` too, since the value itself is never read.
  // Calling `error()` on a result that holds a value is undefined, hence the test first.
  return result ? "(no error)" : result.error();
}

// Shorthand for versions a test expects to be valid. A text that does not parse marks the test as
// failed but lets it run on with a default SemVer; `parsed.error()` is evaluated only in that
// failing case.
SemVer version(std::string_view text) {
  auto parsed = parse_semver(text);
  EXPECT_TRUE(parsed) << text << ": " << parsed.error();
  return parsed.value_or(SemVer{});
}

// --- Versions ---

TEST(SemVer, OrdersAsTheStandardSaysIgnoringBuildMetadata) {
  // Each version is lower than the next.
  const char* ascending[] = {"0.0.1",        "0.1.3-alpha",   "0.1.3-alpha.1", "0.1.3-alpha.beta",
                             "0.1.3-beta",   "0.1.3-beta.2",  "0.1.3-beta.11", "0.1.3-rc.1",
                             "0.1.3+z",      "0.1.4",
                             "0.2.0",        "0.10.0",        "1.0.0",         "18446744073709551615.0.0"};
  // Compares neighbours only, so 14 versions give 13 pairs, and a new entry must go at its exact
  // place. The pairs pin down single rules: `beta.2` before `beta.11` because numeric parts
  // compare as numbers, `rc.1` before `0.1.3+z` because a pre-release precedes its release, and
  // `0.2.0` before `0.10.0`. The last entry has the largest 64-bit unsigned number as its major
  // part.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(version(ascending[i]), version(ascending[i + 1])) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(version(ascending[i + 1]), version(ascending[i]));
  }
  EXPECT_EQ(version("1.2.3-rc.1+x"), version("1.2.3-rc.1+x"));
  // Builds of one release rank alike, whatever their metadata says.
  const std::pair<const char*, const char*> same_rank[] = {
      {"0.1.3", "0.1.3+x"}, {"0.1.3+a", "0.1.3+b"}, {"0.1.3+b", "0.1.3+a"}, {"1.0.0-rc.1+9", "1.0.0-rc.1"}};
  // Equality has to agree with the ordering: where neither side is lower, the two must also
  // compare equal. The `+a` and `+b` pair is listed both ways round so that a comparison looking
  // at metadata would show in either direction.
  for (const auto& [a, b] : same_rank) {
    EXPECT_FALSE(version(a) < version(b)) << a << " vs " << b;
    EXPECT_FALSE(version(a) > version(b)) << a << " vs " << b;
    EXPECT_EQ(version(a), version(b)) << a << " vs " << b;
  }
  // Metadata plays no part in ranking, yet it stays in the parsed value and is written back out.
  EXPECT_EQ(to_string(version("1.2.3-rc.1+build.5")), "1.2.3-rc.1+build.5");
}

TEST(SemVer, RefusesWhatIsNotAVersion) {
  // Covers a wrong number of parts, leading zeros (also in a numeric pre-release part, `-01`),
  // empty parts, characters outside the allowed set and surrounding spaces. 18446744073709551616
  // is 2^64, one more than the largest major number the ordering test accepts, so it has to be
  // refused and not wrap round to 0. The parser does not drop a `v` itself; that is left to
  // `without_v_prefix`.
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "1.2.3-", "1.2.3-01",
                           "1.2.3-a..b", "1.2.3+", "1.2.3+a_b", "a.b.c", "1.2.-3", " 1.2.3", "1.2.3 ",
                           "18446744073709551616.0.0", "v1.2.3"}) {
    EXPECT_FALSE(parse_semver(text)) << text;
  }
}

TEST(SemVer, EveryLeadingVGoes) {
  // Strips repeatedly, so `vv1.2.3` loses both letters, but only lower-case ones: `V1.2.3` comes
  // back unchanged.
  EXPECT_EQ(without_v_prefix("v1.2.3"), "1.2.3");
  EXPECT_EQ(without_v_prefix("vv1.2.3"), "1.2.3");
  EXPECT_EQ(without_v_prefix("1.2.3"), "1.2.3");
  EXPECT_EQ(without_v_prefix("V1.2.3"), "V1.2.3");
}

// --- Release descriptions ---

TEST(Rfc3339, TakesDatesWithZoneAndFractionAndRefusesTheRest) {
  // The accepted forms include a lower-case `t` or a space between date and time, a fraction,
  // offsets that are not whole hours, 29 February in a leap year and a leap second written as
  // `:60`.
  for (const char* good : {"2026-12-16T19:40:00Z", "2026-12-16t19:40:00.25+01:00", "2024-02-29 00:00:00-12:30",
                           "2016-12-31T23:59:60Z"}) {
    EXPECT_TRUE(check_rfc3339(good)) << good;
  }
  // Calendar rules are checked as well as the form: 2025 has no 29 February, there is no month 13
  // and no hour 24. A zone is required, its offset needs the colon, a dot needs digits after it,
  // and nothing may follow the zone.
  for (const char* bad : {"", "2026-12-16", "2026-12-16T19:40:00", "2026-13-01T00:00:00Z", "2025-02-29T00:00:00Z",
                          "2026-12-16T24:00:00Z", "2026-12-16T19:40:00.Z", "2026-12-16T19:40:00+0100",
                          "2026-12-16T19:40:00Zjunk", "16.12.2026"}) {
    EXPECT_FALSE(check_rfc3339(bad)) << bad;
  }
}

TEST(Release, ReadsVersionNotesDateAndThePlatformPackage) {
  // Both `linux-x86_64-tarball` and `linux-x86_64` are offered, and the tarball must win although
  // it stands last in the JSON, so preference decides and not position. The unknown field `other`
  // is ignored, and the `v` before the version is dropped.
  auto release = read_release(R"({"version": "v0.2.0", "notes": "Faster.", "pub_date": "2026-12-16T19:40:00Z",
    "platforms": {"darwin-aarch64": {"url": "https://a", "signature": "s1"},
                  "linux-x86_64": {"url": "https://b", "signature": "s2"},
                  "linux-x86_64-tarball": {"url": "https://c", "signature": "s3"}}, "other": 1})");
  ASSERT_TRUE(release) << release.error();
  EXPECT_EQ(to_string(release->version), "0.2.0");
  EXPECT_EQ(release->notes, "Faster.");
  EXPECT_EQ(release->pub_date, "2026-12-16T19:40:00Z");
  // The package is a result of its own inside the release: a description can read well and still
  // carry no usable package, so it needs its own check before its fields are used.
  ASSERT_TRUE(release->package) << release->package.error();
  EXPECT_EQ(release->package->url, "https://c");
  EXPECT_EQ(release->package->signature, "s3");
}

TEST(Release, TakesTheTopLevelPackageWithoutPlatforms) {
  auto release = read_release(R"({"version": "0.2.0", "url": "https://p", "signature": "s"})");
  ASSERT_TRUE(release);
  // Absent notes stay distinguishable from empty ones.
  EXPECT_EQ(release->notes, std::nullopt);
  ASSERT_TRUE(release->package);
  EXPECT_EQ(release->package->url, "https://p");
}

TEST(Release, SaysWhatIsWrong) {
  // The first case also lacks a `url`, so its expected message shows that a bad date fails the
  // whole release before the missing package is reported. A `platforms` object without a matching
  // entry is an error of the package, and the message names the accepted keys in order of
  // preference.
  const struct {
    const char* json;
    std::string message;  // of the release, or of its package when the release itself reads
  } cases[] = {
      {R"({"version": "0.2.0", "pub_date": "yesterday"})",
       "invalid value for `pub_date`: input is not in the form YYYY-MM-DDTHH:MM:SS"},
      {R"({"version": "0.2.0", "signature": "s"})", "the `url` field was not set on the updater response"},
      {R"({"version": "0.2.0", "url": "https://p"})", "the `signature` field was not set on the updater response"},
      {R"({"version": "0.2.0", "platforms": {"linux-aarch64-tarball": {"url": "u", "signature": "s"}}})",
       R"(None of the fallback platforms `["linux-x86_64-tarball", "linux-x86_64"]` were found in the response `platforms` object)"},
      {R"({"notes": "x"})", "missing field `version`"},
      {R"({"version": 2})", "invalid type: integer `2`, expected a string"},
      {R"({"version": "0.2.0", "version": "0.3.0"})", "duplicate field `version`"},
  };
  for (const auto& c : cases) {
    auto release = read_release(c.json);
    // Looks at the release first, because its package may be read only when the release itself
    // parsed. For `{"version": "0.2.0", "signature": "s"}` the release is fine and the text comes
    // from the package.
    const std::string got = !release ? release.error() : release->package ? "no error" : release->package.error();
    EXPECT_EQ(got, c.message) << c.json;
  }
  // Only the refusal counts here, not the wording: one input is no JSON at all, the other is valid
  // JSON whose top level is an array.
  EXPECT_FALSE(read_release("<html>not json</html>"));
  EXPECT_FALSE(read_release(R"(["0.2.0"])"));
}

// --- Signatures ---

class PackageSignature : public ::testing::Test {
 protected:
  // Checks against the one configured key, `key.pub`, and wraps key and signature in base64 as the
  // settings and release descriptions carry them. Callers pass the plain text of a signature file.
  // `announced` plays the version the endpoint claims to offer.
  std::expected<void, std::string> verify(const std::string& package, const std::string& signature_file,
                                          std::string_view announced = "0.2.0") {
    return verify_package(bytes_of(package), base64_of(read_file(fixtures / "key.pub")), base64_of(signature_file),
                          version(announced));
  }
  // GoogleTest builds a new fixture object for each test, so both files are read afresh and no
  // test sees another's changes.
  std::string package = read_file(fixtures / "lorvane-0.2.0.tar.gz");
  std::string signature = read_file(fixtures / "lorvane-0.2.0.tar.gz.minisig");
};

TEST_F(PackageSignature, AcceptsThePackageSignedForItsVersionHashedOrLegacy) {
  EXPECT_TRUE(verify(package, signature));
  // The same package under a second signature file: both signature forms must lead to acceptance,
  // not just the first.
  EXPECT_TRUE(verify(package, read_file(fixtures / "legacy.minisig")));
}

TEST_F(PackageSignature, RefusesEveryTamperingWithItsOwnReason) {
  std::string flipped = package;
  // Inverts the lowest bit of one byte in the middle, leaving the size as it was, so only the
  // content can give the change away.
  flipped[flipped.size() / 2] ^= 0x01;
  std::string edited_comment = signature;
  // 13 is the length of `version:0.2.0`. Should the fixture no longer contain that text, `find`
  // returns `npos` and `replace` throws, so the test fails instead of quietly checking an unedited
  // comment.
  edited_comment.replace(edited_comment.find("version:0.2.0"), 13, "version:0.3.0");
  const std::string tampering =
      "The update was signed for version 0.2.0 but the update endpoint announced version 0.3.0. The endpoint "
      "response may have been tampered with to force installing a different release.";
  // Each case leaves a single reason for refusal. The edited comment is announced as 0.3.0, so the
  // versions agree and only the signature over the comment can object. The older package is the
  // opposite: everything in it is genuinely signed, and just the announced version differs.
  const struct {
    std::string name, package, signature, announced, message;
  } cases[] = {
      {"wrong key", package, read_file(fixtures / "other-key.minisig"), "0.2.0",
       "the update was signed with another key than the configured one"},
      {"flipped byte", flipped, signature, "0.2.0", "the update package does not match its signature"},
      {"edited trusted comment", package, edited_comment, "0.3.0",
       "the trusted comment of the update signature does not match its signature"},
      {"older signed package served as newer", package, signature, "0.3.0", tampering},
      {"no version in the trusted comment", package, read_file(fixtures / "no-version.minisig"), "0.2.0",
       "the update signature does not name the version it was made for"},
      {"not a signature", package, "untrusted comment: x\nnonsense\n", "0.2.0",
       "the update signature is not a minisign signature"},
  };
  for (const auto& c : cases) {
    auto verified = verify(c.package, c.signature, c.announced);
    // Must stop the test here, since reading `error()` from a successful result is undefined. The
    // cases after an accepted one are then not run.
    ASSERT_FALSE(verified) << c.name;
    EXPECT_EQ(verified.error(), c.message) << c.name;
  }
}

TEST_F(PackageSignature, RefusesKeysAndSignaturesThatAreNotBase64Text) {
  const SemVer announced = version("0.2.0");
  auto bad_key = verify_package(bytes_of(package), "not base64!", base64_of(signature), announced);
  EXPECT_EQ(error_of(bad_key), "the update public key is not valid base64 text");
  // The base64 itself is valid here, but it decodes to the bytes ff fe, which cannot occur in
  // UTF-8 text. The message quotes the encoded form, `//4=`, and so stays printable.
  auto binary = verify_package(bytes_of(package), base64_of(read_file(fixtures / "key.pub")), base64_of("\xff\xfe"),
                               announced);
  EXPECT_EQ(error_of(binary), "the update signature \"//4=\" is not text; expected a valid base64 string");
  auto blank_key = verify_package(bytes_of(package), "", base64_of(signature), announced);
  EXPECT_EQ(error_of(blank_key), "the update public key is not a minisign public key");
}

// --- Unpacking ---

struct Entry {
  std::string name;
  unsigned type;  // AE_IFREG, AE_IFDIR, AE_IFLNK, AE_IFIFO
  // File content for AE_IFREG, link target for AE_IFLNK; `archive_of` ignores it for other types.
  std::string content_or_target;
};

// The folder a package must hold and the program expected inside it. The refusal cases below break
// one or the other.
const BundleLayout lorvane_bundle{"Lorvane", "lorvane"};

// A gzip-compressed tar archive of `entries`, written by libarchive.
std::string archive_of(const std::vector<Entry>& entries) {
  // The whole compressed archive has to fit into this 1 MiB; libarchive writes straight into it
  // and does not grow it. Entries are therefore kept small.
  std::vector<char> buffer(1 << 20);
  std::size_t used = 0;
  archive* out = archive_write_new();
  archive_write_add_filter_gzip(out);
  archive_write_set_format_pax_restricted(out);
  archive_write_open_memory(out, buffer.data(), buffer.size(), &used);
  for (const Entry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_filetype(entry, e.type);
    // Files get 0644, so a program packed here is not executable. Unpacking still accepts it, as
    // the budget test shows with its last archive.
    archive_entry_set_perm(entry, e.type == AE_IFDIR ? 0755 : 0644);
    if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.content_or_target.c_str());
    // A tar header records the size ahead of the data, so it must be set before the header is
    // written.
    if (e.type == AE_IFREG) archive_entry_set_size(entry, static_cast<la_int64_t>(e.content_or_target.size()));
    archive_write_header(out, entry);
    if (e.type == AE_IFREG) archive_write_data(out, e.content_or_target.data(), e.content_or_target.size());
    archive_entry_free(entry);
  }
  // Closing flushes the compressor and writes the end of the archive. Only after that is `used`
  // the final length, so the string is built afterwards.
  archive_write_close(out);
  archive_write_free(out);
  return std::string(buffer.data(), used);
}

TEST(Unpack, PutsTheOneFolderInAFreshFolderWithItsInnerLinks) {
  lv_test::ScratchDir dir;
  fs::create_directory(dir / "into");
  auto bundle = unpack_package(bytes_of(read_file(fixtures / "lorvane-0.2.0.tar.gz")), dir / "into", lorvane_bundle);
  ASSERT_TRUE(bundle) << bundle.error();
  EXPECT_EQ(*bundle, dir / "into" / "Lorvane");
  EXPECT_EQ(read_file(*bundle / "lorvane"), "#!/bin/sh\necho \"Lorvane 0.2.0\"\n");
  // Reads through the link and so shows that it resolves to the unpacked helper; the next check
  // shows that it is still a link with its relative target unchanged, not a copy.
  EXPECT_EQ(read_file(*bundle / "current"), "helper 0.2.0\n");
  EXPECT_EQ(fs::read_symlink(*bundle / "current"), "lib/helper");
  EXPECT_TRUE(::access((*bundle / "lorvane").c_str(), X_OK) == 0);
}

TEST(Unpack, RefusesNamesAndLinksThatLeadOutsideAndSpecialFiles) {
  const std::string program = "#!/bin/sh\n";
  // Paths are relative to `into`, so `../x` would land beside it as `dir/x`. `Lorvane/up` aims at
  // the same place: one step up to `into`, a second out of it. `Lorvane/l/x` would stay inside,
  // yet writing through a link is refused regardless. `Lorvane/q` looks harmless as text, since
  // `p/..` reads as `Lorvane`, but `p` leads to `into` and the next step up leaves it.
  const struct {
    std::string name;
    std::string archive;
  } cases[] = {
      {"dot-dot (signed fixture)", read_file(fixtures / "dot-dot.tar.gz")},
      {"absolute (signed fixture)", read_file(fixtures / "absolute.tar.gz")},
      {"leading dot-dot", archive_of({{"../x", AE_IFREG, "x"}})},
      {"absolute link", archive_of({{"Lorvane/lorvane", AE_IFREG, program}, {"Lorvane/etc", AE_IFLNK, "/etc"}})},
      {"link up and out", archive_of({{"Lorvane/lorvane", AE_IFREG, program}, {"Lorvane/up", AE_IFLNK, "../../x"}})},
      {"write through a link",
       archive_of({{"Lorvane/lorvane", AE_IFREG, program}, {"Lorvane/l", AE_IFLNK, "."}, {"Lorvane/l/x", AE_IFREG, "x"}})},
      {"link through an earlier link",
       archive_of({{"Lorvane/lorvane", AE_IFREG, program}, {"Lorvane/p", AE_IFLNK, ".."}, {"Lorvane/q", AE_IFLNK, "p/.."}})},
      {"fifo", archive_of({{"Lorvane/lorvane", AE_IFREG, program}, {"Lorvane/pipe", AE_IFIFO, ""}})},
      {"two folders", archive_of({{"A/lorvane", AE_IFREG, program}, {"B/lorvane", AE_IFREG, program}})},
      {"no program", archive_of({{"Lorvane/other", AE_IFREG, program}})},
      {"another folder's name", archive_of({{"bin/lorvane", AE_IFREG, program}})},
      {"not an archive", "just text"},
  };
  for (const auto& c : cases) {
    // A new folder for every case, so a file that got out in one cannot be blamed on the next.
    lv_test::ScratchDir dir;
    fs::create_directory(dir / "into");
    auto bundle = unpack_package(bytes_of(c.archive), dir / "into", lorvane_bundle);
    EXPECT_FALSE(bundle) << c.name;
    EXPECT_FALSE(fs::exists(dir / "escaped")) << c.name;
    EXPECT_FALSE(fs::exists(dir / "x")) << c.name;
  }
  // This path lies outside the scratch folders and is not removed by them, so a file left there by
  // anything else makes the test fail as well.
  EXPECT_FALSE(fs::exists("/tmp/lorvane-update-test-escaped"));
}

// --- The installation ---

TEST(Installation, OnlyAUserOwnedCopyUnderHomeOutsideThePackageManagerUpdatesItself) {
  lv_test::ScratchDir dir;
  fs::create_directories(dir / "home/apps/Lorvane");
  std::ofstream(dir / "home/apps/Lorvane/lorvane") << "program";
  fs::create_directory(dir / "dpkg");
  std::ofstream(dir / "dpkg/other.list") << "/usr/bin/other\n";
  const Installation mine{dir / "home/apps/Lorvane", "lorvane"};
  // All conditions hold: the folder is named `Lorvane`, contains the program, lies under the given
  // home, and the only package list names another file.
  EXPECT_TRUE(check_self_update(mine, {dir / "home", dir / "dpkg"}));

  auto outside = check_self_update(mine, {dir / "elsewhere-home", dir / "dpkg"});
  EXPECT_EQ(error_of(outside), "this copy of lorvane is not installed under your home folder; update it the way it was installed");
  // A real system program, used for the refusal alone; which rule refuses it is left open.
  auto system = check_self_update({"/usr/bin", "env"}, {dir / "home", dir / "dpkg"});
  EXPECT_FALSE(system);
  // Mimics a dpkg file list, one installed path per line, and names this very program.
  std::ofstream(dir / "dpkg/lorvane.list") << "/.\n" << (dir / "home/apps/Lorvane/lorvane").string() << "\n";
  auto packaged = check_self_update(mine, {dir / "home", dir / "dpkg"});
  // A list entry counts only together with ownership. The scratch files belong to whoever runs the
  // tests: for root they look like a package's files and are refused, for an ordinary user the
  // same list changes nothing. Both outcomes are right, so the expectation depends on the user.
  if (::geteuid() == 0) {
    EXPECT_EQ(error_of(packaged), "this copy of lorvane is managed by the package manager; update it there");
  } else {
    EXPECT_TRUE(packaged) << "a file an ordinary user owns is not the package manager's";
  }
}

TEST(Installation, AProgramInASharedFolderIsNotReplacedWithItsNeighbours) {
  lv_test::ScratchDir dir;
  fs::create_directories(dir / "home/bin");
  std::ofstream(dir / "home/bin/lorvane") << "program";
  std::ofstream(dir / "home/bin/neighbour") << "someone else's";
  fs::create_directory(dir / "dpkg");
  // Replacement swaps the whole folder, so a program sitting in `bin` would take its neighbours
  // with it. The folder's name is what tells the two situations apart here.
  auto refused = check_self_update({dir / "home/bin", "lorvane"}, {dir / "home", dir / "dpkg"});
  EXPECT_EQ(error_of(refused), "this copy of lorvane is not in a Lorvane folder of its own, so it cannot update itself");
  EXPECT_EQ(read_file(dir / "home/bin/neighbour"), "someone else's");

  // A folder of the right name is still no bundle without the program in it.
  fs::create_directories(dir / "home/Lorvane/lorvane");
  // `lorvane` exists here, but as a directory. The check therefore has to ask for a file, not
  // merely for the name.
  EXPECT_EQ(error_of(check_self_update({dir / "home/Lorvane", "lorvane"}, {dir / "home", dir / "dpkg"})),
            "this copy of lorvane is not in a Lorvane folder of its own, so it cannot update itself");
}

// `make install` puts the program in a folder of the prefix (LV_INSTALLED_PROGRAM_DIR), for this user
// under ~/.local or for everyone under /usr: whatever installed it updates it, and replacing the folder
// would leave the install's own list of files behind.
TEST(Installation, ACopyInstalledIntoAPrefixDoesNotUpdateItself) {
  lv_test::ScratchDir dir;
  // LV_INSTALLED_PROGRAM_DIR has to be a relative path: appending an absolute one with `/`
  // discards the left side, and the test would then write outside its scratch folder.
  const fs::path user_folder = dir / "home/.local" / LV_INSTALLED_PROGRAM_DIR;
  fs::create_directories(user_folder);
  std::ofstream(user_folder / "lorvane") << "program";
  fs::create_directory(dir / "dpkg");
  EXPECT_EQ(error_of(check_self_update({user_folder, "lorvane"}, {dir / "home", dir / "dpkg"})),
            "this copy of lorvane is not in a Lorvane folder of its own, so it cannot update itself");

  const fs::path system_folder = dir / "usr" / LV_INSTALLED_PROGRAM_DIR;
  fs::create_directories(system_folder);
  std::ofstream(system_folder / "lorvane") << "program";
  // The same folder name and program as above, now outside home, give the other message: the home
  // rule is reported ahead of the folder rule.
  EXPECT_EQ(error_of(check_self_update({system_folder, "lorvane"}, {dir / "home", dir / "dpkg"})),
            "this copy of lorvane is not installed under your home folder; update it the way it was installed");
}

TEST(Installation, TheRunningProgramIsFoundThroughProc) {
  auto running = running_installation();
  ASSERT_TRUE(running) << running.error();
  // This is the file name of the test binary itself, so renaming the test target means changing it
  // here.
  EXPECT_EQ(running->program, "lv_app_lib_tests");
  EXPECT_TRUE(fs::is_regular_file(running->folder / running->program));
}

TEST(Installation, AFailedReplacementLeavesThePreviousCopyInPlace) {
  lv_test::ScratchDir dir;
  fs::create_directories(dir / "apps/Lorvane");
  std::ofstream(dir / "apps/Lorvane/lorvane") << "old";
  // The new bundle does not exist, so the replacement has to fail, and the old copy must survive
  // that.
  auto missing = replace_installation({dir / "apps/Lorvane", "lorvane"}, dir / "no-such-bundle");
  EXPECT_FALSE(missing);
  EXPECT_EQ(read_file(dir / "apps/Lorvane/lorvane"), "old");
  // Counts what is in `apps`: just the `Lorvane` folder, with no temporary or set-aside copy
  // beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "apps"), fs::directory_iterator()), 1) << "nothing left over";
}

// In a child process of its own: exec from a process with threads is safe only in a fresh one.
TEST(RestartDeathTest, ReplacesTheProcessWithTheInstalledProgramOrGoesOn) {
  // In this style the child starts the test binary again and runs this test from its beginning up
  // to the `EXPECT_EXIT`, so the set-up below is repeated there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  lv_test::ScratchDir dir;
  std::ofstream(dir / "lorvane") << "#!/bin/sh\nexit 7\n";
  // Without the execute permission the script could not be started, and the first expectation
  // would see 99.
  fs::permissions(dir / "lorvane", fs::perms::owner_all);
  // The two codes tell the outcomes apart: 7 can come only from the script, 99 only from
  // `restart_into` returning.
  EXPECT_EXIT(
      {
        restart_into(dir / "lorvane");
        ::_exit(99);
      },
      ::testing::ExitedWithCode(7), "");
  // With nothing to start, `restart_into` has to return to its caller instead of ending the
  // process, so the line after it runs and yields 99.
  EXPECT_EXIT(
      {
        restart_into(dir / "missing");
        ::_exit(99);
      },
      ::testing::ExitedWithCode(99), "");

  // Asking only records the path; the process carries on. Taking the request hands the path over
  // and clears it, so a second take finds nothing and a restart cannot happen twice for one
  // request.
  request_restart(dir / "lorvane");
  EXPECT_EQ(take_restart_request(), dir / "lorvane");
  EXPECT_EQ(take_restart_request(), std::nullopt) << "asked for once, taken once";
}

TEST(Unpack, StopsAtItsBudgetOfEntriesAndBytes) {
  // 600 and 400 bytes make 1000, in three entries; the folder `b` adds no bytes but counts as an
  // entry.
  const std::string archive = archive_of({{"Lorvane/lorvane", AE_IFREG, std::string(600, 'x')},
                                          {"Lorvane/a", AE_IFREG, std::string(400, 'y')},
                                          {"Lorvane/b", AE_IFDIR, ""}});
  // The budget is bytes first, then entries. Each case sets one limit one below what the archive
  // needs and the other exactly to it, so the message can only come from the limit being tested.
  const struct {
    UnpackBudget budget;
    std::string message;
  } cases[] = {
      {{1000, 2}, "the update package holds more than 2 entries"},
      {{999, 3}, "the update package unpacks to more than 999 bytes"},
  };
  for (const auto& c : cases) {
    lv_test::ScratchDir dir;
    fs::create_directory(dir / "into");
    auto bundle = unpack_package(bytes_of(archive), dir / "into", lorvane_bundle, c.budget);
    ASSERT_FALSE(bundle) << c.message;
    EXPECT_EQ(bundle.error(), c.message);
  }
  lv_test::ScratchDir dir;
  fs::create_directory(dir / "into");
  // Both limits are inclusive: 1000 bytes in 3 entries still pass.
  EXPECT_TRUE(unpack_package(bytes_of(archive), dir / "into", lorvane_bundle, {1000, 3})) << "exactly at the budget";
}

TEST(Updater, IsConfiguredOnlyWithAKeyThatIsNotBlank) {
  // Only blankness is judged here, not whether the key is usable: `UldR...` counts as configured
  // although dots are no base64 characters. An unusable key is refused later, by `verify_package`.
  EXPECT_TRUE(updates_configured("UldR..."));
  EXPECT_TRUE(updates_configured(" \tkey\n"));
  // The last text consists of a no-break space and an em space, so blank covers Unicode spaces and
  // not just the ASCII ones.
  for (const char* blank : {"", " ", "\t\n", "\u00a0\u2003"}) EXPECT_FALSE(updates_configured(blank)) << blank;
}

}  // namespace
}  // namespace lv_app_lib::support
