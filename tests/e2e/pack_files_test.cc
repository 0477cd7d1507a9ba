// The real tutor-pack on real files: what DEST becomes, and which inputs it refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "nobody.h"
#include "tutor_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

struct PackRun {
  int status = -1;  // waitpid's; -1 when it was still running after 10 s
  std::string err;
};

// How tutor-pack is started beyond its arguments.
struct Start {
  int umask = -1;       // the umask it runs under; -1 the test's own
  bool nobody = false;  // as root, run as uid and gid 65534
};

// Runs tutor-pack in `dir` with standard input from the file `in` and
// standard output to the descriptor `out` (/dev/null for -1).
PackRun pack(const TempDir& dir, const std::vector<std::string>& args, const std::string& in = "",
             int out = -1, Start start = {}) {
  // Kept apart: the folder may take no file.
  TempDir err_dir;
  std::string err_path = err_dir.file("stderr");
  std::string program = start.nobody ? runnable_by_nobody(TUTOR_PACK_BINARY) : TUTOR_PACK_BINARY;
  pid_t pid = fork();
  if (pid == 0) {
    int input = open(in.empty() ? "/dev/null" : in.c_str(), O_RDONLY);
    int output = out >= 0 ? out : open("/dev/null", O_WRONLY);
    int error = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (input < 0 || output < 0 || error < 0) _exit(126);
    if (start.umask >= 0) umask(static_cast<mode_t>(start.umask));
    if (start.nobody && !drop_to_nobody()) _exit(125);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    dup2(input, 0);
    dup2(output, 1);
    dup2(error, 2);
    std::vector<char*> argv{program.data()};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  PackRun run;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.status = status;
  run.err = read_file(err_path);
  return run;
}

const char MARKUP[] = "Files Fixture\n~S1 Page\nA line.\n";

// The stored form of MARKUP, as encode writes it to standard output.
std::string stored_form(const TempDir& dir) {
  dir.write("src.txt", MARKUP);
  std::string out_path = dir.file(".stdout");
  int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  PackRun run = pack(dir, {"encode", "src.txt", "-"}, "", out);
  close(out);
  std::string stored = read_file(out_path);
  fs::remove(out_path);
  EXPECT_TRUE(exited_with(run.status, 0)) << run.err;
  EXPECT_FALSE(stored.empty());
  return stored;
}

fs::file_type kind(const std::string& path) { return fs::symlink_status(path).type(); }

mode_t mode_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

// The names in a folder, without the test's own files.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name != "src.txt") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A kind of DEST: what is there before, what encode gives, what is there after.
struct DestCase {
  const char* name;
  std::function<void(const TempDir&)> make;
  int status;
  const char* message;  // on standard error, or null for none
  // Checks what became of DEST and what it stood for; `stored` is what encode wrote.
  std::function<void(const TempDir&, const std::string& stored)> check;
};
void PrintTo(const DestCase& c, std::ostream* os) { *os << c.name; }

class Dest : public testing::TestWithParam<DestCase> {};

TEST_P(Dest, IsWrittenAsCpWritesIt) {
  const DestCase& c = GetParam();
  TempDir dir;
  std::string stored = stored_form(dir);
  ASSERT_NO_FATAL_FAILURE(c.make(dir));
  PackRun run = pack(dir, {"encode", "src.txt", "DEST"});
  ASSERT_NE(run.status, -1) << "tutor-pack did not end";
  EXPECT_TRUE(exited_with(run.status, c.status)) << run.status << ": " << run.err;
  EXPECT_EQ(run.err, c.message ? c.message : "");
  c.check(dir, stored);
}

const DestCase DEST_CASES[] = {
    {"New", [](const TempDir&) {}, 0, nullptr,
     [](const TempDir& dir, const std::string& stored) {
       EXPECT_EQ(read_file(dir.file("DEST")), stored);
       mode_t mask = umask(0);
       umask(mask);
       EXPECT_EQ(mode_of(dir.file("DEST")), 0666 & ~mask);
       EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"DEST"});
     }},
    {"SymlinkIntoAnotherFolder",
     [](const TempDir& dir) {
       fs::create_directory(dir.file("sub"));
       dir.write("sub/target", "old");
       ASSERT_EQ(chmod(dir.file("sub/target").c_str(), 0640), 0);
       fs::create_symlink("sub/target", dir.file("DEST"));
     },
     0, nullptr,
     [](const TempDir& dir, const std::string& stored) {
       EXPECT_EQ(kind(dir.file("DEST")), fs::file_type::symlink);
       EXPECT_EQ(read_file(dir.file("sub/target")), stored);
       EXPECT_EQ(mode_of(dir.file("sub/target")), 0640u);
       EXPECT_EQ(names_in(dir.file("sub")), std::vector<std::string>{"target"});
     }},
    {"HardLink",
     [](const TempDir& dir) {
       dir.write("other", "old");
       fs::create_hard_link(dir.file("other"), dir.file("DEST"));
     },
     0, nullptr,
     [](const TempDir& dir, const std::string& stored) {
       EXPECT_EQ(read_file(dir.file("other")), stored);
       EXPECT_TRUE(fs::equivalent(dir.file("other"), dir.file("DEST")));
       EXPECT_EQ(fs::hard_link_count(dir.file("DEST")), 2u);
     }},
    {"PrivateFile",
     [](const TempDir& dir) {
       dir.write("DEST", "old, and longer than what replaces it");
       ASSERT_EQ(chmod(dir.file("DEST").c_str(), 0600), 0);
     },
     0, nullptr,
     [](const TempDir& dir, const std::string& stored) {
       EXPECT_EQ(read_file(dir.file("DEST")), stored);
       EXPECT_EQ(mode_of(dir.file("DEST")), 0600u);
       EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"DEST"});
     }},
    {"LinkToDevNull", [](const TempDir& dir) { fs::create_symlink("/dev/null", dir.file("DEST")); },
     0, nullptr,
     [](const TempDir& dir, const std::string&) {
       EXPECT_EQ(kind(dir.file("DEST")), fs::file_type::symlink);
       EXPECT_EQ(kind("/dev/null"), fs::file_type::character);
     }},
    // A device takes the bytes as a stream: /dev/full refuses them.
    {"LinkToDevFull", [](const TempDir& dir) { fs::create_symlink("/dev/full", dir.file("DEST")); },
     1, "tutor-pack: error writing DEST: No space left on device\n",
     [](const TempDir& dir, const std::string&) {
       EXPECT_EQ(kind(dir.file("DEST")), fs::file_type::symlink);
       EXPECT_EQ(kind("/dev/full"), fs::file_type::character);
     }},
    {"Folder", [](const TempDir& dir) { fs::create_directory(dir.file("DEST")); }, 1,
     "tutor-pack: cannot overwrite directory DEST with non-directory\n",
     [](const TempDir& dir, const std::string&) {
       EXPECT_EQ(kind(dir.file("DEST")), fs::file_type::directory);
     }},
    {"SymlinkLoop", [](const TempDir& dir) { fs::create_symlink("DEST", dir.file("DEST")); }, 1,
     "tutor-pack: cannot stat DEST: Too many levels of symbolic links\n",
     [](const TempDir& dir, const std::string&) {
       EXPECT_EQ(kind(dir.file("DEST")), fs::file_type::symlink);
     }},
    {"LinkToNothing", [](const TempDir& dir) { fs::create_symlink("missing", dir.file("DEST")); },
     1, "tutor-pack: not writing through dangling symlink DEST\n",
     [](const TempDir& dir, const std::string&) {
       EXPECT_EQ(kind(dir.file("DEST")), fs::file_type::symlink);
       EXPECT_FALSE(fs::exists(dir.file("missing")));
     }},
};

