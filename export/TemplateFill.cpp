/*
 * Fills an import type's workbook template from a query. fillImportTypeWorkbook reads the
 * IMPTIPFEJ row, copies the template to a target name that may carry a time stamp, and may copy
 * the exported dataset into a staging table. It then runs the row's statement on msqTemp and
 * passes the result to fillSheet, which writes it into one sheet before the workbook is saved.
 * Errors from staging, the query or the workbook are caught, so the staging table is always
 * dropped and msqTemp closed before an ExportRefusal is raised. Cell-level errors are only
 * collected and written to a text file.
 */
#include "export/TemplateFill.h"

#include "dbutil/MerkantRutinsCore.h"
#include "export/ExportTarget.h"
#include "export/FamilyFormat.h"
#include "export/ImportType.h"
#include "platform/Error.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Seams.h"
#include "platform/sql/MsQuery.h"
#include "platform/text/Cp1250.h"
#include "platform/workbook/OoxmlWorkbook.h"
#include "runtime/Environment.h"
#include "runtime/GlobalRutinsCore.h"
#include "runtime/Globals.h"
#include "runtime/Services.h"
#include "runtime/Workstation.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

using platform::DataSet;
using platform::MsQuery;

namespace {

QString stampNow(const QString& format)
{
    // Formats the current time from services().clock with the given pattern.
    return FormatDateTimeText(format, services().clock->now());
}

// Copies a file over another, whole or not at all.
void copyOver(const QString& source, const QString& target)
{
    const QFileInfo info(target);
    // Creates the target's folder and any missing parents first, so a new path can be used.
    if (!QDir().mkpath(info.absolutePath()))
        throw platform::Error(
            QStringLiteral("A(z) %1 mappa nem hozható létre.").arg(info.absolutePath()));
    // A non-empty result from copyFileAtomically is taken as failure; its text is not passed on.
    if (!platform::copyFileAtomically(source, target).isEmpty())
        throw platform::Error(
            QStringLiteral("A(z) %1 fájl nem másolható ide: %2").arg(source, target));
}

// The sheet named by the import type (letter case ignored), else the first.
int namedSheet(const platform::OoxmlWorkbook& book, const QString& name)
{
    // Both sides are upper-cased, so the match ignores letter case: "adat" finds a sheet named
    // "Adat".
    const QString wanted = name.toUpper() + u'$';
    const QStringList names = book.sheetNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].toUpper() + u'$' == wanted)
            return i;
    // Reached only when no name matched. An empty workbook is an error; otherwise the first sheet
    // is used.
    if (names.isEmpty())
        throw platform::Error(QStringLiteral("A munkafüzetben nincs munkalap."));
    return 0;
}

// Query row n to sheet row n: existing rows are overwritten, the others appended. The cells
// that refuse their value add their message to errors.
void fillSheet(platform::OoxmlWorkbook& book, int sheet, MsQuery& q, platform::Progress* progress,
               QString& errors)
{
    // Only the columns both sides have are written: with a 5-column sheet and an 8-field query,
    // fields 6 to 8 are dropped.
    const int columns = std::min(book.columnCount(sheet), q.fieldCount());
    if (progress) {
        progress->setMaximum(q.recordCount());
        progress->setPosition(0);
    }
    for (q.first(); !q.eof(); q.next()) {
        // The query's record number is used directly as the sheet row, so the rows line up one to
        // one.
        const int sheetRow = q.recNo();
        for (int c = 0; c < columns; ++c) {
            const platform::Field& f = q.field(c);
            try {
                // Sheet columns start at 1 and fields at 0. A null field is written as an empty
                // QVariant.
                book.setCell(sheet, sheetRow, c + 1, f.isNull() ? QVariant() : f.value());
            } catch (const platform::Error& e) {
                // A refused cell does not stop the fill. Its message is appended to errors as it
                // is, with no separator added.
                errors += e.message();
            }
        }
        if (progress)
            progress->setPosition(q.recNo());
    }
}

} // namespace

