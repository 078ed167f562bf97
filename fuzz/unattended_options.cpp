// Unattended-mode options: any argument list either asks for help, is refused with a message,
// or gives options that pass their checks and parse back the same from their canonical
// command line. The SA password is only ever taken from a file or an environment variable.
#include "FuzzSupport.h"

#include "installer/UnattendedOptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const char kPassword[] = "Jelsz0!hosszu";

// A folder with a password file, a file without a first line and an empty one; the fuzzer's
// relative names resolve there.
void prepareFolder()
{
    static QTemporaryDir dir;
    static bool done = false;
    if (done)
        return;
    done = true;
    QDir::setCurrent(dir.path());
    auto put = [](const char* name, const QByteArray& bytes) {
        QFile f(QString::fromLatin1(name));
        FUZZ_CHECK(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    };
    put("pw.txt", QByteArray(kPassword) + "\r\nmasodik sor\n");
    put("ures.txt", "\nJelszo\n");
    put("setup.exe", "MZ");
}

QStringList canonical(const UnattendedOptions& o)
{
    QStringList a = {QStringLiteral("setup"), UnattendedOptions::modeSwitch()};
    static const char* const versions[] = {"2005", "2014", "2019"};
    if (o.serverType >= 0)
        a << QStringLiteral("--server-type=") + QLatin1String(versions[o.serverType]);
    if (!o.instance.isEmpty())
        a << QStringLiteral("--instance=") + o.instance;
    if (!o.database.isEmpty())
        a << QStringLiteral("--database=") + o.database;
    if (!o.dbFolder.isEmpty())
        a << QStringLiteral("--db-folder=") + o.dbFolder;
    if (!o.backup.isEmpty())
        a << QStringLiteral("--backup=") + o.backup;
    if (!o.setupProgram.isEmpty())
        a << QStringLiteral("--setup=") + o.setupProgram;
    if (o.hasSaPassword)
        a << QStringLiteral("--sa-password-env=MERKANT_SA");
    if (o.weakPasswordOk)
        a << QStringLiteral("--weak-password-ok");
    if (o.closeSessions)
        a << QStringLiteral("--close-sessions");
    return a;
}

bool same(const UnattendedOptions& a, const UnattendedOptions& b)
{
    return a.help == b.help && a.error == b.error && a.serverType == b.serverType &&
           a.instance == b.instance && a.database == b.database && a.dbFolder == b.dbFolder &&
           a.backup == b.backup && a.setupProgram == b.setupProgram &&
           a.hasSaPassword == b.hasSaPassword && a.saPassword == b.saPassword &&
           a.weakPasswordOk == b.weakPasswordOk && a.closeSessions == b.closeSessions;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prepareFolder();
    // One argument a line; names stay inside the prepared folder.
    const QByteArray input = fuzz::bytes(data, size);
    if (input.contains('/') || input.contains('\0'))
        return 0;
    QStringList args = {QStringLiteral("setup")};
    for (const QByteArray& line : input.split('\n'))
        args << QString::fromUtf8(line);

    const UnattendedOptions o = UnattendedOptions::parse(args);
    FUZZ_CHECK(same(o, UnattendedOptions::parse(args))); // nothing but the arguments decides
    if (o.help || !o.error.isEmpty()) {
        FUZZ_CHECK(!(o.help && !o.error.isEmpty()));
        return 0;
    }
    FUZZ_CHECK(UnattendedOptions::requested(args));
    FUZZ_CHECK(o.serverType >= -1 && o.serverType <= 2);
    FUZZ_CHECK(o.instance.size() <= 16);
    FUZZ_CHECK(o.database.size() <= 128);
    // A password file gives its first line; an environment variable its whole value.
    FUZZ_CHECK(o.hasSaPassword != o.saPassword.isEmpty());
    if (o.hasSaPassword && o.saPassword.contains(u'\0'))
        return 0;
    if (o.hasSaPassword)
        qputenv("MERKANT_SA", o.saPassword.toLocal8Bit());
    const UnattendedOptions again = UnattendedOptions::parse(canonical(o));
    FUZZ_CHECK(same(again, o));
    return 0;
}
