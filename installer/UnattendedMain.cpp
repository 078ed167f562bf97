/*
 * Entry point of the windowless mode. It parses the options, and when help is asked it prints the
 * help text and returns Done. Otherwise it fills the program state and runs UnattendedSetup over
 * the master and application connections of a TfGlobalDB, returning run's exit code.
 */
#include "installer/UnattendedMain.h"

#include "installer/UnattendedOptions.h"
#include "installer/UnattendedSetup.h"
#include "runtime/Workstation.h"
#include "runtime/uGlobalDB.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int UnattendedMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const UnattendedOptions options = UnattendedOptions::parse(QCoreApplication::arguments());
    if (options.help) {
        out << UnattendedOptions::helpText();
        return UnattendedSetup::Done;
    }

    // A process without windows: no key is held and no dialog opens (runtime/Services.h).
    FillProgramState();
    // setup is handed the two connections by dereference, so db is declared first and is destroyed
    // after setup.
    TfGlobalDB db;
    UnattendedSetup setup(*db.mscMaster, *db.mscMerkant, out, err);
    return setup.run(options, QCoreApplication::applicationFilePath());
}
