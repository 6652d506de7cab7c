#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace harness {

// A program the harness starts (the game, the virtual X server) and waits
// for: it stops (SIGSTOP), ends, or the time runs out. Its standard output
// and error go to files, so a chatty program never blocks on a full pipe.
class ChildProcess {
 public:
  enum class Wait { kStopped, kEnded, kTimedOut };

  ChildProcess() = default;
  // Kills and reaps a program still running.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  struct Launch {
    std::vector<std::string> arguments;    // [0] is the program's path
    std::vector<std::string> environment;  // NAME=value, the whole environment
    std::string workingFolder;             // empty: the harness's own
    std::string outputPath;                // standard output and error go here (created)
    // When >= 0, this descriptor of the harness becomes descriptor 3 of the
    // program (Xvfb's -displayfd); it is closed in the harness after the start.
    int passedDescriptor = -1;
    // Sent to the program when the harness dies without ending it (a test
    // runner's time limit), so no stopped game or X server is left behind.
    int parentDeathSignal = SIGKILL;
  };
  // False with the reason when the program could not be started (its path
  // cannot be run, the output file cannot be made).
  bool Start(const Launch& launch, std::string& error);

  // Waits until the program stops or ends, at most `seconds`.
  Wait WaitForStopOrEnd(double seconds);
  // Waits until it ends, at most `seconds`.
  Wait WaitForEnd(double seconds);
  // Lets a stopped program go on.
  bool Continue();
  // Sends a signal to the program's main thread, where a stopped program
  // takes it as it goes on, before it runs on.
  bool SignalMainThread(int signal);
  // SIGTERM, then SIGKILL when it has not ended within `graceSeconds`;
  // always reaped.
  void End(double graceSeconds);
  // SIGKILL and reap.
  void Kill();

  bool IsRunning() const { return m_pid > 0 && !m_ended; }
  bool HasEnded() const { return m_ended; }
  pid_t Pid() const { return m_pid; }
  // The exit status, or 128 + the signal number when a signal ended it.
  int ExitStatus() const { return m_exitStatus; }
  // "status 3", "killed by signal 9".
  std::string DescribeEnd() const;

 private:
  Wait Poll(double seconds, bool stopCounts);

  pid_t m_pid = -1;
  bool m_ended = false;
  int m_exitStatus = -1;
  int m_signal = 0;
};

// The environment of the harness itself, NAME=value.
std::vector<std::string> CurrentEnvironment();
// `environment` with NAME removed, then NAME=value added when `value` is not
// null.
void SetVariable(std::vector<std::string>& environment, const std::string& name, const char* value);

}  // namespace harness
