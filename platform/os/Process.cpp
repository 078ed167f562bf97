#include "platform/os/Process.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <future>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
extern char** environ;
#endif

namespace platform {

namespace {

// How long a wait with a callback waits between two calls of it.
constexpr int kWaitSliceMs = 50;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Characters the command interpreter acts on outside double quotes.
bool isInterpreterMeta(QChar c)
{
    return c == u'&' || c == u'|' || c == u'<' || c == u'>' || c == u'^' || c == u'(' || c == u')';
}

bool needsQuotes(const QString& s, bool forInterpreter)
{
    if (s.isEmpty())
        return true;
    for (const QChar c : s)
        if (isBlank(c) || c == u'"' || (forInterpreter && isInterpreterMeta(c)))
            return true;
    return false;
}

// The argument in double quotes, escaped so that the C runtime's splitting gives it back.
QString runtimeQuoted(const QString& argument)
{
    QString out = QStringLiteral("\"");
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            out += QString(backslashes * 2 + 1, u'\\');
            out += u'"';
        } else {
            out += QString(backslashes, u'\\');
            out += c;
        }
        backslashes = 0;
    }
    out += QString(backslashes * 2, u'\\'); // so that the closing quote stays a quote
    out += u'"';
    return out;
}

// The command interpreter's first reading of a command: outside double quotes "^" makes the next
// character plain and & | < > end the command. Returns the command text as the interpreter hands
// it on.
QString interpreterCommand(const QString& s)
{
    QString out;
    bool inQuote = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"') {
            inQuote = !inQuote;
            out += c;
            continue;
        }
        if (!inQuote) {
            if (c == u'^') {
                if (++i < s.size())
                    out += s[i];
                continue;
            }
            if (c == u'&' || c == u'|' || c == u'<' || c == u'>')
                break;
        }
        out += c;
    }
    return out;
}

qsizetype skipBlanks(const QString& s, qsizetype i)
{
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return i;
}

// Reads the program name at position i (the C runtime's rule for argv[0]); returns the position
// after it.
qsizetype readProgramName(const QString& s, qsizetype i, QString& out)
{
    bool inQuote = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"') {
            inQuote = !inQuote;
            continue;
        }
        if (isBlank(c) && !inQuote)
            break;
        out += c;
    }
    return i;
}

// Reads one argument at position i (the C runtime's rule after argv[0]); returns the position
// after it.
qsizetype readArgument(const QString& s, qsizetype i, QString& out)
{
    bool inQuote = false;
    while (i < s.size()) {
        qsizetype backslashes = 0;
        while (i < s.size() && s[i] == u'\\') {
            ++backslashes;
            ++i;
        }
        if (i < s.size() && s[i] == u'"') {
            out += QString(backslashes / 2, u'\\');
            if (backslashes % 2 == 1) {
                out += u'"';
                ++i;
            } else if (inQuote && i + 1 < s.size() && s[i + 1] == u'"') {
                out += u'"'; // "" inside quotes stands for one quote
                i += 2;
            } else {
                inQuote = !inQuote;
                ++i;
            }
            continue;
        }
        out += QString(backslashes, u'\\');
        if (i >= s.size() || (isBlank(s[i]) && !inQuote))
            break;
        out += s[i];
        ++i;
    }
    return i;
}

// The next blank-separated word at position i, without any quote handling.
QString peekWord(const QString& s, qsizetype i, qsizetype& end)
{
    end = i;
    while (end < s.size() && !isBlank(s[end]))
        ++end;
    return s.mid(i, end - i);
}

bool isCommandInterpreter(const QString& program)
{
    QString name = program;
    const qsizetype cut = qMax(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'));
    if (cut >= 0)
        name = name.mid(cut + 1);
    return name.compare(u"cmd.exe", Qt::CaseInsensitive) == 0 ||
           name.compare(u"cmd", Qt::CaseInsensitive) == 0;
}

// A switch of the start command. Only these count, so that a program path beginning with "/"
// (every absolute path outside Windows) is taken as the program.
bool isStartOption(const QString& word)
{
    static const QStringList options = {
        "/wait", "/min",      "/max",         "/b",           "/i",        "/normal", "/low",
        "/high", "/realtime", "/abovenormal", "/belownormal", "/separate", "/shared", "/elevate"};
    return options.contains(word, Qt::CaseInsensitive);
}

} // namespace