INSTANTIATE_TEST_SUITE_P(Files, Dest, testing::ValuesIn(DEST_CASES),
                         [](const testing::TestParamInfo<DestCase>& info) {
                           return std::string(info.param.name);
                         });

// A FIFO stays one and its reader gets the bytes.
TEST(DestFifo, IsWrittenAsAStream) {
  TempDir dir;
  std::string stored = stored_form(dir);
  ASSERT_EQ(mkfifo(dir.file("DEST").c_str(), 0600), 0);
  // Opened first, so that the writer's open finds a reader; the bytes fit the pipe.
  int reader = open(dir.file("DEST").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  PackRun run = pack(dir, {"encode", "src.txt", "DEST"});
  EXPECT_TRUE(exited_with(run.status, 0)) << run.err;
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
    got.append(buffer, static_cast<size_t>(n));
  close(reader);
  EXPECT_EQ(got, stored);
  EXPECT_EQ(kind(dir.file("DEST")), fs::file_type::fifo);
}

// A file that is not ours to own keeps its owner: written in place where a
// new file could not have it.
TEST(DestOwner, IsKept) {
  if (geteuid() != 0) GTEST_SKIP() << "only root gives a file to another owner";
  TempDir dir;
  std::string stored = stored_form(dir);
  dir.write("DEST", "old");
  ASSERT_EQ(chown(dir.file("DEST").c_str(), 12345, 12345), 0);
  PackRun run = pack(dir, {"encode", "src.txt", "DEST"});
  EXPECT_TRUE(exited_with(run.status, 0)) << run.err;
  struct stat st {};
  ASSERT_EQ(stat(dir.file("DEST").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 12345u);
  EXPECT_EQ(st.st_gid, 12345u);
  EXPECT_EQ(read_file(dir.file("DEST")), stored);
}

// A new DEST is made as any new file is: 0666 less the umask.
TEST(DestNew, TakesTheModeTheUmaskLeaves) {
  const std::pair<mode_t, mode_t> cases[] = {{027, 0640}, {0, 0666}, {077, 0600}};
  for (auto [mask, mode] : cases) {
    SCOPED_TRACE(mask);
    TempDir dir;
    std::string stored = stored_form(dir);
    PackRun run = pack(dir, {"encode", "src.txt", "DEST"}, "", -1, {static_cast<int>(mask)});
    EXPECT_TRUE(exited_with(run.status, 0)) << run.err;
    EXPECT_EQ(mode_of(dir.file("DEST")), mode);
    EXPECT_EQ(read_file(dir.file("DEST")), stored);
  }
}

// Where a new file cannot stand for DEST (the folder takes none, or it could
// not have DEST's owner), DEST is written in place: same file, owner, mode.
// Run as an ordinary user; as root the child drops to uid 65534 for it.
TEST(DestInPlace, WhereNoNewFileCanReplaceIt) {
  struct Case {
    const char* name;
    bool dest_is_root_s;  // DEST belongs to root, the folder to the writer
    bool root_only;
  } cases[] = {
      {"read-only folder", false, false},
      {"DEST of another owner", true, true},
  };
  bool root = is_root();
  if (root && !can_become_nobody()) GTEST_SKIP() << "root here cannot become uid 65534";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.root_only && !root) {
      std::cout << c.name << ": skipped, only root makes a file of another owner\n";
      continue;
    }
    TempDir dir;
    std::string stored = stored_form(dir);
    dir.write("DEST", "old");
    ASSERT_EQ(chmod(dir.file("DEST").c_str(), c.dest_is_root_s ? 0666 : 0644), 0);
    if (root) {
      // The writer is 65534: the folder and, unless it is root's, DEST are its.
      ASSERT_EQ(chown(dir.path().c_str(), NOBODY, NOBODY), 0);
      ASSERT_EQ(chown(dir.file("src.txt").c_str(), NOBODY, NOBODY), 0);
      if (!c.dest_is_root_s) {
        ASSERT_EQ(chown(dir.file("DEST").c_str(), NOBODY, NOBODY), 0);
      }
    }
    struct stat before {};
    ASSERT_EQ(stat(dir.file("DEST").c_str(), &before), 0);
    if (!c.dest_is_root_s) {
      ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    }
    PackRun run = pack(dir, {"encode", "src.txt", "DEST"}, "", -1, {-1, true});
    chmod(dir.path().c_str(), 0700);
    EXPECT_TRUE(exited_with(run.status, 0)) << run.status << ": " << run.err;
    struct stat after {};
    ASSERT_EQ(stat(dir.file("DEST").c_str(), &after), 0);
    EXPECT_EQ(read_file(dir.file("DEST")), stored);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"DEST"}));
  }
}

