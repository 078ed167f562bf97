/*
 * Drives the install wizard without a window. run() first checks the parsed options, then swaps in
 * console dialogs and empty keys for the length of the run and writes each new status line to the
 * output. steps() then sets the wizard's fields from the options and presses its buttons in the
 * wizard's order. The wizard's questions about a weak password and open sessions are answered from
 * the options, and its messages go to the error output. A setup program that does not start
 * surfaces as a private exception thrown from the wrapped runner and caught around page 1's
 * button. Every path ends in one exit code, which resultLine() prints and run() returns.
 */
#include "installer/UnattendedSetup.h"

#include "platform/Error.h"
#include "platform/os/RealSeams.h"
#include "runtime/RunCommand.h"
#include "runtime/Services.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

// The wizard's dialogs on a console: every text goes to the error output, every question counts
// as unanswered (the window closed).
class ConsoleDialogs : public platform::Dialogs {
public:
    explicit ConsoleDialogs(QTextStream& err) : err_(err) {}
    int message(const QString& text, platform::MsgKind, const QString&) override
    {
        print(text);
        return 0;
    }
    void messageBox(const QString& text, platform::BoxKind) override { print(text); }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString browseFolder(const QString&, const QString&, bool) override { return {}; }
    void showStatement(const QString&) override {}

private:
    // The replacements run in this order so that a two-character break becomes one newline, not
    // two. For example, "a\r\nb" becomes "a\nb" rather than "a\n\nb"; only a lone "\r" is then
    // left for the last replacement.
    void print(QString text)
    {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        err_ << text << '\n';
        // Flushed at once, so a message is written before the wizard goes on to produce anything
        // else.
        err_.flush();
    }
    QTextStream& err_;
};

// Puts the console's dialogs and keys in force for one run and restores the previous ones after.
class ConsoleServices {
public:
    // saved_ takes the services in force before the copy is changed. dialogs_ and keys_ are
    // declared first, so they are already built when their addresses go into the copy.
    explicit ConsoleServices(QTextStream& err) : dialogs_(err), saved_(services())
    {
        Services s = saved_;
        s.dialogs = &dialogs_;
        s.keys = &keys_;
        setServices(s);
    }
    // Restores the saved services when run()'s block ends, after any error caught inside it has
    // been printed.
    ~ConsoleServices() { setServices(saved_); }

private:
    ConsoleDialogs dialogs_;
    platform::NoKeys keys_;
    Services saved_;
};

// Ends the steps when the setup program did not start: the wizard would go on as after a setup.
struct SetupNotStartedError {};

} // namespace

UnattendedSetup::UnattendedSetup(platform::MsConnection& master, platform::MsConnection& merkant,
                                 QTextStream& out, QTextStream& err,
                                 InstallWizard::CommandRunner runner)
    : master_(master), merkant_(merkant), out_(out), err_(err)
{
    // A setup that does not start is one line on the error output and the end of the run, where
    // the wizard shows the error number in a box and goes on.
    InstallWizard::CommandRunner start =
        runner ? std::move(runner) : InstallWizard::CommandRunner(&RunCommandOutcome);
    // The wrapper always passes false as the third argument, whatever the wizard asks. An outcome
    // that did not start becomes SetupNotStartedError, which stops the wizard instead of letting
    // it continue as though a setup had run.
    runner_ = [start](const QString& command, bool wait, bool, bool asProgramPath) {
        const CommandOutcome outcome = start(command, wait, false, asProgramPath);
        if (!outcome.started)
            throw SetupNotStartedError{};
        return outcome;
    };
}

QString UnattendedSetup::resultLine(int exitCode)
{
    // A code with no entry gives an empty explanation; for example, 9 yields "Kilépési kód: 9 ()".
    static const QHash<int, QString> texts = {
        {Done, QStringLiteral("kész")},
        {Unexpected, QStringLiteral("váratlan hiba")},
        {BadOptions, QStringLiteral("hibás paraméterek, semmi nem változott")},
        {ServerUnreachable, QStringLiteral("a szerver a telepítés után sem érhető el")},
        {CreationFailed, QStringLiteral("az adatbázis létrehozása sikertelen")},
        {RestoreFailed, QStringLiteral("a visszaállítás sikertelen")},
        {ConfigNotWritten, QStringLiteral("a config.ini nem írható")},
        {SetupNotStarted, QStringLiteral("az MSSQL telepítő programja nem indult el")},
    };
    return QStringLiteral("Kilépési kód: ") + QString::number(exitCode) + QStringLiteral(" (") +
           texts.value(exitCode) + u')';
}

