// The file log: the line form, the level filter with the libraries held at warning, the 2 MiB cap,
// the private folder, the diagnostics text and the crash report's pick-up.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/capped_file.hpp"
#include "support/crash_handler.hpp"
#include "support/level_filter.hpp"
#include "support/log_folder.hpp"
#include "support/log_line.hpp"
#include "support/log_sink.hpp"
#include "support/logging.hpp"
#include "support/reports.hpp"
#include "support/system_info.hpp"
#include "log_folder_fixture.hpp"
#include "test_files.hpp"

namespace lv_app_lib::support {
namespace {

using namespace std::chrono;
using lv_app_lib::testing::ScratchDir;
using lv_app_lib::testing::TestLogDir;
using lv_app_lib::testing::read_text;


// Root passes every permission check through CAP_DAC_OVERRIDE; without it root meets a folder's mode
// bits like anyone else. For a test's child process only: the capability does not come back.
void give_up_permission_override() {
  // Version 3 of the interface passes 64 capability bits as two 32-bit words, hence the array. A
  // pid of 0 means the calling thread.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, data) != 0) return;
  // Both capabilities have numbers below 32, so their bits are in the first word. The read-search
  // one goes too, because it alone would still let root read and enter closed folders.
  data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
  (void)::syscall(SYS_capset, &header, data);
}

// Uses lstat, so a symbolic link would be reported with its own mode and not its target's. The
// mask leaves out the file type bits.
unsigned mode_of(const std::filesystem::path& path) {
  struct stat info{};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(LogLine, StampsTheRecordInUtcWithTargetAndLevel) {
  // 2024-02-29 23:59:07 UTC; a leap day and the last minute of a day catch a broken date algorithm.
  const system_clock::time_point when = sys_days{year{2024} / 2 / 29} + hours{23} + minutes{59} + seconds{7};
  EXPECT_EQ(log_line(when, "lv_app_lib::support", spdlog::level::info, "thumbnail cache disabled: gone"),
            "[2024-02-29][23:59:07][lv_app_lib::support][INFO] thumbnail cache disabled: gone\n");
  // A line feed inside the message is written as it is, so one record can span several lines and
  // only its first carries a stamp.
  EXPECT_EQ(log_line(sys_days{year{1970} / 1 / 1}, "ui", spdlog::level::err, "two\nlines"),
            "[1970-01-01][00:00:00][ui][ERROR] two\nlines\n");
}

TEST(LogLine, NamesEveryLevel) {
  // Six spdlog levels share five names, because critical has no name of its own and is written as
  // ERROR.
  const struct {
    spdlog::level::level_enum level;
    std::string_view name;
  } cases[] = {{spdlog::level::critical, "ERROR"}, {spdlog::level::err, "ERROR"}, {spdlog::level::warn, "WARN"},
               {spdlog::level::info, "INFO"},      {spdlog::level::debug, "DEBUG"}, {spdlog::level::trace, "TRACE"}};
  for (const auto& c : cases) EXPECT_EQ(level_name(c.level), c.name);
}

TEST(LogLine, StampMatchesTheCalendarAcrossCenturiesAndBeforeTheEpoch) {
  // 2000 is a leap year and 2100 is not, so these days sit where a wrong century rule would shift
  // the date by one. The day in 1969 gives a negative time.
  const struct {
    sys_days day;
    std::string_view date;
  } cases[] = {{sys_days{year{2000} / 3 / 1}, "2000-03-01"},
               {sys_days{year{2100} / 2 / 28}, "2100-02-28"},
               {sys_days{year{2100} / 3 / 1}, "2100-03-01"},
               {sys_days{year{1969} / 12 / 31}, "1969-12-31"}};
  for (const auto& c : cases) {
    // 3661 seconds are 1 h, 1 min and 1 s, so the time must read 01:01:01 on each day. For
    // 1969-12-31 the value is −86,400 + 3661 = −82,739, where a division that rounds towards zero
    // would land on the wrong day.
    const Stamp stamp = utc_stamp(system_clock::to_time_t(c.day + seconds{3661}));
    EXPECT_EQ(std::string(stamp.data(), stamp.size()), "[" + std::string(c.date) + "][01:01:01]");
  }
}

TEST(LevelFilter, TakesTheNearestConfiguredNameByWholeSegments) {
  // A name without its own entry takes the level of its closest configured parent, cut at the ::
  // marks. So glib::WebKit::inner falls back to glib, while a is shorter than a::b and gets the
  // default level.
  const LevelFilter filter(spdlog::level::info, {{"glib", spdlog::level::warn}, {"a::b", spdlog::level::err}});
  EXPECT_EQ(filter.level_for("glib"), spdlog::level::warn);
  EXPECT_EQ(filter.level_for("glib::Gtk"), spdlog::level::warn);
  EXPECT_EQ(filter.level_for("glib::WebKit::inner"), spdlog::level::warn);
  EXPECT_EQ(filter.level_for("glibc"), spdlog::level::info);  // same letters, another name
  EXPECT_EQ(filter.level_for("a::b::c"), spdlog::level::err);
  EXPECT_EQ(filter.level_for("a"), spdlog::level::info);
  EXPECT_EQ(filter.level_for(""), spdlog::level::info);
}

// Records through the real loggers into a log file in a scratch folder; the earlier default logger
// comes back at the end.
class LoggingTest : public ::testing::Test {
 protected:
  // The default logger is process-wide, so the earlier one is saved before install_logging
  // replaces it. The sink's second argument is a descriptor that gets a copy of the lines; -1
  // leaves that copy out.
  LoggingTest() : previous_(spdlog::default_logger()) {
    install_logging(std::make_shared<LogSink>(std::make_unique<CappedFile>(log.dir.fd, log_file_name), -1),
                    program_filter());
  }
  ~LoggingTest() override { spdlog::set_default_logger(previous_); }

  // Nothing is flushed first, so these tests rely on a record being in the file when the logging
  // call returns.
  std::string written() { return read_text(log / log_file_name); }

  TestLogDir log;
  std::shared_ptr<spdlog::logger> previous_;
};

TEST_F(LoggingTest, KeepsInfoAndAboveOfTheProgramButOnlyWarningsOfTheLibraries) {
  logger_for(support_target)->debug("dropped debug");
  logger_for(support_target)->info("kept info");
  spdlog::info("kept default {}", 1);
  spdlog::debug("dropped default");
  const struct {
    std::string_view domain;
    lv_shell::LibrarySeverity severity;
    bool kept;
  } library[] = {{"Gtk", lv_shell::LibrarySeverity::info, false},      {"Gdk", lv_shell::LibrarySeverity::debug, false},
                 {"GLib-GIO", lv_shell::LibrarySeverity::info, false}, {"WebKit", lv_shell::LibrarySeverity::warning, true},
                 {"Gtk", lv_shell::LibrarySeverity::error, true},      {"", lv_shell::LibrarySeverity::info, false}};
  for (const auto& record : library) {
    // The message itself says whether the record should survive, so one search for "dropped" below
    // covers the unwanted records of both the program and the libraries.
    log_library_record({record.domain, record.severity, record.kept ? "library kept" : "library dropped"});
  }
  const std::string text = written();
  EXPECT_EQ(text.find("dropped"), std::string::npos) << text;
  EXPECT_NE(text.find("[lv_app_lib::support][INFO] kept info\n"), std::string::npos) << text;
  // A record sent through spdlog's default logger carries the target lv_app_lib, while library
  // records get their domain appended to glib.
  EXPECT_NE(text.find("[lv_app_lib][INFO] kept default 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[glib::WebKit][WARN] library kept\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[glib::Gtk][ERROR] library kept\n"), std::string::npos) << text;
}

// Eight threads log at once into the file and into a pipe, as when a journal or a terminal reads
// standard output. Every 50th line is longer than the pipe's atomic write (PIPE_BUF), so only the
// sink's lock keeps those lines whole there.
TEST(LoggingThreads, LinesFromManyThreadsNeverInterleave) {
  constexpr int threads = 8;
  constexpr int lines_each = 2000;
  const auto padding = [](int thread, int line) {
    return std::string(line % 50 == 0 ? 5000 : 90, static_cast<char>('a' + thread));
  };
  TestLogDir log;
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  std::string piped;
  // The pipe has to be drained while the workers write: it holds far less than the whole output,
  // and a full pipe would block the sink and with it the workers.
  std::thread reader([&] {
    char chunk[65536];
    for (ssize_t got; (got = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0;) piped.append(chunk, got);
  });
  const auto previous = spdlog::default_logger();
  // The cap is raised to 1 GiB because the run writes roughly 4 MB. Under the usual 2 MiB cap the
  // file would start afresh and lose the early lines.
  install_logging(
      std::make_shared<LogSink>(
          std::make_unique<CappedFile>(log.dir.fd, log_file_name, std::uint64_t{1} << 30), pipe_ends[1]),
      program_filter());
  {
    // The inner scope ends the jthreads, whose destructors join, so the last line is logged before
    // the sink is replaced.
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([t, &padding] {
        const auto logger = logger_for("worker::" + std::to_string(t));
        for (int i = 0; i < lines_each; ++i) logger->info("thread {} line {} {}", t, i, padding(t, i));
      });
    }
  }
  // The order matters from here. The sink that writes to the pipe is replaced first, then the
  // write end is closed, and that gives the reader its end of file; joining the reader any earlier
  // would wait for ever.
  install_logging(std::make_shared<LogSink>(nullptr, -1), program_filter());
  spdlog::set_default_logger(previous);
  ::close(pipe_ends[1]);
  reader.join();
  ::close(pipe_ends[0]);

  for (const std::string& text : {read_text(log / log_file_name), piped}) {
    int next[threads] = {};
    std::size_t count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line); ++count) {
      // The stamp is 22 characters long, 12 for the date with its brackets and 10 for the time, so
      // the target's bracket is at index 22.
      const bool stamped = line.size() > 22 && line[0] == '[' && line[11] == ']' && line[12] == '[' &&
                           line[21] == ']' && line[22] == '[';
      ASSERT_TRUE(stamped) << "line " << count << ": " << line.substr(0, 80);
      // The text "[worker::" has 9 characters, which puts the thread's digit at 22 + 9 = 31. One
      // digit is enough for eight threads.
      const int t = line.size() > 31 ? line[31] - '0' : -1;
      ASSERT_TRUE(t >= 0 && t < threads) << "line " << count << ": " << line.substr(0, 80);
      ASSERT_LT(next[t], lines_each);
      // Lines of different threads may mix in any order, but those of one thread must keep theirs.
      // next[t] is the number that its next line has to carry.
      const std::string expected = "[worker::" + std::to_string(t) + "][INFO] thread " + std::to_string(t) +
                                   " line " + std::to_string(next[t]) + " " + padding(t, next[t]);
      ASSERT_TRUE(line.substr(22) == expected) << "line " << count << ": " << line.substr(0, 120);
      ++next[t];
    }
    // Together with the check on each line, the total of 8 × 2000 = 16,000 shows that nothing was
    // lost or written twice. The last line feed is tested apart, since getline accepts a final
    // line without one.
    EXPECT_EQ(count, std::size_t{threads} * lines_each);
    EXPECT_TRUE(text.ends_with('\n'));
  }
}

// The cap, with the line lengths of the edge cases: 2,097,100 bytes in the file, then a line that fits
// exactly, or one byte too many.
class CapTest : public ::testing::Test {
 protected:
  // Opening the stream empties the file, so a second call replaces the earlier content instead of
  // adding to it.
  void fill(std::size_t bytes) {
    std::ofstream(log / log_file_name, std::ios::binary) << std::string(bytes, 'x');
  }
  std::uintmax_t size() { return std::filesystem::file_size(log / log_file_name); }
  TestLogDir log;
};

TEST_F(CapTest, AFileAtTheCapStartsAfreshAndOneByteBelowIsKept) {
  // The cap is already applied on opening, with no write: a file of 2,097,152 bytes is emptied,
  // one of 2,097,151 is kept.
  fill(log_cap_bytes);
  { CappedFile file(log.dir.fd, log_file_name); }
  EXPECT_EQ(size(), 0u);
  fill(log_cap_bytes - 1);
  { CappedFile file(log.dir.fd, log_file_name); }
  EXPECT_EQ(size(), log_cap_bytes - 1);
}

TEST_F(CapTest, ALineThatFitsExactlyIsAppendedAndOneByteMoreStartsAfresh) {
  fill(2'097'100);
  CappedFile file(log.dir.fd, log_file_name);
  // 51 letters and the line feed make 52 bytes, and 2,097,100 + 52 = 2,097,152 is just the cap.
  // The line of 53 bytes further down would pass it by one, so the old content is dropped and that
  // line stands alone.
  file.write(std::string(51, 'a') + "\n");
  EXPECT_EQ(size(), log_cap_bytes);

  fill(2'097'100);
  CappedFile again(log.dir.fd, log_file_name);
  const std::string line = std::string(52, 'b') + "\n";
  again.write(line);
  EXPECT_EQ(read_text(log / log_file_name), line);
}

TEST_F(CapTest, ALineLongerThanTheCapIsWrittenWholeIntoAnEmptyFile) {
  CappedFile file(log.dir.fd, log_file_name);
  const std::string line(log_cap_bytes + 10, 'z');
  file.write(line);
  EXPECT_EQ(size(), line.size());
  // The file is now 10 bytes past the cap, so the following line starts it afresh. A long line is
  // thus neither cut nor refused.
  file.write("next\n");
  EXPECT_EQ(read_text(log / log_file_name), "next\n");
}

TEST(LogFolder, IsPrivateAndItsFilesOnlyOurs) {
  ScratchDir scratch;
  // The parent folder state does not exist either and has to be made on the way.
  const auto path = scratch / "state" / "app.lorvane.Lorvane";
  auto fd = open_private_folder(path);
  ASSERT_TRUE(fd) << fd.error().message;
  EXPECT_EQ(mode_of(path), 0700u);
  { CappedFile file(*fd, log_file_name); }
  EXPECT_EQ(mode_of(path / log_file_name), 0600u);
  ::close(*fd);

  // Modes that were loosened later are set back at the next start: the folder's by
  // open_private_folder, the file's when CappedFile opens it. The descriptor belongs to the
  // caller, who closes it after use.
  std::filesystem::permissions(path, std::filesystem::perms::all);
  ::chmod((path / log_file_name).c_str(), 0666);
  fd = open_private_folder(path);
  ASSERT_TRUE(fd);
  { CappedFile file(*fd, log_file_name); }
  EXPECT_EQ(mode_of(path), 0700u);
  EXPECT_EQ(mode_of(path / log_file_name), 0600u);
  ::close(*fd);
}

TEST(LogFolder, RefusesASymbolicLinkOrAFileInItsPlace) {
  ScratchDir scratch;
  // The target gets mode 0755 so that the last check can tell: a tightening that went through the
  // link would leave 0700 there.
  std::filesystem::create_directory(scratch / "elsewhere");
  ::chmod((scratch / "elsewhere").c_str(), 0755);
  std::filesystem::create_directory_symlink(scratch / "elsewhere", scratch / "linked");
  std::ofstream(scratch / "plain") << "x";
  for (const char* name : {"linked", "plain"}) {
    EXPECT_FALSE(open_private_folder(scratch / name)) << name;
  }
  EXPECT_EQ(mode_of(scratch / "elsewhere"), 0755u);  // the link's target was left alone
}

TEST(LogFolderDeathTest, AReadOnlyStateFolderGivesAnErrorNotACrash) {
  ScratchDir scratch;
  // Mode 0500 lets the owner list and enter the folder but not create anything in it. The attempt
  // runs in a child because the capability is dropped for the rest of that process.
  std::filesystem::create_directory(scratch / "state");
  ::chmod((scratch / "state").c_str(), 0500);
  EXPECT_EXIT(
      {
        give_up_permission_override();
        auto folder = open_private_folder(scratch / "state" / "app.lorvane.Lorvane");
        std::exit(!folder && folder.error().code == std::errc::permission_denied ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(std::filesystem::exists(scratch / "state" / "app.lorvane.Lorvane"));
  ::chmod((scratch / "state").c_str(), 0700);
}

TEST(LogFolder, ALinkOrFifoInPlaceOfTheLogFileIsNotOpened) {
  TestLogDir log;
  std::ofstream(log.scratch / "target") << "secret";
  std::filesystem::create_symlink(log.scratch / "target", log / log_file_name);
  EXPECT_FALSE(open_in_folder(log.dir.fd, log_file_name, O_WRONLY | O_APPEND | O_CREAT));
  // CappedFile neither throws nor follows the link when it cannot open its file; the line is
  // simply not written, and the program could go on.
  CappedFile file(log.dir.fd, log_file_name);
  file.write("line\n");
  EXPECT_EQ(read_text(log.scratch / "target"), "secret");

  std::filesystem::remove(log / log_file_name);
  // An ordinary blocking open for reading would wait here until some writer came and would hang
  // the test.
  ASSERT_EQ(::mkfifo((log / log_file_name).c_str(), 0600), 0);
  EXPECT_FALSE(open_in_folder(log.dir.fd, log_file_name, O_RDONLY));  // neither blocks nor opens
}

TEST(Anonymize, ReplacesTheHomeFolderWhereverItOccurs) {
  // The replacement is plain text with no regard to where a path segment ends, so /Users/u12
  // becomes ~2.
  EXPECT_EQ(anonymize("open /Users/u1/Documents/x.png and /Users/u12/notes.txt", "/Users/u1"),
            "open ~/Documents/x.png and ~2/notes.txt");
  EXPECT_EQ(anonymize("/a/a/a", "/a"), "~~~");
  // A home folder of "/" would turn each slash into a tilde, so it is left out, as is an empty
  // one.
  EXPECT_EQ(anonymize("/Users/u1 x", "/"), "/Users/u1 x");
  EXPECT_EQ(anonymize("/Users/u1 x", ""), "/Users/u1 x");
}

TEST(SystemDescription, ReadsNameVersionAndCodeName) {
  EXPECT_EQ(system_description_from("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                    "VERSION_ID=\"12\"\nVERSION_CODENAME=bookworm\n",
                                    64),
            "Debian GNU/Linux 12 (bookworm) [64-bit]");
  // PRETTY_NAME wins when present, otherwise NAME is used, with or without quotes. An empty
  // VERSION_ID adds nothing, and text without a usable field gives plain Linux.
  EXPECT_EQ(system_description_from("NAME=Arch\nVERSION_ID=\n", 32), "Arch [32-bit]");
  EXPECT_EQ(system_description_from("garbage\n\0\n", 64), "Linux [64-bit]");
}

class Reports : public ::testing::Test {
 protected:
  void write(const char* name, const std::string& text) { std::ofstream(log / name, std::ios::binary) << text; }
  std::string diagnostics(const std::optional<std::string>& home = std::nullopt) {
    return diagnostics_text({"0.1.3", "Debian GNU/Linux 12 (bookworm) [64-bit]", "2.50.1", false}, &log.dir, home);
  }
  TestLogDir log;
};

constexpr std::string_view summary =
    "Lorvane 0.1.3\nSystem: Debian GNU/Linux 12 (bookworm) [64-bit] (x86_64)\nWebView: 2.50.1\nUpdates: off\n";

// Both ends are included, so numbered_lines(421, 500) has 80 lines.
std::string numbered_lines(int from, int to, std::string_view end = "\n") {
  std::string out;
  for (int i = from; i <= to; ++i) out += "line " + std::to_string(i) + std::string(end);
  return out;
}

TEST_F(Reports, DiagnosticsCarryTheLastEightyLogLines) {
  write(log_file_name, numbered_lines(1, 30));
  EXPECT_EQ(diagnostics(), std::string(summary) + "\n--- last log lines ---\n" + numbered_lines(1, 30));
  // Of 500 lines the last 80 start at 500 − 80 + 1 = 421. The file has CR LF line ends, the text
  // handed out has LF.
  write(log_file_name, numbered_lines(1, 500, "\r\n"));
  EXPECT_EQ(diagnostics(), std::string(summary) + "\n--- last log lines ---\n" + numbered_lines(421, 500));
  // An empty but readable log still gets its heading, unlike a missing one in the next test.
  write(log_file_name, "");
  EXPECT_EQ(diagnostics(), std::string(summary) + "\n--- last log lines ---\n\n");
}

TEST_F(Reports, DiagnosticsWithoutAReadableLogHaveTheSummaryOnly) {
  EXPECT_EQ(diagnostics(), summary);  // no log file
  // A single byte that is not UTF-8 drops the log part as a whole; the summary remains usable.
  write(log_file_name, "bad \xff byte\n");
  EXPECT_EQ(diagnostics(), summary);
  EXPECT_EQ(diagnostics_text({"0.1.3", "S", "unknown", true}, nullptr, std::nullopt),
            "Lorvane 0.1.3\nSystem: S (x86_64)\nWebView: unknown\nUpdates: on\n");
}

TEST_F(Reports, DiagnosticsHideTheHomeFolder) {
  write(log_file_name, "opened /home/ann/shot.png\n");
  EXPECT_EQ(diagnostics("/home/ann"), std::string(summary) + "\n--- last log lines ---\nopened ~/shot.png\n");
}

TEST_F(Reports, ACrashReportIsHandedOverOnceAndAnonymised) {
  write(crash_file_name, "thread 'main' crashed in /home/ann/x.png\n");
  // Taking the report also deletes its file, which is why the second call finds none and a crash
  // is not reported again.
  EXPECT_EQ(take_crash_report(&log.dir, "/home/ann"), "thread 'main' crashed in ~/x.png\n");
  EXPECT_FALSE(std::filesystem::exists(log / crash_file_name));
  EXPECT_EQ(take_crash_report(&log.dir, "/home/ann"), std::nullopt);
}

TEST_F(Reports, ABlankCrashReportIsNoneButGoneAndABrokenOneStays) {
  write(crash_file_name, "  \n\t\n\xe2\x80\x83");  // spaces, line feeds, a tab and an em space
  EXPECT_EQ(take_crash_report(&log.dir, std::nullopt), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(log / crash_file_name));
  // \xc3 opens a two-byte UTF-8 sequence that \x28 cannot continue. The answer is the same as for
  // a blank report, but the file stays on disk.
  write(crash_file_name, "bad \xc3\x28");
  EXPECT_EQ(take_crash_report(&log.dir, std::nullopt), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(log / crash_file_name));
  EXPECT_EQ(take_crash_report(nullptr, std::nullopt), std::nullopt);
}

TEST_F(Reports, LogPathNamesTheFileWhileItExistsElseTheFolder) {
  EXPECT_EQ(log_file_path(&log.dir), log.dir.path.string());
  // Even an empty log file is named; the folder is the answer just while there is no file.
  write(log_file_name, "");
  EXPECT_EQ(log_file_path(&log.dir), (log / log_file_name).string());
  EXPECT_EQ(log_file_path(nullptr), std::nullopt);
}

}  // namespace
}  // namespace lv_app_lib::support

namespace lv_app_lib::support {
namespace {

// The whole start of the log, in a child process (the logger and the crash handlers are
// process-wide): a state folder that cannot hold the log leaves the program running on standard output.
TEST(StartLoggingDeathTest, GoesOnWhenTheLogFolderIsALinkAFileOrUnwritable) {
  ScratchDir scratch;
  std::filesystem::create_directories(scratch / "elsewhere");
  std::filesystem::create_directories(scratch / "linked");
  std::filesystem::create_directory_symlink(scratch / "elsewhere", scratch / "linked" / "app.lorvane.Lorvane");
  std::filesystem::create_directories(scratch / "file");
  std::ofstream(scratch / "file" / "app.lorvane.Lorvane") << "x";
  std::filesystem::create_directories(scratch / "read-only");
  ::chmod((scratch / "read-only").c_str(), 0500);
  // Each case runs in its own child, so XDG_STATE_HOME and the logger set there do not reach the
  // parent. Status 0 needs start_logging and log_start_up to return and log_dir to report no
  // folder.
  for (const char* state : {"linked", "file", "read-only"}) {
    EXPECT_EXIT(
        {
          give_up_permission_override();
          ::setenv("XDG_STATE_HOME", (scratch / state).c_str(), 1);
          start_logging();
          log_start_up();
          std::exit(log_dir() == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << state;
  }
  // Nothing was created through the link.
  EXPECT_TRUE(std::filesystem::is_empty(scratch / "elsewhere"));
  ::chmod((scratch / "read-only").c_str(), 0700);
}

TEST(StartLoggingDeathTest, MakesThePrivateLogFolderAndWritesTheStartUpLine) {
  ScratchDir scratch;
  EXPECT_EXIT(
      {
        ::setenv("XDG_STATE_HOME", scratch.path().c_str(), 1);
        start_logging();
        log_start_up();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const auto folder = scratch / "app.lorvane.Lorvane";
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(folder / log_file_name), 0600u);
  // The parent reads the file after the child has ended, so the start-up line must be on disk by
  // then. It also has to be the last line of the log.
  const std::string text = read_text(folder / log_file_name);
  EXPECT_NE(text.find("[lv_app_lib::support][INFO] Lorvane 0.1.3 starting on "), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with(" (x86_64)\n")) << text;
}

}  // namespace
}  // namespace lv_app_lib::support