QStringList Process::splitCommandLine(const QString& commandLine)
{
    QStringList out;
    qsizetype i = skipBlanks(commandLine, 0);
    if (i >= commandLine.size())
        return out;
    QString program;
    i = readProgramName(commandLine, i, program);
    out << program;
    while (true) {
        i = skipBlanks(commandLine, i);
        if (i >= commandLine.size())
            break;
        QString arg;
        i = readArgument(commandLine, i, arg);
        out << arg;
    }
    return out;
}

QString Process::quoteArgument(const QString& argument)
{
    return needsQuotes(argument, false) ? runtimeQuoted(argument) : argument;
}

QString Process::quoteForInterpreter(const QString& argument)
{
    if (!needsQuotes(argument, true))
        return argument;
    const QString quoted = runtimeQuoted(argument);
    if (!argument.contains(u'"'))
        return quoted; // every metacharacter stands inside the quotes
    // The interpreter takes every double quote, escaped or not, as opening or closing its quotes,
    // so inside quotes of the runtime it would lose track: "^" before every double quote and
    // metacharacter makes it read none of them, and it hands the text on without the "^".
    QString out;
    for (const QChar c : quoted) {
        if (c == u'"' || isInterpreterMeta(c))
            out += u'^';
        out += c;
    }
    return out;
}

QString Process::quoteProgram(const QString& path)
{
    if (!needsQuotes(path, true))
        return path;
    // The program name rule has no escapes: a quote inside a path cannot be carried, drop it.
    QString inner = path;
    inner.remove(u'"');
    return u'"' + inner + u'"';
}

Process::Invocation Process::interpret(const QString& commandLine, bool wait)
{
    Invocation inv;
    inv.wait = wait;
    qsizetype i = skipBlanks(commandLine, 0);
    QString program;
    qsizetype afterProgram = readProgramName(commandLine, i, program);

    QString rest; // the command the interpreter runs, as raw text
    bool isInterpreter = false;
    if (isCommandInterpreter(program)) {
        qsizetype end = 0;
        qsizetype j = skipBlanks(commandLine, afterProgram);
        const QString sw = peekWord(commandLine, j, end);
        if (sw.compare(u"/c", Qt::CaseInsensitive) == 0 ||
            sw.compare(u"/k", Qt::CaseInsensitive) == 0) {
            isInterpreter = true;
            const QString command = interpreterCommand(commandLine.mid(end));
            j = skipBlanks(command, 0);
            const QString word = peekWord(command, j, end);
            if (word.compare(u"start", Qt::CaseInsensitive) == 0) {
                // The start command: its first quoted word is the window title; "/wait" makes it
                // wait for the program; other switches are read and ignored.
                bool startWaits = false;
                bool haveTitle = false;
                j = skipBlanks(command, end);
                while (j < command.size()) {
                    if (command[j] == u'"' && !haveTitle) {
                        const qsizetype close = command.indexOf(u'"', j + 1);
                        j = close < 0 ? command.size() : close + 1;
                        haveTitle = true;
                        j = skipBlanks(command, j);
                        continue;
                    }
                    if (command[j] == u'/' && isStartOption(peekWord(command, j, end))) {
                        const QString option = peekWord(command, j, end);
                        if (option.compare(u"/wait", Qt::CaseInsensitive) == 0)
                            startWaits = true;
                        j = skipBlanks(command, end);
                        continue;
                    }
                    break;
                }
                inv.wait = wait && startWaits;
            }
            rest = command.mid(j);
        }
    }
    if (!isInterpreter)
        rest = commandLine.mid(i);

    const QStringList parts = splitCommandLine(rest);
    if (!parts.isEmpty()) {
        inv.program = parts.first();
        inv.arguments = parts.mid(1);
    }
    return inv;
}