void fillImportTypeWorkbook(TGlobalRutinsCore& core, const QString& importTypeId,
                            platform::Progress* progress)
{
    // The shared msqImpTip is closed before its statement and parameter are replaced.
    MsQuery& imp = *core.msqImpTip;
    imp.close();
    imp.setSQL(QStringLiteral("select * from IMPTIPFEJ where ITF_AZON = :azon"));
    imp.setParam(QStringLiteral("azon"), importTypeId);
    imp.open();
    ImportType row;
    row.read(imp);
    // A missing import type is refused before any file is touched.
    if (!row.exists())
        throw ExportRefusal{
            QStringLiteral("Az ADO exporthoz nincs importálási típus: \"%1\".").arg(importTypeId)};

    QString source = NativePath(row.text("ITF_HONNAN"));
    AddTrailingSep(source);
    source += NativePath(row.text("ITF_FAJL"));
    if (!QFileInfo(source).isFile())
        throw ExportRefusal{QStringLiteral("A sablon munkafüzet nem található: %1").arg(source)};

    QString name = NativePath(row.text("ITF_HOVAFAJL"));
    // The stamp goes before the first dot: "adat.xlsx" becomes "adat-<stamp>.xlsx" and "a.b.xlsx"
    // becomes "a-<stamp>.b.xlsx". With no dot it goes in front, so "adat" becomes "-<stamp>adat".
    // Each kept part is cut to 100 characters.
    if (row.flag("ITF_FAJLNEVDATUM")) {
        const int dot = name.indexOf(u'.');
        const QString mark = u'-' + stampNow(QStringLiteral("yyyymmdd-hhnnss"));
        name = dot < 0 ? mark + name.left(100) : name.left(dot) + mark + name.mid(dot, 100);
    }
    QString target = NativePath(row.text("ITF_HOVA"));
    AddTrailingSep(target);
    target += name;
    // Set before the copy, so it names the target even when a later step fails.
    LastExportFile = target;
    // Runs outside the try below, so a copy error leaves as a platform::Error, before any staging
    // table exists.
    copyOver(source, target);

    const QString tempTable = TempTablePrefix + QStringLiteral("LEKADOEXP");
    std::unique_ptr<TMerkantRutinsCore> ownStaging;
    // Without a shared core, one is made on msqTemp's connection, so the staging table and ITF_SQL
    // use the same connection. ownStaging frees it on return.
    TMerkantRutinsCore* staging = MerkantRutinsCore();
    if (!staging) {
        ownStaging = std::make_unique<TMerkantRutinsCore>();
        ownStaging->setConnection(core.msqTemp->connection());
        staging = ownStaging.get();
    }
    QString errors;
    QString failure;
    try {
        DataSet* ds = ExportDataSet;
        // Rows are staged only from an active, non-empty query dataset; otherwise no staging table
        // is made.
        if (ds && ds->active() && !ds->isEmpty() && IsQueryDataSet(ds)) {
            staging->CreateTableFromDataSet(ds, tempTable, true);
            staging->CopyRowsToTable(ds, tempTable, progress);
        }
        MsQuery& q = *core.msqTemp;
        q.close();
        // Every "#LEKADOEXP" in the statement, in any letter case, becomes the actual staging
        // table name.
        q.setSQL(row.text("ITF_SQL").replace(QStringLiteral("#LEKADOEXP"), tempTable,
                                             Qt::CaseInsensitive));
        q.open();
        platform::OoxmlWorkbook book;
        book.open(target);
        fillSheet(book, namedSheet(book, row.text("ITF_HOVAMUNKALAP")), q, progress, errors);
        book.save();
    } catch (const platform::Error& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    QString dropError;
    // The drop and the close run whether or not the fill succeeded, and before the refusal is
    // raised.
    staging->DropTempTable(tempTable, dropError);
    core.msqTemp->close();
    if (!failure.isEmpty())
        throw ExportRefusal{QStringLiteral("Hiba az ADO export során!\rEredeti hiba: ") + failure};
    // The finished workbook is opened only after a 1000 ms wait, and only when the import type
    // asks for it.
    if (row.flag("ITF_EXPORTBEJEGYZ")) {
        services().waiter->wait(1000);
        OpenFileOrURL(nullptr, QString(), target);
    }
    // Cell errors leave a stamped CP1250 file in the program folder and a single entry in
    // core.mTemp, but they do not make the export fail.
    if (!errors.trimmed().isEmpty()) {
        core.mTemp = QStringList{errors};
        platform::writeWholeFile(ProgramDir + QStringLiteral("imptip_hiba_") +
                                     stampNow(QStringLiteral("yyyymmdd-hhnnss")) +
                                     QStringLiteral(".txt"),
                                 platform::toCp1250(errors) + "\r\n");
    }
}
