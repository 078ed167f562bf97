#include "installer/UnattendedMain.h"

#include "installer/UnattendedOptions.h"
#include "installer/UnattendedSetup.h"
#include "platform/os/RealSeams.h"
#include "runtime/Services.h"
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

    platform::RealWaiter waiter;
    platform::RealClock clock;
    platform::NoKeys keys;
    platform::NoDialogs dialogs;
    platform::RealTimerFactory timers;
    platform::ProcessClipboard clipboard;
    setServices({&waiter, &keys, &dialogs, &clock, &timers, &clipboard});
    int rc;
    {
        FillProgramState();
        TfGlobalDB db;
        UnattendedSetup setup(*db.mscMaster, *db.mscMerkant, out, err);
        rc = setup.run(options, QCoreApplication::applicationFilePath());
    }
    setServices({});
    return rc;
}