int Process::windowsErrorFromErrno(int errnoValue)
{
    switch (errnoValue) {
    case 0:
        return 0;
    case ENOENT:
        return 2; // ERROR_FILE_NOT_FOUND
    case ENOTDIR:
        return 3; // ERROR_PATH_NOT_FOUND
    case EACCES:
    case EPERM:
    case EISDIR:
        return 5; // ERROR_ACCESS_DENIED
    case ENOMEM:
        return 8; // ERROR_NOT_ENOUGH_MEMORY
    case ETXTBSY:
        return 32; // ERROR_SHARING_VIOLATION
    case E2BIG:
    case EINVAL:
        return 87; // ERROR_INVALID_PARAMETER
    case ENOEXEC:
        return 193; // ERROR_BAD_EXE_FORMAT
    case ENAMETOOLONG:
        return 206; // ERROR_FILENAME_EXCED_RANGE
    case EAGAIN:
        return 1450; // ERROR_NO_SYSTEM_RESOURCES
    default:
        return 31; // ERROR_GEN_FAILURE
    }
}

#ifdef Q_OS_WIN

ProcessStart Process::start(const QString& text, bool asProgramPath, bool show, bool wait,
                            const std::function<void()>& whileWaiting)
{
    STARTUPINFOW si;
    ZeroMemory(&si, sizeof(si));
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = show ? SW_SHOWNORMAL : SW_HIDE;
    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof(pi));

    // "cmd.exe /c Start /wait <setup> ...": the interpreter itself always starts, and a setup
    // program that is not there would come back as the interpreter's exit code. Report it as the
    // start of the program itself does (and as elsewhere): not started, file not found.
    if (!asProgramPath) {
        const Invocation inv = interpret(text, wait);
        const bool throughInterpreter = inv.program != splitCommandLine(text).value(0);
        if (throughInterpreter && (inv.program.contains(u'\\') || inv.program.contains(u'/')) &&
            !QFileInfo(inv.program).isFile())
            return {false, ERROR_FILE_NOT_FOUND};
    }

    std::wstring buffer = text.toStdWString(); // CreateProcessW may write into the command line
    BOOL ok;
    if (asProgramPath)
        ok = CreateProcessW(buffer.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &si, &pi);
    else
        ok = CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &si, &pi);
    if (!ok)
        return {false, static_cast<int>(GetLastError())};
    DWORD exitCode = 0;
    try {
        if (wait && !whileWaiting)
            WaitForSingleObject(pi.hProcess, INFINITE);
        else if (wait)
            while (WaitForSingleObject(pi.hProcess, kWaitSliceMs) == WAIT_TIMEOUT)
                whileWaiting();
        if (wait && !GetExitCodeProcess(pi.hProcess, &exitCode))
            exitCode = 0;
    } catch (...) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        throw;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return {true, 0, static_cast<int>(exitCode)};
}

#else

namespace {

// Waits for the process to end; its exit code, or 128 + the signal that ended it.
int reap(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 0;
}

// The program as given when it exists there, else found on the search path.
QString locateProgram(const QString& program)
{
    if (program.isEmpty())
        return {};
    if (program.contains(u'/') || QFileInfo::exists(program))
        return program;
    return QStandardPaths::findExecutable(program);
}

} // namespace

ProcessStart Process::start(const QString& text, bool asProgramPath, bool show, bool wait,
                            const std::function<void()>& whileWaiting)
{
    Invocation inv;
    if (asProgramPath) {
        inv.program = text;
        inv.wait = wait;
    } else {
        inv = interpret(text, wait);
    }

    const QString path = locateProgram(inv.program);
    if (path.isEmpty())
        return {false, 2};

    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(path));
    for (const QString& a : inv.arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : storage)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!show) {
        // Hidden: no console input or output.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return {false, windowsErrorFromErrno(rc)};

    if (inv.wait && !whileWaiting)
        return {true, 0, reap(pid)};
    // Reaped by a thread of its own when it ends, so that it leaves no zombie behind, also when
    // nobody waits for it or the wait is given up.
    auto ended = std::make_shared<std::promise<int>>();
    std::future<int> endedFuture = ended->get_future();
    std::thread([pid, ended] { ended->set_value(reap(pid)); }).detach();
    if (inv.wait) {
        while (endedFuture.wait_for(std::chrono::milliseconds(kWaitSliceMs)) !=
               std::future_status::ready)
            whileWaiting();
        return {true, 0, endedFuture.get()};
    }
    return {true, 0};
}

#endif

} // namespace platform
