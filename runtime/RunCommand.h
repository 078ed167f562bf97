#pragma once

#include <QString>

// Starts a process from a command line (asProgramPath false) or a program path (true), with its
// window shown or hidden, and waits for it to end when asked. A failed start shows
// "GetLastError " and the operating system's error number when show is true, and gives false.
// The exit code of the process is not examined.
bool RunCommand(const QString& commandText, bool wait, bool show, bool asProgramPath);