int UnattendedSetup::run(const UnattendedOptions& options, const QString& executablePath)
{
    int rc;
    // Bad options are reported before any wizard or console services exist, so nothing is touched.
    // The result line below is printed on every path.
    if (!options.error.isEmpty()) {
        err_ << options.error << '\n';
        rc = BadOptions;
    } else {
        ConsoleServices console(err_);
        InstallWizard wizard(master_, merkant_, runner_);
        int printed = 0;
        QObject::connect(&wizard, &InstallWizard::statusChanged, [&] {
            const QStringList lines = wizard.statusLines();
            // A list shorter than the count means the wizard cleared it, so printing starts again
            // from the first line.
            if (lines.size() < printed)
                printed = 0; // cleared
            for (; printed < lines.size(); ++printed)
                out_ << lines[printed] << '\n';
            out_.flush();
        });
        try {
            rc = steps(wizard, options, executablePath);
        } catch (const std::exception& e) {
            // Errors of the platform's type supply their own message; any other std::exception
            // gives what().
            const auto* pe = dynamic_cast<const platform::Error*>(&e);
            err_ << (pe ? pe->message() : QString::fromUtf8(e.what())) << '\n';
            rc = Unexpected;
        }
    }
    out_ << resultLine(rc) << '\n';
    out_.flush();
    err_.flush();
    return rc;
}

int UnattendedSetup::steps(InstallWizard& wizard, const UnattendedOptions& options,
                           const QString& executablePath)
{
    // Page 1's button returns normally whether or not the setup went ahead. This flag is what
    // turns a refused weak password into BadOptions afterwards.
    bool passwordRefused = false;
    wizard.setWeakPasswordQuestion([&](const QString& missing) {
        err_ << QString(missing).replace(u'\r', u'\n') << '\n';
        if (options.weakPasswordOk)
            return true;
        err_ << QStringLiteral("A telepítés nem indult el; javítsa a jelszót, vagy adja meg a "
                               "--weak-password-ok kapcsolót.")
             << '\n';
        passwordRefused = true;
        return false;
    });
    wizard.setCloseSessionsQuestion([&](const QString& question) {
        err_ << QString(question).replace(u'\r', u'\n') << '\n';
        // The answer is echoed after the question, so the log shows both what was asked and what
        // was decided.
        err_ << (options.closeSessions
                     ? QStringLiteral("Igen (--close-sessions).")
                     : QStringLiteral("Nem; a --close-sessions kapcsolóval lezárja őket."))
             << '\n';
        return options.closeSessions;
    });

    // Opening of the wizard, then the options over its defaults.
    wizard.FormShow(executablePath);
    WizardFields& f = wizard.fields();
    // Only the options that were given override the defaults FormShow filled in. The server type
    // also runs the wizard's change handler, just as a change in the combo box would.
    if (options.serverType >= 0) {
        f.CblDataBaseTyp = options.serverType;
        wizard.CblDataBaseTypChange();
    }
    if (!options.setupProgram.isEmpty())
        f.edtSQLEXPREXE = options.setupProgram;
    if (!options.instance.isEmpty())
        f.edtINSTANCENAME = options.instance;
    if (!options.database.isEmpty())
        f.edtDataBase = options.database;
    if (!options.dbFolder.isEmpty())
        f.edtMdf = QDir::toNativeSeparators(options.dbFolder); // joined with the system's separator
    if (!options.backup.isEmpty())
        f.edtBak = options.backup;
    if (options.hasSaPassword)
        f.edtSAPWD = options.saPassword;

    // Page 0's button. If the instance already answers afterwards, page 1 and the setup program
    // are skipped.
    wizard.btnTovabbUdvClick();
    if (!wizard.MasterOnline()) {
        // Without the setup program nothing can be installed: say so before anything starts.
        if (!QFileInfo(f.edtSQLEXPREXE).isFile()) {
            err_ << UnattendedOptions::missingSetupText(f.edtSQLEXPREXE) << '\n';
            return BadOptions;
        }
        try {
            wizard.btnTovabbMssqlClick();
        } catch (const SetupNotStartedError&) {
            err_ << QStringLiteral("Az MSSQL telepítő programja nem indítható: ") << f.edtSQLEXPREXE
                 << '\n';
            return SetupNotStarted;
        }
        if (passwordRefused)
            return BadOptions;
        if (!wizard.MasterOnline())
            return ServerUnreachable;
    }
    // Page 2's button. The checks below run in this order, so a database that does not answer
    // reports CreationFailed even when the restore and config file also failed.
    wizard.btnTovabbDbClick();
    if (!wizard.DbOnline())
        return CreationFailed;
    if (!wizard.restored())
        return RestoreFailed;
    if (!wizard.configWritten())
        return ConfigNotWritten;
    return Done;
}