// Standard output by any of its names: the bytes go on where it stands (here
// a file opened to append to), and the file stays what it was. As root, run
// as nobody, so that a fault could replace no file of the machine's.
TEST(DestStandardOutput, IsAStreamByEveryName) {
  for (std::string name : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    if (name == "/dev/stdout" && is_root() && !can_become_nobody()) {
      std::cout << name << ": skipped, root here cannot become uid 65534\n";
      continue;
    }
    TempDir dir;
    std::string stored = stored_form(dir);
    dir.write("out", "before\n");
    give_to_nobody(dir.path());
    ino_t inode = inode_of(dir.file("out"));
    int out = open(dir.file("out").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(out, 0);
    PackRun run = pack(dir, {"encode", "src.txt", name}, "", out, {-1, true});
    close(out);
    EXPECT_TRUE(exited_with(run.status, 0)) << run.err;
    EXPECT_EQ(read_file(dir.file("out")), "before\n" + stored);
    EXPECT_EQ(inode_of(dir.file("out")), inode);
  }
}

// The command line as a Unix command's: help and version on standard output,
// an unknown option named with the command's usage, "--" ending the options,
// and outside names shown with their control bytes visible, cut at 200 bytes.
TEST(PackCommandLine, AnswersAsAUnixCommand) {
  const std::string long_name(300, 'a');
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // what standard output begins with
    std::string err;  // what standard error begins with
  } cases[] = {
      {{"--version"}, 0, "tutor-pack " TUTOR_VERSION "\n", ""},
      {{"--help"}, 0, "usage: tutor-pack encode", ""},
      {{"encode", "--help"}, 0, "usage: tutor-pack encode [--image|--topic] [--strict]", ""},
      {{"decode", "--help"}, 0, "usage: tutor-pack decode [--] SRC DEST\n", ""},
      {{"check", "--help"}, 0, "usage: tutor-pack check ", ""},
      {{"show", "--help"}, 0, "usage: tutor-pack show ", ""},
      {{"play", "--help"}, 0, "usage: tutor-pack play ", ""},
      {{"play", "--bogus", "x.txt"},
       2,
       "",
       "tutor-pack: unknown option \"--bogus\"\nusage: tutor-pack play "},
      {{"check", "--bogus"},
       2,
       "",
       "tutor-pack: unknown option \"--bogus\"\nusage: tutor-pack check "},
      {{"bogus"}, 2, "", "tutor-pack: unknown command \"bogus\"\nusage: tutor-pack encode"},
      {{"check", "--", "-x.txt"}, 0, "", ""},
      {{"show", "--", "-x.txt"}, 0, "topic \"T ", ""},
      {{"play", "--", "-none.txt"},
       1,
       "",
       "tutor-pack: cannot read -none.txt: No such file or directory\n"},
      {{"check", "a\nb\x1b[2J.txt"},
       1,
       "",
       "tutor-pack: cannot read a<0x0a>b<0x1b>[2J.txt: No such file or directory\n"},
      {{"check", "t\x1b]0;x\a.txt"}, 0, "", "t<0x1b>]0;x<0x07>.txt:3:2: warning: tab dropped\n"},
      {{"encode", "-x.txt", "new\ndir/D\x1b"}, 2, "", "tutor-pack: unknown option \"-x.txt\"\n"},
      {{"encode", "--", "-x.txt", "new\ndir/D\x1b"},
       1,
       "",
       "tutor-pack: cannot create regular file new<0x0a>dir/D<0x1b>: No such file or directory\n"},
      // A screen image's source packed under a topic's name.
      {{"encode", "MENU.SCR.txt", "INTRO"},
       2,
       "",
       "tutor-pack: MENU.SCR.txt is named as a screen image and INTRO as a topic; give --image "
       "or --topic to say which is meant\n"},
      {{"check", long_name},
       1,
       "",
       "tutor-pack: cannot read " + std::string(200, 'a') + "…: File name too long\n"},
  };
  for (const Case& c : cases) {
    std::string name = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    SCOPED_TRACE(name);
    TempDir dir;
    dir.write("-x.txt", "T\n~S1 A\nx\n");
    dir.write("t\x1b]0;x\a.txt", "T\n~S1 A\nx\ty\n");
    dir.write("MENU.SCR.txt", "menu\n");
    TempDir out_dir;
    std::string out_path = out_dir.file("stdout");
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(out, 0);
    PackRun run = pack(dir, c.args, "", out);
    close(out);
    std::string got = read_file(out_path);
    EXPECT_TRUE(exited_with(run.status, c.status)) << run.status << ": " << run.err;
    // Empty: nothing at all.
    EXPECT_EQ(c.out.empty() ? got : got.substr(0, c.out.size()), c.out);
    EXPECT_EQ(c.err.empty() ? run.err : run.err.substr(0, c.err.size()), c.err);
    // A refusal writes nothing.
    EXPECT_TRUE(c.status == 0 || !fs::exists(dir.file("INTRO")));
  }
}

