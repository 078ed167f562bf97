#pragma once

#include <QString>

// What RunCommandOutcome reports: whether the process started, and the exit code of a process
// that was waited for (0 when it was not waited for or did not start). Made from a bool, it means
// a start with exit code 0, so a runner that only knows whether it started fits where an outcome
// is expected.
struct CommandOutcome {
    CommandOutcome(bool started = false, int exitCode = 0) : started(started), exitCode(exitCode) {}
    bool started;
    int exitCode;
};

// Starts a process from a command line (asProgramPath false) or a program path (true), with its
// window shown or hidden, and waits for it to end when asked. A failed start shows
// "GetLastError " and the operating system's error number when show is true, and gives false.
// The exit code of the process is not examined. While it waits the windows stay painted (their
// input is dropped, see KeepStepAlive); a wait the operator abandons ends with
// platform::StepAbandoned.
bool RunCommand(const QString& commandText, bool wait, bool show, bool asProgramPath);

// RunCommand that also hands back the exit code of the process it waited for.
CommandOutcome RunCommandOutcome(const QString& commandText, bool wait, bool show,
                                 bool asProgramPath);

// One slice of a step's long wait (a program, a statement): lets the windows repaint through the
// Waiter, which drops the operator's input, and throws platform::StepAbandoned when the operator
// chose to abandon the step.
void KeepStepAlive();
