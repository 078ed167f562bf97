#pragma once

#include "installer/InstallWizard.h"
#include "installer/UnattendedOptions.h"

#include <QTextStream>

namespace platform {
class MsConnection;
}

// The wizard's steps in their order without a window, for rolling the family out to many shops:
// page 0's "Tovább", then page 1's when the instance does not answer, then page 2's. The status
// lines go to the output as the wizard adds them; the wizard's messages go to the error output;
// its questions are answered by the options. The result is one of the exit codes below.
class UnattendedSetup {
public:
    enum ExitCode {
        Done = 0,
        Unexpected = 1,        // an error escaped the steps
        BadOptions = 2,        // nothing was changed
        ServerUnreachable = 3, // the instance does not answer after the setup
        CreationFailed = 4,    // the database does not answer (creation failed)
        RestoreFailed = 5,
        ConfigNotWritten = 6, // restored, but "config.ini" could not be written
        SetupNotStarted = 7,  // the setup program is there but could not be started
    };

    // master, merkant: the wizard's two connections. runner: the setup program's runner (empty:
    // RunCommandOutcome).
    UnattendedSetup(platform::MsConnection& master, platform::MsConnection& merkant,
                    QTextStream& out, QTextStream& err, InstallWizard::CommandRunner runner = {});

    // Runs the steps with checked options (options.error empty). executablePath: the program,
    // whose folder holds "config.ini", "install", "bak" and "db".
    int run(const UnattendedOptions& options, const QString& executablePath);

    // The line that closes a run: the exit code and what it means.
    static QString resultLine(int exitCode);

private:
    int steps(InstallWizard& wizard, const UnattendedOptions& options,
              const QString& executablePath);

    platform::MsConnection& master_;
    platform::MsConnection& merkant_;
    QTextStream& out_;
    QTextStream& err_;
    InstallWizard::CommandRunner runner_;
};
