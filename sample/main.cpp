// The sample program of the family: a customer and article register on the framework. It starts
// the family's objects, makes its embedded database on the first start (or uses the SQL Server
// named in config.ini), shows the login dialog and then its main window until it closes.
#include "app/ProgramName.h"
#include "runtime/RealDialogs.h"
#include "sample/MintaStartup.h"
#include "sample/uMinta.h"
#include "users/uLogin.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    NameTheProgram();
    LoadQtTranslations();
    const MintaParancssor parancssor = MintaParancssor::Parse(QCoreApplication::arguments().mid(1));
    if (parancssor.help || !parancssor.error.isEmpty()) {
        const QString text = parancssor.help ? MintaParancssor::Usage()
                                             : parancssor.error + u'\n' + MintaParancssor::Usage();
        std::fputs(text.toLocal8Bit().constData(), parancssor.help ? stdout : stderr);
        return parancssor.help ? 0 : 2;
    }

    int rc = 1;
    if (MintaIndul({}, parancssor)) {
        fLogin->exec();
        rc = 0;
        if (MintaBelepett()) {
            TfMinta window;
            window.resize(1000, 640);
            window.show();
            window.FormShow();
            rc = QApplication::exec();
        }
    }
    MintaLeall();
    return rc;
}
