// Helpers shared by the tests: temporary folders, whole-file reads and
// writes, and running the suite's programs as processes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kaliven::test {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& hostPath);  // "" when missing
void WriteFile(const std::string& hostPath, const std::string& contents);
bool FileExists(const std::string& hostPath);

struct ProcessResult {
  int exitCode = -1;      // exit status, or 128 + signal number
  std::string output;     // standard output and standard error together
  std::string errors;     // standard error alone, with ProcessOptions::separateErrors
};

// The user a child process runs as: unchanged by default. The test suite
// may run as root, where permissions do not stop anything; a child that
// takes an ordinary user's identity meets them as a sysop's user would.
struct ChildIdentity {
  int uid = -1;
  int gid = -1;
  // In the child, before exec: drops supplementary groups, then gid, then
  // uid. Async-signal-safe (system calls only). False when refused.
  bool Assume() const;
};

// The identity of "nobody" when this process may take it (it runs as root)
// and the suite's programs are reachable for it; otherwise nothing, and
// why in reason.
std::optional<ChildIdentity> OrdinaryUser(std::string& reason);

// Makes hostPath and everything below it readable and writable for every
// user (folders searchable), so that an ordinary user's child can work in a
// test's folder.
void OpenToEveryone(const std::string& hostPath);

struct ProcessOptions {
  std::string workingDirectory;                  // empty: inherit
  std::map<std::string, std::string> setEnv;     // added or replaced
  std::vector<std::string> unsetEnv;             // removed
  std::string input;                             // standard input (empty: /dev/null)
  int timeoutSeconds = 120;                      // killed after this
  bool separateErrors = false;                   // standard error into ProcessResult::errors only
  ChildIdentity identity;                        // the user the child runs as
};

// This process's environment with setEnv added or replaced and unsetEnv
// removed, as "NAME=value" texts for execve (built before a fork: the child
// of a multi-threaded test may only make async-signal-safe calls).
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& setEnv,
                                          const std::vector<std::string>& unsetEnv);

// Runs program with arguments, standard output and error captured through a
// pipe (so the program runs headless), and waits for it.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

// Path of a program of the suite in the build's bin folder.
std::string ProgramPath(const std::string& name);

// The DOS form of a host path on the default drive table (C: is /):
// "/tmp/x" gives "C:\TMP\X" (upper case; resolution is case-insensitive).
std::string DosPathOf(const std::string& hostPath);

}  // namespace kaliven::test