// An input tutor-pack refuses: made in the folder as FILE (or fed to "-").
struct InputCase {
  const char* name;
  std::function<void(const TempDir&)> make;
  std::vector<std::string> args;
  const char* message;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

constexpr size_t MIB = size_t{1} << 20;

class Input : public testing::TestWithParam<InputCase> {};

// Refused at once with the reason, status 1, and nothing written.
TEST_P(Input, IsRefusedWithItsReason) {
  const InputCase& c = GetParam();
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(c.make(dir));
  PackRun run = pack(dir, c.args, fs::exists(dir.file("stdin")) ? dir.file("stdin") : "");
  ASSERT_NE(run.status, -1) << "tutor-pack did not end";
  EXPECT_TRUE(exited_with(run.status, 1)) << run.status << ": " << run.err;
  EXPECT_EQ(run.err, std::string("tutor-pack: cannot read ") + c.message + "\n");
  EXPECT_FALSE(fs::exists(dir.file("DEST")));
}

const InputCase INPUT_CASES[] = {
    {"Fifo",
     [](const TempDir& dir) { ASSERT_EQ(mkfifo(dir.file("FILE").c_str(), 0600), 0); },
     {"check", "FILE"},
     "FILE: not a regular file"},
    {"DevZero",
     [](const TempDir& dir) { fs::create_symlink("/dev/zero", dir.file("FILE")); },
     {"check", "--topic", "FILE"},
     "FILE: not a regular file"},
    {"DevUrandom",
     [](const TempDir& dir) { fs::create_symlink("/dev/urandom", dir.file("FILE")); },
     {"decode", "FILE", "DEST"},
     "FILE: not a regular file"},
    {"Folder",
     [](const TempDir& dir) { fs::create_directory(dir.file("FILE")); },
     {"show", "FILE"},
     "FILE: Is a directory"},
    {"SymlinkLoop",
     [](const TempDir& dir) { fs::create_symlink("FILE", dir.file("FILE")); },
     {"check", "FILE"},
     "FILE: Too many levels of symbolic links"},
    {"OneByteTooMany",
     [](const TempDir& dir) { dir.write("FILE", std::string(MIB + 1, 'x')); },
     {"encode", "FILE", "DEST"},
     "FILE: larger than 1 MiB"},
    {"StandardInputTooLong",
     [](const TempDir& dir) { dir.write("stdin", std::string(MIB + 1, 'x')); },
     {"encode", "-", "DEST"},
     "<stdin>: larger than 1 MiB"},
};

INSTANTIATE_TEST_SUITE_P(Files, Input, testing::ValuesIn(INPUT_CASES),
                         [](const testing::TestParamInfo<InputCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(InputLimit, OneMibIsRead) {
  TempDir dir;
  // A topic that encode packs: its tabs are dropped, with warnings.
  const std::string topic = "T\n~S1 A\nx\n";
  dir.write("FILE", topic + std::string(MIB - topic.size(), '\t'));
  PackRun run = pack(dir, {"encode", "FILE", "DEST"});
  EXPECT_TRUE(exited_with(run.status, 0)) << run.err;
  EXPECT_EQ(fs::file_size(dir.file("DEST")), MIB);
}

}  // namespace
}  // namespace e2e
