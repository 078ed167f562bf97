#pragma once

#include <QString>
#include <QStringList>

// How the vendor's SQL Server setup program ended, in the operator's words: whether its exit code
// counts as done, what the vendor documents for it, where the setup's own summary log lies for
// each server version, and the status line and message the wizard shows for a failed run.
class SetupOutcome {
public:
    enum class Action { Install, Remove };

    // Exit code of a setup that needs a restart to finish.
    static constexpr int kRestartNeeded = 3010;

    // 0 and 3010 count as done.
    static bool succeeded(int exitCode);
    static bool restartDue(int exitCode) { return exitCode == kRestartNeeded; }

    // The vendor's documented meaning of an exit code, in Hungarian; empty when the vendor
    // documents none for that server type (0: SQL Server 2005, 1, 2: 2014, 2019).
    static QString meaning(int serverType, int exitCode);

    // The exit code as the setup's log writes it; large codes (HRESULTs) also in hexadecimal.
    static QString codeText(int exitCode);

    // Where the setup's summary log may lie, under each program files folder the environment
    // names ("%ProgramFiles%" when it names none), most likely first.
    static QStringList summaryLogCandidates(int serverType);
    // The first candidate that exists; the first candidate when none does.
    static QString summaryLogPath(int serverType);
    // The last count non-empty lines of a log file (its byte order mark decides the encoding);
    // empty when it cannot be read.
    static QStringList lastLines(const QString& path, int count = 10);

    // Status line of a setup that did not succeed.
    static QString statusLine(Action action, int exitCode);
    // Status line of a setup that finished but needs a restart.
    static QString restartLine();
    // The message of a setup that did not succeed: the code, its meaning, the summary log's place
    // and, when it can be read, its last lines.
    static QString message(Action action, int serverType, int exitCode);
};
