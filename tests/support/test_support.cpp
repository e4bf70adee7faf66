#include "tests/support/test_support.h"

#include <fcntl.h>
#include <signal.h>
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
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& hostPath, const std::string& contents) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out << contents;
}

bool FileExists(const std::string& hostPath) { return access(hostPath.c_str(), F_OK) == 0; }

std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& setEnv,
                                          const std::vector<std::string>& unsetEnv) {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    size_t equals = text.find('=');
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
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(inPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  bool withInput = !options.input.empty();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (directory != nullptr && chdir(directory) != 0) _exit(127);
    dup2(withInput ? inPipe[0] : devNull, 0);
    dup2(outPipe[1], 1);
    dup2(outPipe[1], 2);
    execve(programText.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(devNull);
  close(outPipe[1]);
  close(inPipe[0]);
  if (!options.input.empty()) {
    ssize_t ignored = write(inPipe[1], options.input.data(), options.input.size());
    (void)ignored;
  }
  close(inPipe[1]);

  ProcessResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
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
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
  return result;
}

std::string ProgramPath(const std::string& name) { return std::string(KALIVEN_BIN_DIR) + "/" + name; }

std::string DosPathOf(const std::string& hostPath) {
  std::string dos = "C:";
  std::string absolute = std::filesystem::absolute(hostPath).lexically_normal().string();
  if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  for (char c : absolute) dos += c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (dos == "C:") dos += '\\';
  return dos;
}

}  // namespace kaliven::test
