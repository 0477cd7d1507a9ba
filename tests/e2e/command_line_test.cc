// The tutor's command line: --help, --version, and every other argument refused with the usage.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tutor_run.h"

namespace e2e {
namespace {

struct Answer {
  int status = -1;
  std::string out;
  std::string err;
};

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// The tutor run with `args` and no terminal: an answer to its arguments
// needs none.
Answer run_tutor(const std::vector<std::string>& args) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    std::vector<char*> argv = {const_cast<char*>(TUTOR_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TUTOR_BINARY, argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Answer answer;
  answer.out = read_all(out[0]);
  answer.err = read_all(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  answer.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return answer;
}

const std::string USAGE = "usage: tutor [--help | --version]\n";

TEST(CommandLine, HelpVersionAndEveryOtherArgument) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_starts;  // the start of standard output
    std::string err;         // all of standard error
  };
  const Case cases[] = {
      {{"--help"}, 0, USAGE + "\n", ""},
      {{"--help", "--bogus"}, 0, USAGE + "\n", ""},
      {{"--version"}, 0, "tutor " TUTOR_VERSION "\n", ""},
      {{"--x"}, 2, "", "tutor: unknown option \"--x\"\n" + USAGE},
      {{"-h"}, 2, "", "tutor: unknown option \"-h\"\n" + USAGE},
      {{"--bogus", "--help"}, 2, "", "tutor: unknown option \"--bogus\"\n" + USAGE},
      {{"INTRO"}, 2, "", "tutor: unexpected argument \"INTRO\"\n" + USAGE},
      {{""}, 2, "", "tutor: unexpected argument \"\"\n" + USAGE},
      // After -- nothing is an option.
      {{"--", "--help"}, 2, "", "tutor: unexpected argument \"--help\"\n" + USAGE},
      // A newline or an escape in an argument is shown, not acted on.
      {{"--a\nb"}, 2, "", "tutor: unknown option \"--a<0x0a>b\"\n" + USAGE},
      {{"\x1b[2J"}, 2, "", "tutor: unexpected argument \"<0x1b>[2J\"\n" + USAGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Answer answer = run_tutor(c.args);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_TRUE(answer.out.starts_with(c.out_starts)) << answer.out;
    if (c.out_starts.empty()) {
      EXPECT_EQ(answer.out, "");
    }
    EXPECT_EQ(answer.err, c.err);
  }
}

// The help names the keys of each place, in the words of the screens' own help.
TEST(CommandLine, HelpListsTheKeys) {
  Answer answer = run_tutor({"--help"});
  ASSERT_EQ(answer.status, 0);
  for (const char* line :
       {"\nOn the menu:\n", "  1 to 4          open a topic\n", "  Q               quit\n",
        "\nOn a page:\n", "  Space           next page\n", "  R               return to the menu\n",
        "  Ctrl-S, Ctrl-Q  hold a timed pause, let it run on\n", "  --version       "})
    EXPECT_NE(answer.out.find(line), std::string::npos) << line << "\n" << answer.out;
}

// An answer that cannot be written is no success.
TEST(CommandLine, HelpThatCannotBeWrittenFails) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  pid_t pid = fork();
  if (pid == 0) {
    int full = open("/dev/full", O_WRONLY);
    int null_fd = open("/dev/null", O_RDWR);
    dup2(full, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    execl(TUTOR_BINARY, TUTOR_BINARY, "--help", nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(exited_with(status, 1));
}

}  // namespace
}  // namespace e2e
