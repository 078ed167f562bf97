/*
 * Works out where export files are written and what they are called. ExportTargetFile builds the
 * path from ExportFileName, or the dataset's table or object name, placed in ExportFolder or the
 * program's export folder; it creates the folder and moves an existing file of that name aside.
 * XmlTargetFile runs that step first and then builds its own path. The helpers read names off a
 * dataset by its dynamic type and remove text without regard to letter case.
 */
#include "export/ExportTarget.h"

#include "export/FamilyFormat.h"
#include "platform/Error.h"
#include "platform/sql/MsQuery.h"
#include "platform/sql/MsTable.h"
#include "runtime/Environment.h"
#include "runtime/Globals.h"
#include "runtime/Services.h"
#include "runtime/Workstation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

bool hasFolder(const QString& path)
{
    return path.contains(u'/') || path.contains(u'\\');
}

// A name taken from a dataset or a statement, made safe to use as a file name.
QString safeFileName(QString name)
{
    // Characters not allowed in Windows file names become '_', so "a/b:c" gives "a_b_c"; an empty
    // name, "." or ".." becomes "export".
    static const QRegularExpression bad(QStringLiteral("[\\\\/:*?\"<>|]"));
    name.replace(bad, QStringLiteral("_"));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("export");
    return name;
}

QString removeAll(QString text, const QString& what)
{
    return text.remove(what, Qt::CaseInsensitive);
}

} // namespace

QString ProgramExportFolder()
{
    return ProgramDir + QStringLiteral("export") + PlatformSep();
}

QString DataSetObjectName(const platform::DataSet* ds)
{
    if (auto* o = dynamic_cast<const QObject*>(ds))
        return o->objectName();
    return {};
}

bool IsQueryDataSet(const platform::DataSet* ds)
{
    // A dataset that is also an MsTable counts as a table, not as a query.
    return dynamic_cast<const platform::MsQuery*>(ds) &&
           !dynamic_cast<const platform::MsTable*>(ds);
}

QString RemoveFirst(QString text, const QString& what)
{
    // Only the first match goes, letter case ignored: "DBO.dbo.x" without "dbo." gives "dbo.x".
    const int i = text.indexOf(what, 0, Qt::CaseInsensitive);
    if (i >= 0)
        text.remove(i, what.size());
    return text;
}

QString ExportTargetFile(const QString& extension)
{
    QString base = ExportFileName;
    // Without a configured name, the base is the table's name or the dataset's object name, with
    // "dbo." removed and made safe as a file name; a configured name is not made safe.
    if (base.isEmpty()) {
        if (auto* table = dynamic_cast<platform::MsTable*>(ExportDataSet))
            base = table->tableName();
        else
            base = DataSetObjectName(ExportDataSet);
        base = safeFileName(removeAll(base, QStringLiteral("dbo.")));
    }
    // Every "dbo." is removed, letter case ignored, from a configured name too.
    base = removeAll(base, QStringLiteral("dbo."));
    if (!ExportFolder.trimmed().isEmpty()) {
        // The folder as the user sees it on this system, also when the caller wrote it with '/'.
        ExportFolder = QDir::toNativeSeparators(ExportFolder);
        AddTrailingSep(ExportFolder);
        // The folder is put in front only when the base does not contain it already, so a base
        // "C:\out\a" with the folder "C:\out\" stays as it is.
        if (!base.contains(ExportFolder))
            base = ExportFolder + base;
    } else if (!hasFolder(base)) {
        base = ProgramExportFolder() + base;
    }
    const QString folder = QFileInfo(base).absolutePath();
    if (!QDir().mkpath(folder))
        throw platform::Error(QStringLiteral("A(z) %1 mappa nem hozható létre.").arg(folder));
    const QString dotExt = u'.' + extension;
    // The extension is added only when ".ext" is not in the base already, letter case ignored, so
    // "LISTA.CSV" stays as it is.
    const QString target = base.contains(dotExt, Qt::CaseInsensitive) ? base : base + dotExt;
    // An existing file is renamed to the base plus a yyyymmddhhnnss stamp plus the extension, so
    // the target path is free for the writer.
    if (QFileInfo::exists(target)) {
        // Within the same second the stamped name may be taken already: a number follows it.
        const QString stamped =
            base + FormatDateTimeText(QStringLiteral("yyyymmddhhnnss"), services().clock->now());
        QString aside = stamped + dotExt;
        // Within the same second, _2, _3 and so on are tried until a free name is found.
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = stamped + u'_' + QString::number(n) + dotExt;
        if (!QFile::rename(target, aside))
            throw platform::Error(
                QStringLiteral("A(z) %1 fájl nem nevezhető át: %2").arg(target, aside));
    }
    return target;
}

QString XmlTargetFile(const QString& tableName)
{
    // Run first for its effects: ExportFolder in native form with a trailing separator, the folder
    // made and an existing .xml file of that name moved aside.
    ExportTargetFile(QStringLiteral("xml"));
    const QString name = ExportFileName.isEmpty() ? safeFileName(tableName) + QStringLiteral(".xml")
                                                  : ExportFileName;
    // A name that holds a folder is written where it points.
    const QString path = hasFolder(name) ? name : ProgramExportFolder() + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}
