/*
 * Runs a Python script as a child process that serves HTTPS, and gives a test the URL, the
 * authority to trust and the requests made. The constructor makes the certificates, then the first
 * routes file, then the child, because the child is started with the paths of both. After that the
 * two processes talk through files in the given folder: a new route replaces the routes file, and
 * the log beside it is read back as the requests. The child's stdout is read until its port line
 * has come.
 */
#pragma once
// A throwaway HTTPS server on 127.0.0.1 for the updater's tests: a certificate authority and a server
// certificate made with openssl for this server alone, and https_server.py answering from routes the
// test sets. The server ends with this object, and on its own when the test process goes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "lv_test/child_run.hpp"

extern char** environ;

namespace lv_app_lib::testing {

class LocalHttpsServer {
 public:
  // The folder must exist already. A step that fails throws, and the destructor then does not run.
  explicit LocalHttpsServer(const std::filesystem::path& dir) : dir_(dir) {
    make_certificates();
    // A default json value is null and would be written as "null"; an object makes the first file
    // {}, a table without routes.
    routes_ = nlohmann::json::object();
    write_routes();
    start();
  }
  ~LocalHttpsServer() {
    ::close(stdin_);
    ::kill(pid_, SIGKILL);
    // The wait reaps the killed child, which would otherwise stay a zombie for the rest of the
    // test run.
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  // The destructor closes a descriptor and kills a process by number, so a copy would do both
  // twice.
  LocalHttpsServer(const LocalHttpsServer&) = delete;
  LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

  std::string url(const std::string& path) const { return "https://127.0.0.1:" + port_ + path; }
  std::filesystem::path ca_file() const { return dir_ / "ca.pem"; }

  // Answers GET `path` with `response` (see https_server.py) from now on.
  void route(const std::string& path, const nlohmann::json& response) {
    routes_[path] = response;
    write_routes();
  }

  // The paths asked for so far, in order.
  std::vector<std::string> requests() const {
    std::vector<std::string> paths;
    // If the log is not there yet, the first getline fails and the list is empty.
    std::ifstream in(dir_ / "routes.json.log");
    for (std::string line; std::getline(in, line);) paths.push_back(line);
    return paths;
  }

 private:
  void openssl(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"/usr/bin/openssl"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto run = lv_test::run_child(argv, std::chrono::seconds(30));
    if (run.exit_code != 0) throw std::runtime_error("openssl " + arguments.front() + " failed");
  }

  void make_certificates() {
    const std::string d = dir_.string() + "/";
    // Clients that connect to an IP address look for it in subjectAltName, so the CN alone would
    // not do.
    std::ofstream(dir_ / "server.ext") << "subjectAltName=IP:127.0.0.1\n";
    // The authority comes first because its key signs the server's request below. -nodes leaves
    // the keys unencrypted, so no step asks for a passphrase.
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             d + "ca.key", "-out", d + "ca.pem", "-days", "2", "-subj", "/CN=lorvane test authority", "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"});
    openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             d + "server.key", "-out", d + "server.csr", "-subj", "/CN=127.0.0.1"});
    openssl({"x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.pem", "-CAkey", d + "ca.key", "-CAcreateserial",
             "-out", d + "server.pem", "-days", "2", "-extfile", d + "server.ext"});
  }

  void write_routes() {
    const auto temporary = dir_ / "routes.json.new";
    // The stream ends with this statement, so the file is flushed and closed before the rename.
    // The rename swaps it in as one step: a reader finds the old table or the new one, not a
    // half-written one.
    std::ofstream(temporary) << routes_.dump();
    std::filesystem::rename(temporary, dir_ / "routes.json");
  }

  void start() {
    int input[2], output[2];
    // Close-on-exec keeps this process's pipe ends out of the child. If the child held the write
    // end of its own stdin, it would see no end of file there when this process goes. The dup2
    // copies at 0 and 1 do not carry the flag.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    const std::string script = std::string(LV_TESTS_DIR) + "/https_server.py";
    const std::string cert = (dir_ / "server.pem").string(), key = (dir_ / "server.key").string();
    const std::string routes = (dir_ / "routes.json").string();
    char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(script.c_str()),
                    const_cast<char*>(cert.c_str()), const_cast<char*>(key.c_str()),
                    const_cast<char*>(routes.c_str()), nullptr};
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ);
    // The child's pipe ends are closed here whatever the outcome. With output[1] still open, a
    // child that died early would give no end of file, and the read below would wait out its time.
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    stdin_ = input[1];
    if (spawned != 0) {
      ::close(output[0]);
      throw std::runtime_error("python3 did not start");
    }
    // The port line, waited for generously.
    std::string line;
    pollfd ready{output[0], POLLIN, 0};
    // The 20 seconds count for each wait, not for the whole line. End of file, an error or a
    // timeout leaves the line without its newline, which the check below turns into an exception.
    while (line.find('\n') == std::string::npos && ::poll(&ready, 1, 20'000) == 1) {
      char buffer[64];
      const ssize_t got = ::read(output[0], buffer, sizeof buffer);
      if (got <= 0) break;
      line.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(output[0]);
    if (line.find('\n') == std::string::npos) {
      ::kill(pid_, SIGKILL);
      throw std::runtime_error("the HTTPS server did not say its port");
    }
    port_ = line.substr(0, line.find('\n'));
  }

  std::filesystem::path dir_;
  nlohmann::json routes_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  std::string port_;
};

}  // namespace lv_app_lib::testing
