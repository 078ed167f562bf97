/*
 * Turns the command line into settings and prepares the connection. Parse checks the switches, and
 * MintaKonfiguracio writes the defaults and any "--server" or "--database" into config.ini's
 * "DATABASE" section. It then reads the section back through the globals Param0 to Param4 and
 * builds a MintaKapcsolat from them. Each ConfigRead overwrites those globals, which is why the
 * section is read again after every write.
 */
#include "sample/MintaBeallitas.h"

#include "runtime/Config.h"
#include "runtime/Globals.h"

#include <QDir>
#include <QFileInfo>

const QString BeagyazottSzerver = QStringLiteral("SQLITE");

namespace {
const QString kSzakasz = QStringLiteral("DATABASE");
const QString kAlapAdatbazis = QStringLiteral("merkant");

QString alapFajl()
{
    // Relative path, resolved against ProgramDir in MintaKonfiguracio.
    return QStringLiteral("db") + QDir::separator() + QStringLiteral("merkant-minta.sqlite");
}

bool beagyazott(const QString& server)
{
    // Trimmed and case-insensitive, so " sqlite " also selects the embedded database.
    return server.trimmed().compare(BeagyazottSzerver, Qt::CaseInsensitive) == 0;
}
} // namespace

MintaParancssor MintaParancssor::Parse(const QStringList& arguments)
{
    MintaParancssor p;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            p.help = true;
        } else if (a == QLatin1String("--server") || a == QLatin1String("--database")) {
            const QString value = arguments.value(i + 1);
            // A missing value, or one starting with "--", refuses the whole command line.
            // "--server --database x" fails on "--server". A value starting with a single "-" is
            // accepted.
            if (value.trimmed().isEmpty() || value.startsWith(QLatin1String("--"))) {
                p.error = QStringLiteral("A(z) %1 kapcsoló után meg kell adni egy nevet.").arg(a);
                return p;
            }
            (a == QLatin1String("--server") ? p.server : p.database) = value.trimmed();
            ++i;
        } else if (a == QLatin1String("-platform") || a.startsWith(QLatin1String("-platform="))) {
            // The separate-value form also skips the next argument. The "-platform=..." form is a
            // single argument.
            if (a == QLatin1String("-platform"))
                ++i; // Qt's own option and its value
        } else {
            // Any other argument, positional ones included, refuses the command line.
            p.error = QStringLiteral("Ismeretlen kapcsoló: %1").arg(a);
            return p;
        }
    }
    return p;
}

QString MintaParancssor::Usage()
{
    return QStringLiteral(
        "merkant-minta [--server GÉP\\PÉLDÁNY] [--database NÉV]\n"
        "  Ügyfél- és cikknyilvántartás, a Merkant keretrendszer mintaprogramja.\n"
        "  Kapcsolók nélkül a program mappájában lévő beágyazott adatbázissal dolgozik (az első\n"
        "  indítás létrehozza, a config.ini \"DATABASE\" szakasza mutat rá).\n"
        "  --server   SQL Server (ODBC) használata; a config.ini-be kerül, a következő indítás is\n"
        "             ezt használja. A SQLITE név a beágyazott adatbázisra vált vissza.\n"
        "  --database az adatbázis neve a szerveren (alapesetben merkant).\n");
}

MintaKapcsolat MintaKonfiguracio(const MintaParancssor& parancssor)
{
    ConfigRead(kSzakasz);
    // An empty server name means the section has not been set up yet.
    if (Param0.trimmed().isEmpty())
        ConfigWrite(kSzakasz, BeagyazottSzerver, alapFajl(), QStringLiteral("AUSERVER"));
    ConfigRead(kSzakasz);
    if (!parancssor.server.isEmpty()) {
        QString database = parancssor.database;
        // A database file is no server's database, and the other way round.
        if (database.isEmpty() && beagyazott(Param0) != beagyazott(parancssor.server))
            database = beagyazott(parancssor.server) ? alapFajl() : kAlapAdatbazis;
        ConfigWrite(kSzakasz, parancssor.server, database);
    } else if (!parancssor.database.isEmpty()) {
        // Only the database is passed; the server argument is empty.
        ConfigWrite(kSzakasz, {}, parancssor.database);
    }
    // Read again so that the values returned below are what config.ini now holds.
    ConfigRead(kSzakasz);

    MintaKapcsolat k;
    k.server = Param0.trimmed();
    k.database = Param1.trimmed();
    k.authentication = Param2;
    k.username = Param3;
    k.password = Param4;
    k.beagyazott = beagyazott(k.server);
    if (k.beagyazott) {
        const QString file =
            QDir::fromNativeSeparators(k.database.isEmpty() ? alapFajl() : k.database);
        // A relative file is appended to ProgramDir, and cleanPath tidies the result.
        k.fajl = QDir::cleanPath(QFileInfo(file).isAbsolute() ? file : ProgramDir + file);
    } else if (k.database.isEmpty()) {
        // A server with no database name falls back to "merkant".
        k.database = kAlapAdatbazis;
    }
    return k;
}
