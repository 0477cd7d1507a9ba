// The test's own cupsd: private configuration, a backend that writes jobs to files, start and stop.
#include "test_spooler.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace e2e {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* CUPSD = "/usr/sbin/cupsd";
constexpr const char* CUPS_PROGRAMS = "/usr/lib/cups";
// Generous: a loaded CI machine may take long to start cupsd and run a job.
constexpr auto START_TIME = 60s;
// job() polls up to this long, so asking for a job that never arrives costs the full minute before
// it gives up.
constexpr auto JOB_TIME = 60s;
constexpr auto STOP_TIME = 30s;
constexpr auto POLL_STEP = 20ms;

// Run by cupsd for each job with the job's file as its 6th argument (a queue
// without a driver has no filters), or the job on standard input. It writes
// under another name and renames, so that a job file is whole when it shows.
constexpr const char* BACKEND = R"(#!/bin/sh
# The test queue's backend: job N's bytes into the folder of the device URI, as job-N.
[ $# -eq 0 ] && exit 0
umask 022
dir=${DEVICE_URI#e2ejob:}
printf '%s' "$3" >"$dir/job-$1.title"
printf '%s' "$5" >"$dir/job-$1.options"
if [ $# -ge 6 ]; then cat "$6"; else cat; fi >"$dir/.job-$1" || exit 1
mv "$dir/.job-$1" "$dir/job-$1"
)";

// A TCP port on 127.0.0.1 that nothing listens on now.
int free_port() {
  // Binding to port 0 lets the kernel pick an unused port, and getsockname reads back which one.
  // The socket is closed before returning so that cupsd can bind the port itself; 0 means that no
  // port was found.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

// The chmod sets the exact mode, since the one the stream creates the file with depends on the
// umask.
void write_text(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), mode);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A socket file alone does not prove that anyone listens, so this connects and hangs up at once.
// The address starts zeroed and the copy stops one byte short, which keeps the path terminated.
bool accepts(const std::string& socket_path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// Whether "127.0.0.1:port" takes a connection.
bool accepts_tcp(const std::string& address) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(std::atoi(address.c_str() + address.find(':') + 1)));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

}  // namespace

bool TestSpooler::missing() { return access(CUPSD, X_OK) != 0; }

// Failure is not thrown but left in problem_; the general message is used only where start() gave
// no reason of its own.
TestSpooler::TestSpooler(Queue queue) {
  char name[] = "/tmp/tutor-spooler.XXXXXX";
  if (mkdtemp(name) == nullptr) {
    problem_ = std::string("mkdtemp: ") + std::strerror(errno);
    return;
  }
  // Set only once mkdtemp has made the folder and filled in its name, so the destructor has
  // nothing to delete after a failure.
  dir_ = name;
  if (!start(queue) && problem_.empty()) problem_ = "cupsd did not start";
}

bool TestSpooler::start(Queue queue) {
  namespace fs = std::filesystem;
  // Reachable by the backend's user; only the jobs folder is writable by all.
  chmod(dir_.c_str(), 0755);
  // Parents come before children, because create_directory makes a single level: "bin" must exist
  // before "bin/backend".
  for (const char* sub : {"conf", "bin", "bin/backend", "spool", "cache", "state", "log", "tmp"}) {
    fs::create_directory(dir_ + "/" + sub);
    chmod((dir_ + "/" + sub).c_str(), 0755);
  }
  jobs_ = dir_ + "/jobs";
  fs::create_directory(jobs_);
  // Sticky and writable by all: a backend running as lp can create and rename its files here,
  // while other ordinary users cannot remove them.
  chmod(jobs_.c_str(), 01777);
  // cupsd starts backends through its own helpers.
  for (const char* sub : {"daemon", "filter", "notifier"})
    fs::create_directory_symlink(std::string(CUPS_PROGRAMS) + "/" + sub, dir_ + "/bin/" + sub);
  // cupsd finds a backend by the scheme of the device URI, so this file name must match the
  // "e2ejob:" in printers.conf.
  write_text(dir_ + "/bin/backend/e2ejob", BACKEND, 0755);

  socket_ = dir_ + "/cups.sock";
  // Clients use the Unix socket unless the password queue replaces this with a TCP address below.
  server_ = socket_;
  std::string listen = "Listen " + socket_ + "\n";
  std::string policy;
  if (queue == Queue::password) {
    int port = free_port();
    if (port == 0) {
      problem_ = "no free TCP port on 127.0.0.1";
      return false;
    }
    server_ = "127.0.0.1:" + std::to_string(port);
    listen += "Listen " + server_ + "\n";
    // Only the operations that submit a job ask for a user and password; everything else stays
    // open.
    policy =
        "<Policy default>\n<Limit Create-Job Print-Job Send-Document>\nAuthType Basic\n"
        "Require valid-user\nOrder deny,allow\n</Limit>\n<Limit All>\nOrder deny,allow\n"
        "</Limit>\n</Policy>\n";
  }
  write_text(dir_ + "/conf/cupsd.conf",
             listen + "LogLevel info\nBrowsing Off\nWebInterface No\nDefaultAuthType " +
                 (queue == Queue::password ? "Basic" : "None") +
                 "\n<Location />\nOrder allow,deny\nAllow all\n</Location>\n" + policy,
             0644);
  std::string files = "ServerRoot " + dir_ + "/conf\nServerBin " + dir_ +
                      "/bin\nDataDir /usr/share/cups\nRequestRoot " + dir_ + "/spool\nCacheDir " +
                      dir_ + "/cache\nStateDir " + dir_ + "/state\nTempDir " + dir_ +
                      "/tmp\nErrorLog " + dir_ + "/log/error_log\nAccessLog " + dir_ +
                      "/log/access_log\nPageLog " + dir_ + "/log/page_log\n";
  // As root, cupsd runs backends as lp; otherwise as the user it runs as.
  if (geteuid() == 0) files += "User lp\nGroup lp\nSystemGroup root\n";
  write_text(dir_ + "/conf/cups-files.conf", files, 0644);
  // The DefaultPrinter tag is what makes e2e the server's default queue; with Printer, a client
  // has to name it.
  const char* tag = queue == Queue::not_default ? "Printer" : "DefaultPrinter";
  write_text(dir_ + "/conf/printers.conf",
             std::string("<") + tag + " e2e>\nDeviceURI e2ejob:" + jobs_ +
                 "\nState Idle\nAccepting " + (queue == Queue::refusing ? "No" : "Yes") +
                 "\nShared No\n</" + tag + ">\n",
             0600);

  // Catches what cupsd prints itself, apart from its error_log; both go into problem_ when the
  // start fails.
  std::string log = dir_ + "/log/cupsd.out";
  pid_ = fork();
  if (pid_ < 0) {
    problem_ = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (pid_ == 0) {
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    std::string conf = dir_ + "/conf/cupsd.conf";
    std::string conf_files = dir_ + "/conf/cups-files.conf";
    // With -f cupsd stays in the foreground, so pid_ is the daemon itself and stop() can signal
    // and reap it.
    execl(CUPSD, CUPSD, "-f", "-c", conf.c_str(), "-s", conf_files.c_str(),
          static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit keeps the child from running the test program's exit
    // handlers or flushing its copied buffers.
    _exit(127);
  }
  auto deadline = Clock::now() + START_TIME;
  while (Clock::now() < deadline) {
    // Ready means that every configured listener answers; without a password queue server_ equals
    // socket_ and the TCP check is skipped.
    if (accepts(socket_) && (server_ == socket_ || accepts_tcp(server_))) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is already reaped, so its number must not be signalled or waited for again by
      // stop().
      pid_ = -1;
      problem_ = "cupsd ended at its start:\n" + file_text(log) + log_tail();
      return false;
    }
    std::this_thread::sleep_for(POLL_STEP);
  }
  // pid_ stays set here, so the destructor still ends the slow cupsd.
  problem_ = "cupsd did not listen within a minute:\n" + file_text(log) + log_tail();
  return false;
}

// cupsd is stopped before its folder goes, so it does not write there during the removal. The
// error_code overload keeps a failed removal from throwing out of the destructor.
TestSpooler::~TestSpooler() {
  stop();
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

void TestSpooler::stop() {
  // Makes a second call harmless, and keeps kill() from getting -1, which would signal every
  // process the user may signal.
  if (pid_ < 0) return;
  kill(pid_, SIGTERM);
  auto deadline = Clock::now() + STOP_TIME;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(POLL_STEP);
  }
  pid_ = -1;
}

// The backend renames the finished file into place, so one that exists is complete. Its title and
// options are written earlier, so they can be read once this returns the job. An empty result
// means a timeout or an empty job.
std::string TestSpooler::job(int n) const {
  std::string path = jobs_ + "/job-" + std::to_string(n);
  auto deadline = Clock::now() + JOB_TIME;
  while (Clock::now() < deadline) {
    if (access(path.c_str(), F_OK) == 0) return file_text(path);
    std::this_thread::sleep_for(POLL_STEP);
  }
  return "";
}

// Does not wait: call job() for the same number first.
std::string TestSpooler::job_title(int n) const {
  return file_text(jobs_ + "/job-" + std::to_string(n) + ".title");
}

std::string TestSpooler::job_options(int n) const {
  return file_text(jobs_ + "/job-" + std::to_string(n) + ".options");
}

// Names with a dot are left out, which drops "job-1.title", "job-1.options" and the unfinished
// ".job-1". The order is by text, so "job-10" comes before "job-2".
std::string TestSpooler::job_names() const {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(jobs_, error))
    if (std::string name = entry.path().filename().string(); name.find('.') == std::string::npos)
      found.push_back(name);
  std::sort(found.begin(), found.end());
  std::string names;
  for (const std::string& name : found) names += (names.empty() ? "" : " ") + name;
  return names;
}

std::string TestSpooler::log_tail() const {
  std::string log = file_text(dir_ + "/log/error_log");
  return log.size() > 4000 ? log.substr(log.size() - 4000) : log;
}

}  // namespace e2e
