#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// Outcome of a process start. error is the operating system's error number in the Windows
// numbering (2: the program does not exist, 5: access denied, ...); 0 when started. exitCode:
// the exit code of a process that was waited for (0 otherwise); where exit codes have only eight
// bits, a process ended by a signal gives 128 and the signal's number.
struct ProcessStart {
    bool started = false;
    int error = 0;
    int exitCode = 0;
};

// Starts external programs the way the Windows process API does: from a command line that is
// split into program and arguments by the Windows rules, or from a program path alone. Elsewhere a
// small stand-in for the Windows command interpreter runs "cmd.exe /c [Start [title] [/wait]] ...".
class Process {
public:
    // What a command line starts once the command interpreter stand-in has read it.
    struct Invocation {
        QString program;
        QStringList arguments;
        bool wait = false; // the caller waits for this program
    };

    // Splits a command line as the Windows C runtime does: the program name by its own rule (quotes
    // group, no escapes), the arguments with backslash-quote escapes and "" inside quotes.
    static QStringList splitCommandLine(const QString& commandLine);

    // Quotes one argument so that splitCommandLine gives it back unchanged. An argument that is
    // not empty and holds no blank, tab or double quote is returned as it is.
    static QString quoteArgument(const QString& argument);

    // Quotes one argument of a command line that the command interpreter reads first: like
    // quoteArgument, but a metacharacter of the interpreter (& | < > ^ and parentheses) also asks
    // for quotes, and one that the interpreter would still see outside its quotes (after an escaped
    // double quote) gets its escape character "^". An argument without blanks, tabs, double quotes
    // or metacharacters is returned as it is.
    static QString quoteForInterpreter(const QString& argument);

    // Quotes a program path for the start of a command line when it holds a blank, tab, double
    // quote or a metacharacter of the command interpreter; otherwise returns it as it is.
    static QString quoteProgram(const QString& path);

    // Reads a command line as the command interpreter would: "cmd.exe /c Start /wait rest" and
    // "cmd.exe /c Start \"title\" /wait rest" run rest and wait for it when wait is asked; "cmd.exe
    // /c rest" runs rest; any other command line runs as it stands. After "cmd.exe /c", outside
    // double quotes, "^" makes the next character plain and an unescaped & | < or > ends the
    // command: what follows it (a further command or a redirection) is not carried out.
    static Invocation interpret(const QString& commandLine, bool wait);

    // Starts a process. asProgramPath: text is a program path without arguments; otherwise a
    // complete command line. show: the program's window (or, without a window system, its console
    // output) is shown; hidden otherwise. wait: returns only after the process has ended; while
    // it runs, whileWaiting (when given) is called every few tens of milliseconds, and an
    // exception it throws ends the wait at once (the process runs on and is reaped when it ends).
    static ProcessStart start(const QString& text, bool asProgramPath, bool show, bool wait,
                              const std::function<void()>& whileWaiting = {});

    // The Windows error number for a POSIX errno value.
    static int windowsErrorFromErrno(int errnoValue);
};

} // namespace platform
