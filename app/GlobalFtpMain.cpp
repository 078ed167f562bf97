// The separate transfer program: started with the path of a saved operation list
// ("cdsGlobalFtp.cds"), it runs that list in its transfer window and ends when the window closes.
#include "app/ProgramName.h"
#include "app/ProgramObjects.h"
#include "runtime/Globals.h"
#include "transfer/TransferArt.h"
#include "transfer/TransferTables.h"
#include "transfer/uGlobalFTP.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    NameTheProgram();
    const QString listFile = QCoreApplication::arguments().value(1);
    if (!NamesListFile(listFile) || !QFileInfo(listFile).isFile()) {
        std::fputs("GlobalFtp: give the path of an existing operation list file named "
                   "cdsGlobalFtp.cds as the only argument.\n",
                   stderr);
        return 2;
    }

    CreateProgramObjects();
    // The status rows' pictures of this program, drawn by itself when the folder lacks them.
    TransferArt::writeStatusImages(ProgramDir + QStringLiteral("images"));
    QApplication::setQuitOnLastWindowClosed(true);
    int rc = 0;
    if (fGlobalFTP) {
        fGlobalFTP->show();
        // Runs the list named by the argument, once; a list that cannot be read runs nothing.
        if (!fGlobalFTP->FormActivate()) {
            std::fputs("GlobalFtp: the operation list cannot be read; nothing was run.\n", stderr);
            rc = 2;
        } else {
            const bool errors = fGlobalFTP && !fGlobalFTP->logic.mHiba.isEmpty();
            if (fGlobalFTP && fGlobalFTP->isVisible())
                QApplication::exec(); // the operator reads the errors, then closes the window
            rc = errors ? 1 : 0;
        }
    }
    DestroyProgramObjects();
    ResetProgramState();
    return rc;
}
