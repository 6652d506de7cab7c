/*
 * Starts a program with fork and exec, follows it with waitpid and ends it with signals. Start
 * leaves a process id behind; from then on Poll is the one place that collects the program's
 * state, and both waits, End and Kill go through it. Once Poll has seen the end, the id is never
 * signalled again, because the system may give it to another process. The object keeps no thread
 * and no signal handler, so a stop or an end is noticed only while a wait runs.
 */
#include "tests/harness/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace harness {

// Kill also reaps, so no zombie stays behind when a test gives up early.
ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const Launch& launch, std::string& error) {
  if (launch.arguments.empty()) {
    error = "no program to start";
    return false;
  }
  const int output = open(launch.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (output < 0) {
    error = "cannot create " + launch.outputPath + ": " + std::strerror(errno);
    return false;
  }
  // Everything the child needs is made before the fork: after it, only calls
  // that are safe in a child of a threaded program.
  std::vector<char*> argv;
  // The pointers refer to the strings inside `launch`, which must stay unchanged until the exec;
  // execve does not write to them despite the cast.
  for (const std::string& argument : launch.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& variable : launch.environment) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  const char* folder = launch.workingFolder.empty() ? nullptr : launch.workingFolder.c_str();
  // The child says through this pipe why exec failed; a successful exec
  // closes it unwritten.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    close(output);
    return false;
  }

  // Taken before the fork so that the child can compare it with getppid: a child whose parent has
  // died is handed to another process and sees a different number.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    close(output);
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (pid == 0) {
    int failure = 0;
    // Linux sends this signal when the thread that forked ends, not just when the whole process
    // does, so Start belongs on a thread that outlives the program.
    prctl(PR_SET_PDEATHSIG, launch.parentDeathSignal);
    // The harness may have died before the line above took effect.
    if (getppid() != parent) _exit(127);
    if (folder != nullptr && chdir(folder) != 0) failure = errno;
    // The copies made by dup2 lose the close-on-exec flag, so 1 and 2 survive the exec while the
    // original descriptor closes.
    if (failure == 0 && (dup2(output, 1) < 0 || dup2(output, 2) < 0)) failure = errno;
    if (failure == 0 && launch.passedDescriptor >= 0) {
      // dup2 onto itself would keep the close-on-exec flag.
      if (launch.passedDescriptor == 3 ? fcntl(3, F_SETFD, 0) < 0 : dup2(launch.passedDescriptor, 3) < 0)
        failure = errno;
    }
    if (failure == 0) {
      // Reading standard input gives the program an end of file at once instead of the test
      // runner's terminal.
      int devNull = open("/dev/null", O_RDONLY);
      if (devNull >= 0) dup2(devNull, 0);
      // Signals blocked or ignored by the test runner must not reach the game.
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      execve(argv[0], argv.data(), envp.data());
      failure = errno;
    }
    const ssize_t ignored = write(report[1], &failure, sizeof(failure));
    (void)ignored;
    _exit(127);
  }
  close(output);
  // The harness must give up its own writing end, or the read below would never see the end of the
  // pipe after a successful exec.
  close(report[1]);
  if (launch.passedDescriptor >= 0) close(launch.passedDescriptor);
  // Set before the result is known, so that a child whose exec failed can be reaped by WaitForEnd
  // below.
  m_pid = pid;
  m_ended = false;
  int failure = 0;
  ssize_t got;
  do {
    got = read(report[0], &failure, sizeof(failure));
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // A whole errno value means the child got no further than its setup or the exec; end of file, a
  // read of 0 bytes, means the program runs.
  if (got == static_cast<ssize_t>(sizeof(failure))) {
    WaitForEnd(10.0);
    error = "cannot start " + launch.arguments[0] + ": " + std::strerror(failure);
    return false;
  }
  return true;
}

ChildProcess::Wait ChildProcess::Poll(double seconds, bool stopCounts) {
  if (m_pid <= 0 || m_ended) return Wait::kEnded;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    // Asked at least once even for 0 seconds, then about every 200 microseconds until the
    // deadline.
    const pid_t got = waitpid(m_pid, &status, WNOHANG | WUNTRACED);
    if (got == m_pid) {
      if (WIFSTOPPED(status)) {
        if (stopCounts) return Wait::kStopped;
        // When only the end matters, a program that stops itself after each frame is sent on each
        // time; otherwise it would sit stopped until the time ran out.
        kill(m_pid, SIGCONT);
      } else if (WIFEXITED(status) || WIFSIGNALED(status)) {
        m_ended = true;
        m_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        // A program ended by SIGKILL, signal 9, gives 137, as a shell would report it.
        m_exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + m_signal;
        return Wait::kEnded;
      }
    } else if (got < 0 && errno != EINTR) {
      // Reaped elsewhere: nothing more can be learnt about it.
      m_ended = true;
      return Wait::kEnded;
    }
    if (std::chrono::steady_clock::now() >= deadline) return Wait::kTimedOut;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

ChildProcess::Wait ChildProcess::WaitForStopOrEnd(double seconds) { return Poll(seconds, true); }

ChildProcess::Wait ChildProcess::WaitForEnd(double seconds) { return Poll(seconds, false); }

bool ChildProcess::Continue() { return IsRunning() && kill(m_pid, SIGCONT) == 0; }

// On Linux the main thread's id equals the process id. A plain kill could be taken by any thread
// of the program.
bool ChildProcess::SignalMainThread(int signal) { return IsRunning() && tgkill(m_pid, m_pid, signal) == 0; }

void ChildProcess::End(double graceSeconds) {
  if (!IsRunning()) return;
  kill(m_pid, SIGTERM);
  // A stopped program keeps SIGTERM pending and acts on it only once it goes on.
  kill(m_pid, SIGCONT);
  if (WaitForEnd(graceSeconds) != Wait::kEnded) Kill();
}

void ChildProcess::Kill() {
  if (!IsRunning()) return;
  // SIGKILL also ends a stopped program, so no SIGCONT is needed here.
  kill(m_pid, SIGKILL);
  WaitForEnd(60.0);
}

std::string ChildProcess::DescribeEnd() const {
  if (!m_ended) return "still running";
  if (m_signal != 0) return "killed by signal " + std::to_string(m_signal) + " (" + strsignal(m_signal) + ")";
  return "status " + std::to_string(m_exitStatus);
}

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) variables.emplace_back(*entry);
  return variables;
}

void SetVariable(std::vector<std::string>& environment, const std::string& name, const char* value) {
  const std::string prefix = name + "=";
  // The equals sign belongs to the match: removing DISPLAY leaves a variable such as DISPLAY_NAME
  // alone.
  std::erase_if(environment, [&prefix](const std::string& variable) { return variable.starts_with(prefix); });
  if (value != nullptr) environment.push_back(prefix + value);
}

}  // namespace harness
