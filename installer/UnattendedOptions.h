#pragma once

#include <QString>
#include <QStringList>

// The command line of the setup program's unattended mode: which switch selects it, the options,
// their help text, and their checks. The SA password is read from a file or an environment
// variable, never taken from the command line itself, where other users of the computer could
// read it.
class UnattendedOptions {
public:
    // The switch that selects the unattended mode.
    static QString modeSwitch() { return QStringLiteral("--unattended"); }
    // Whether a program's arguments (the first is the program) ask for the unattended mode or for
    // the command line's help.
    static bool requested(const QStringList& arguments);

    // Parses and checks a command line (the first argument is the program). Nothing on disk is
    // touched beyond reading the named files.
    static UnattendedOptions parse(const QStringList& arguments);

    // The sentence for a setup program that is not where it is looked for.
    static QString missingSetupText(const QString& path);

    // The help text in the platform's usual form.
    static QString helpText();

    bool help = false;   // --help: print helpText() and end
    QString error;       // not empty: the options are wrong, this says why
    int serverType = -1; // 0, 1, 2; -1: the wizard's own choice
    QString instance;    // empty: the wizard's default
    QString database;
    QString dbFolder;
    QString backup;
    QString setupProgram;
    bool hasSaPassword = false;
    QString saPassword;
    bool weakPasswordOk = false;
    bool closeSessions = false;
};
