#include "runtime/Config.h"

#include "platform/Error.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/IniFile.h"
#include "runtime/Globals.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString ConfigName = QStringLiteral("config.ini");

// Lower-cases ASCII letters only, as the family does with its paths.
QString asciiLower(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= 'A' && c <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

} // namespace

QString ConfigFilePath()
{
    const QString lowered = asciiLower(ProgramDir + ConfigName);
#ifdef Q_OS_WIN
    return lowered;
#else
    // Case-sensitive file names: the family's lower-cased path wins when a file is there; then a
    // file of the program folder named config.ini in any letter case (copied from Windows); else
    // the folder as it is written, so that a folder with capitals still works.
    if (QFileInfo(lowered).isFile())
        return lowered;
    const QDir dir(ProgramDir.isEmpty() ? QStringLiteral(".") : ProgramDir);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : entries)
        if (name.compare(ConfigName, Qt::CaseInsensitive) == 0)
            return ProgramDir + name;
    return ProgramDir + ConfigName;
#endif
}

void ConfigEnsureFile(const QString& path)
{
    const QString p = path.isEmpty() ? ConfigFilePath() : path;
    if (QFileInfo::exists(p))
        return;
    platform::AtomicFile file(p);
    if (!file.open() || !file.write("\r\n") || !file.commit())
        throw platform::Error(QStringLiteral("A(z) \"%1\" fájl nem hozható létre: %2")
                                  .arg(QDir::toNativeSeparators(p), file.errorString()));
}

void ConfigWrite(const QString& section, const QString& p0, const QString& p1, const QString& p2,
                 const QString& p3, const QString& p4, const QString& p5, const QString& p6,
                 const QString& p7, const QString& p8, const QString& p9)
{
    ConfigEnsureFile();
    const QString* values[10] = {&p0, &p1, &p2, &p3, &p4, &p5, &p6, &p7, &p8, &p9};
    platform::IniFile ini(ConfigFilePath());
    bool changed = false;
    for (int i = 0; i < 10; ++i) {
        if (values[i]->isEmpty())
            continue;
        ini.writeString(section, QStringLiteral("PARAM%1").arg(i), *values[i]);
        changed = true;
    }
    if (changed)
        ini.save();
}

void ConfigRead(const QString& section)
{
    const QString path = ConfigFilePath();
    if (!QFileInfo(path).isFile())
        return;
    platform::IniFile ini(path);
    for (int i = 0; i < 10; ++i)
        ParamRef(i) = ini.readString(section, QStringLiteral("PARAM%1").arg(i), QString());
}
