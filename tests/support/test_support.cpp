/*
 * Runs programs as child processes, hands back their exit code and output, and looks after the
 * scratch folders and files that tests work in. RunProcess prepares arguments and environment,
 * forks, lets the child take its identity and folder before execve, then drains a pipe while it
 * polls for the child's end. OrdinaryUser and OpenToEveryone work as a pair: one yields an
 * identity to put into ProcessOptions, the other opens a folder tree to a child with that
 * identity.
 */
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kaliven::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kaliven-test-XXXXXX";
  // mkdtemp overwrites the six X's in place, so it needs a writable copy that ends in a null
  // character.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Read-only files and folders must not keep the tree alive.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // A folder is opened up before increment steps into it, so one without read or search
    // permission can still be listed and emptied.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream out;
  // A missing or empty file inserts no characters, which only sets failbit on out, so both give
  // "".
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& hostPath, const std::string& contents) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out << contents;
}

bool FileExists(const std::string& hostPath) { return access(hostPath.c_str(), F_OK) == 0; }

// The map keeps one entry per name. Removal comes before setting, so a name in both setEnv and
// unsetEnv ends up set.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& setEnv,
                                          const std::vector<std::string>& unsetEnv) {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    size_t equals = text.find('=');
    // Splits at the first '=': "A=b=c" gives the name A and the value "b=c".
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& name : unsetEnv) environment.erase(name);
  for (const auto& [name, value] : setEnv) environment[name] = value;
  std::vector<std::string> texts;
  for (const auto& [name, value] : environment) texts.push_back(name + "=" + value);
  return texts;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options) {
  // Everything the child needs is built before the fork: a forked child of a
  // multi-threaded test may make only async-signal-safe calls before exec.
  std::vector<std::string> environmentText = ChildEnvironment(options.setEnv, options.unsetEnv);
  // execve wants arrays of char* that end in a null pointer. These point into environmentText, as
  // argv does into argumentText, so neither vector may change before the fork.
  std::vector<char*> envp;
  for (std::string& text : environmentText) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<std::string> argumentText(arguments);
  std::string programText = program;
  std::vector<char*> argv;
  argv.push_back(programText.data());
  for (std::string& argument : argumentText) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const char* directory = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();

  int outPipe[2];
  int inPipe[2];
  // The copies made by dup2 do not inherit O_CLOEXEC, so of these descriptors the program keeps
  // only 0, 1 and 2. If it also held inPipe[1], it would never see the end of its input.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(inPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Standard error alone goes to an unnamed file, read after the child ended.
  int errorFile = -1;
  if (options.separateErrors) {
    const char* base = std::getenv("TMPDIR");
    errorFile = open(base && *base ? base : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (errorFile < 0) throw std::runtime_error("O_TMPFILE failed");
  }
  bool withInput = !options.input.empty();
  const ChildIdentity identity = options.identity;
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // 126 marks a refused identity, 127 a failed chdir or execve. _exit leaves out exit handlers
    // and stdio buffers inherited from the parent, which would otherwise run or be flushed twice.
    if (!identity.Assume()) _exit(126);
    // Comes after Assume, so the folder must be reachable for the child's own user.
    if (directory != nullptr && chdir(directory) != 0) _exit(127);
    dup2(withInput ? inPipe[0] : devNull, 0);
    dup2(outPipe[1], 1);
    dup2(errorFile >= 0 ? errorFile : outPipe[1], 2);
    execve(programText.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(devNull);
  // While the parent held this write end, read could not report end of file after the child ended.
  close(outPipe[1]);
  close(inPipe[0]);
  if (!options.input.empty()) {
    ssize_t ignored = write(inPipe[1], options.input.data(), options.input.size());
    (void)ignored;
  }
  close(inPipe[1]);

  ProcessResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  // Without this, read would block on a silent child and the deadline below would not be checked.
  fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
  char buffer[4096];
  int status = 0;
  bool exited = false;
  while (true) {
    ssize_t n = read(outPipe[0], buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n == 0 && exited) break;
    // After the child is reaped the loop reads again, because output written just before it ended
    // may still be in the pipe.
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      continue;
    }
    if (n == 0) {  // writer closed but child not reaped yet
      waitpid(pid, &status, 0);
      exited = true;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      exited = true;
      result.output += "\n[killed after timeout]\n";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  close(outPipe[0]);
  if (errorFile >= 0) {
    // The child wrote through the same open file description, so the shared offset stands at the
    // end of its text.
    lseek(errorFile, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(errorFile, buffer, sizeof buffer)) > 0) result.errors.append(buffer, static_cast<size_t>(n));
    close(errorFile);
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  // A child ended by SIGKILL, as on a timeout, gives 128 + 9 = 137.
  if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
  return result;
}

bool ChildIdentity::Assume() const {
  // Groups go first: once setuid has given up root, setgroups and setgid would be refused. A
  // negative id leaves that part as it is.
  if (gid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(gid)) != 0)) return false;
  if (uid >= 0 && setuid(static_cast<uid_t>(uid)) != 0) return false;
  return true;
}

std::optional<ChildIdentity> OrdinaryUser(std::string& reason) {
  if (geteuid() != 0) {
    reason = "needs root to run a child as an ordinary user (this suite runs as uid " + std::to_string(geteuid()) + ")";
    return std::nullopt;
  }
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) {
    reason = "no user \"nobody\" on this machine";
    return std::nullopt;
  }
  // Every folder above the programs must let others through.
  std::filesystem::path folder = std::filesystem::path(ProgramPath("kaliven")).parent_path();
  // Running a program needs search permission on each folder of its path. The parent of "/" is "/"
  // again, so the root needs the break below; a relative path ends by becoming empty.
  for (; !folder.empty(); folder = folder.parent_path()) {
    struct stat info{};
    if (stat(folder.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) {
      reason = folder.string() + " is closed to other users, so \"nobody\" cannot run the programs";
      return std::nullopt;
    }
    if (folder == folder.root_path()) break;
  }
  return ChildIdentity{static_cast<int>(nobody->pw_uid), static_cast<int>(nobody->pw_gid)};
}

void OpenToEveryone(const std::string& hostPath) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  auto open = [&ignored](const fs::path& path) {
    const bool folder = fs::is_directory(fs::symlink_status(path, ignored));
    // Changing a link's permissions would reach its target, which may lie outside the tree.
    if (fs::is_symlink(fs::symlink_status(path, ignored))) return;
    // Bits are added, not replaced, so a script with mode 0755 becomes 0777 and stays executable.
    fs::permissions(path, folder ? fs::perms::all : (fs::perms::owner_read | fs::perms::owner_write |
                                                      fs::perms::group_read | fs::perms::group_write |
                                                      fs::perms::others_read | fs::perms::others_write),
                    fs::perm_options::add, ignored);
  };
  // The iterator below does not report the folder it starts from.
  open(hostPath);
  for (auto it = fs::recursive_directory_iterator(hostPath, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    open(it->path());
  }
}

std::string ProgramPath(const std::string& name) { return std::string(KALIVEN_BIN_DIR) + "/" + name; }

std::string DosPathOf(const std::string& hostPath) {
  std::string dos = "C:";
  std::string absolute = std::filesystem::absolute(hostPath).lexically_normal().string();
  if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  // toupper is undefined for negative values, which a plain char above 0x7F can be, hence the
  // cast. "/tmp/x/" has lost its last slash by now and gives "C:\TMP\X".
  for (char c : absolute) dos += c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (dos == "C:") dos += '\\';
  return dos;
}

}  // namespace kaliven::test
