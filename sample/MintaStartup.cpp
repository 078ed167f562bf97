/*
 * Starts and stops the sample program. MintaIndul rebuilds the family's program objects, prepares
 * config.ini and the database, chooses the SQL backend and connects. MintaBelepett turns the login
 * result into rights and the audit user name, and MintaLeall tears everything down. The connection
 * and the window caption live in file-level state, which MintaCaption and MintaAktKapcsolat read
 * and MintaLeall clears.
 */
#include "sample/MintaStartup.h"

#include "app/ProgramObjects.h"
#include "grids/uGridMenu.h"
#include "platform/Error.h"
#include "platform/sql/OdbcBackend.h"
#include "platform/sql/SqliteBackend.h"
#include "platform/sql/ThreadedBackend.h"
#include "runtime/Environment.h"
#include "runtime/Globals.h"
#include "runtime/Log.h"
#include "runtime/Messages.h"
#include "runtime/RunCommand.h"
#include "runtime/Services.h"
#include "runtime/uGlobalDB.h"
#include "runtime/uGlobalRutins.h"
#include "sample/MintaDatabase.h"
#include "users/uLogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>

const QString MintaProgramNev = QStringLiteral("MINTA");

namespace {
// Set by MintaIndul and reset by MintaLeall.
MintaKapcsolat kapcsolat;
QString felirat;

// The log line; a log that cannot be written never stops the program.
void naplo(int kind, const QString& message)
{
    // Only platform::Error is swallowed; any other exception still propagates.
    try {
        WriteLog(kind, message, true, false);
    } catch (const platform::Error&) {
    }
}
} // namespace

bool MintaIndul(const QString& executablePath, const MintaParancssor& parancssor)
{
    // The objects every program of the family has; the sample has no setup wizard.
    DestroyProgramObjects();
    ResetProgramState();
    CreateProgramObjects(executablePath);
    const QString exe =
        executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : executablePath;
    const QString verzio = GetVersionString(exe);
    felirat = QStringLiteral("Merkant minta - ") + verzio;
    naplo(0, QStringLiteral("Indítás: ") + felirat);
    try {
        kapcsolat = MintaKonfiguracio(parancssor);
        if (kapcsolat.beagyazott) {
            // The now() of the program's clock service becomes the recording time of the generated
            // customers.
            if (MintaDatabase::Biztosit(kapcsolat.fajl, services().clock->now()))
                naplo(1,
                      QStringLiteral("Új adatbázis: ") + QDir::toNativeSeparators(kapcsolat.fajl));
            auto beagyazott = std::make_shared<platform::SqliteBackend>(kapcsolat.fajl);
            beagyazott->setDurable(true);
            // SQLite is used directly, with durable writes, without the worker-thread wrapper used
            // for the server.
            platform::SqlBackend::setDefaultBackend(beagyazott);
        } else {
            // Statements run in worker threads, so that the windows stay painted meanwhile.
            platform::SqlBackend::setDefaultBackend(std::make_shared<platform::ThreadedBackend>(
                std::make_shared<platform::OdbcBackend>(), &KeepStepAlive));
        }
    } catch (const platform::Error& e) {
        // Configuration and database-file errors are shown to the user and logged, and start-up
        // stops.
        EMsgShow(e.message());
        naplo(2, e.message());
        return false;
    }
    if (!fGlobalRutins->ConnectDB(*fGlobalDB->mscMerkant, kapcsolat.server, kapcsolat.database,
                                  kapcsolat.authentication, kapcsolat.username, kapcsolat.password,
                                  true)) {
        // The failure is only logged here.
        naplo(2, QStringLiteral("Sikertelen kapcsolódás: ") + kapcsolat.server);
        return false;
    }
    fLogin->ProgramShortName = MintaProgramNev;
    fLogin->lVer->setText(verzio);
    return true;
}

bool MintaBelepett()
{
    // An empty ID logs that no login happened; "X" gets its own log line.
    if (BelepesAzon.isEmpty() || BelepesAzon == QLatin1String("X")) {
        naplo(1, BelepesAzon.isEmpty() ? QStringLiteral("Nem történt belépés.")
                                       : QStringLiteral("Többszörös hibás jelszó."));
        return false;
    }
    const TLoginLogic& l = fLogin->logic();
    // A login without a check (Shift) is nobody's: only the rules for everyone apply.
    const bool ellenorzott = BelepesAzon != QLatin1String("000000000");
    // An unchecked login gets 0 for both rights values.
    FelhJog = ellenorzott ? l.JogId.toInt() : 0;
    CsopJog = ellenorzott ? l.CsopId.toInt() : 0;
    // Falls back to the Windows user name when the login is unchecked or the login has no user
    // name.
    AuditUserName = ellenorzott && !l.FelhNev.isEmpty() ? l.FelhNev : WindowsUserName;
    DefaultCustomerCategory = QStringLiteral("Kisker");
    naplo(1, QStringLiteral("Belépett: ") + AuditUserName + QStringLiteral(" (") + BelepesAzon +
                 QStringLiteral(")"));
    return true;
}

QString MintaCaption()
{
    return felirat;
}

const MintaKapcsolat& MintaAktKapcsolat()
{
    return kapcsolat;
}

void MintaLeall()
{
    // Logs only while the program objects still exist.
    if (fGlobalRutins)
        naplo(2, QStringLiteral("Kilépés"));
    delete fGridMenu; // made on the first popup, on the connection that ends now
    DestroyProgramObjects();
    ResetProgramState();
    // The default backend is released only after the program objects are gone.
    platform::SqlBackend::setDefaultBackend(nullptr);
    // Clearing the state makes MintaCaption empty and MintaAktKapcsolat a default connection until
    // the next MintaIndul.
    kapcsolat = {};
    felirat.clear();
}
