// The system calls of a child process, counted by kind, the way strace -c
// counts them: the child is traced (ptrace) from its exec to its end and
// every system call entry is counted by number. Tracing makes the run slow,
// so counting runs are never timed.
//
// Header only: every bench/*_bench.cpp is an executable of its own.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace kaliven::bench {

struct TracedSystemCalls {
  std::map<std::string, uint64_t> byKind;
  uint64_t total = 0;
  int exitCode = -1;
};

// The name of a system call number, for the calls these programs make;
// "#n" for the others.
inline std::string SystemCallName(uint64_t number) {
  struct Known {
    long number;
    const char* name;
  };
  static const Known kKnown[] = {
#define KALIVEN_SYSCALL(name) {SYS_##name, #name},
#ifdef SYS_read
      KALIVEN_SYSCALL(read)
#endif
#ifdef SYS_write
      KALIVEN_SYSCALL(write)
#endif
#ifdef SYS_open
      KALIVEN_SYSCALL(open)
#endif
#ifdef SYS_openat
      KALIVEN_SYSCALL(openat)
#endif
#ifdef SYS_close
      KALIVEN_SYSCALL(close)
#endif
#ifdef SYS_stat
      KALIVEN_SYSCALL(stat)
#endif
#ifdef SYS_lstat
      KALIVEN_SYSCALL(lstat)
#endif
#ifdef SYS_fstat
      KALIVEN_SYSCALL(fstat)
#endif
#ifdef SYS_newfstatat
      KALIVEN_SYSCALL(newfstatat)
#endif
#ifdef SYS_statx
      KALIVEN_SYSCALL(statx)
#endif
#ifdef SYS_lseek
      KALIVEN_SYSCALL(lseek)
#endif
#ifdef SYS_pread64
      KALIVEN_SYSCALL(pread64)
#endif
#ifdef SYS_pwrite64
      KALIVEN_SYSCALL(pwrite64)
#endif
#ifdef SYS_fcntl
      KALIVEN_SYSCALL(fcntl)
#endif
#ifdef SYS_ioctl
      KALIVEN_SYSCALL(ioctl)
#endif
#ifdef SYS_getdents64
      KALIVEN_SYSCALL(getdents64)
#endif
#ifdef SYS_getcwd
      KALIVEN_SYSCALL(getcwd)
#endif
#ifdef SYS_readlink
      KALIVEN_SYSCALL(readlink)
#endif
#ifdef SYS_ftruncate
      KALIVEN_SYSCALL(ftruncate)
#endif
#ifdef SYS_fsync
      KALIVEN_SYSCALL(fsync)
#endif
#ifdef SYS_fdatasync
      KALIVEN_SYSCALL(fdatasync)
#endif
#ifdef SYS_unlink
      KALIVEN_SYSCALL(unlink)
#endif
#ifdef SYS_unlinkat
      KALIVEN_SYSCALL(unlinkat)
#endif
#ifdef SYS_rename
      KALIVEN_SYSCALL(rename)
#endif
#ifdef SYS_renameat2
      KALIVEN_SYSCALL(renameat2)
#endif
#ifdef SYS_mmap
      KALIVEN_SYSCALL(mmap)
#endif
#ifdef SYS_munmap
      KALIVEN_SYSCALL(munmap)
#endif
#ifdef SYS_mprotect
      KALIVEN_SYSCALL(mprotect)
#endif
#ifdef SYS_brk
      KALIVEN_SYSCALL(brk)
#endif
#ifdef SYS_rt_sigaction
      KALIVEN_SYSCALL(rt_sigaction)
#endif
#ifdef SYS_fstatfs
      KALIVEN_SYSCALL(fstatfs)
#endif
#ifdef SYS_flock
      KALIVEN_SYSCALL(flock)
#endif
#ifdef SYS_execve
      KALIVEN_SYSCALL(execve)
#endif
#ifdef SYS_clock_nanosleep
      KALIVEN_SYSCALL(clock_nanosleep)
#endif
#ifdef SYS_getpid
      KALIVEN_SYSCALL(getpid)
#endif
#ifdef SYS_futex
      KALIVEN_SYSCALL(futex)
#endif
#ifdef SYS_arch_prctl
      KALIVEN_SYSCALL(arch_prctl)
#endif
#ifdef SYS_getrandom
      KALIVEN_SYSCALL(getrandom)
#endif
#ifdef SYS_prlimit64
      KALIVEN_SYSCALL(prlimit64)
#endif
#ifdef SYS_rseq
      KALIVEN_SYSCALL(rseq)
#endif
#ifdef SYS_set_robust_list
      KALIVEN_SYSCALL(set_robust_list)
#endif
#ifdef SYS_exit_group
      KALIVEN_SYSCALL(exit_group)
#endif
#ifdef SYS_set_tid_address
      KALIVEN_SYSCALL(set_tid_address)
#endif
#ifdef SYS_access
      KALIVEN_SYSCALL(access)
#endif
#ifdef SYS_kill
      KALIVEN_SYSCALL(kill)
#endif
#ifdef SYS_tgkill
      KALIVEN_SYSCALL(tgkill)
#endif
#ifdef SYS_uname
      KALIVEN_SYSCALL(uname)
#endif
#ifdef SYS_sysinfo
      KALIVEN_SYSCALL(sysinfo)
#endif
#undef KALIVEN_SYSCALL
  };
  for (const Known& known : kKnown) {
    if (static_cast<uint64_t>(known.number) == number) return known.name;
  }
  return "#" + std::to_string(number);
}

// Runs program with arguments in directory (standard input and output on
// /dev/null), with environment (NAME=value texts), and counts its system
// calls. Nothing when it cannot be traced here.
inline std::optional<TracedSystemCalls> TraceSystemCalls(const std::string& program,
                                                          const std::vector<std::string>& arguments,
                                                          const std::string& directory,
                                                          const std::vector<std::string>& environment) {
  const ChildCommand command(program, arguments, environment);
  pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    command.Exec(directory, [] {
      if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
      raise(SIGSTOP);  // the tracer takes over here
    });
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  TracedSystemCalls counts;
  int deliver = 0;
  bool execed = false;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver))) != 0) break;
    deliver = 0;
    if (waitpid(pid, &status, 0) != pid) break;
    if (WIFEXITED(status)) {
      counts.exitCode = WEXITSTATUS(status);
      break;
    }
    if (WIFSIGNALED(status)) {
      counts.exitCode = 128 + WTERMSIG(status);
      break;
    }
    if (!WIFSTOPPED(status)) continue;
    const int signal = WSTOPSIG(status);
    if (signal == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) > 0 &&
          info.op == PTRACE_SYSCALL_INFO_ENTRY) {
        ++counts.byKind[SystemCallName(info.entry.nr)];
        ++counts.total;
      }
    } else if (signal == SIGTRAP && !execed) {
      execed = true;  // the stop after a traced exec: not the child's own signal
    } else {
      deliver = signal;
    }
  }
  if (counts.exitCode < 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  return counts;
}

}  // namespace kaliven::bench
