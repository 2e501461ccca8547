// Entry of the vurn program: the dialogue without arguments, the command
// line with them.
#include <csignal>
#include <cstdio>
#include <ctime>
#include <new>

#include "app/command_line.h"
#include "app/console.h"
#include "app/driver.h"
#include "app/quit_prompt.h"

int main(int argc, char** argv) {
  // A closed or broken standard output must not end the run early: the
  // writes simply fail, and the run still ends as it would.
  std::signal(SIGPIPE, SIG_IGN);
  if (argc > 1) {
    // Memory refused where no step of the run expected it ends the run as a
    // file that could not be done, with a message, and not with an abort.
    try {
      return runCommandLine(argc, argv);
    } catch (const std::bad_alloc&) {
      std::fflush(stdout);
      std::fputs("vurn: not enough memory\n", stderr);
      return kExitUnreadable;
    }
  }
  std::time_t t = std::time(nullptr);
  std::tm now{};
  const bool known = t != static_cast<std::time_t>(-1) && localtime_r(&t, &now) != nullptr;
  Console con = standardConsole();
  runAnalysis(con, known ? &now : nullptr);
  waitForQuit(con);
}
