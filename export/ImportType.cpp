/*
 * Reads an import type's IMPTIPFEJ row and sets the program's export globals from it, marks
 * exported rows afterwards, and runs the KQS document export. setUpImportTypeExport must come
 * first: for an MSQ type it runs the type's statement on msqImpTipBol, makes that query
 * ExportDataSet and sets ExportFileName, ExportFormat and ExportFolder. writeExportMarks then
 * stamps each row of that dataset in CIKKTORZS or UGYFEL. exportKqsDocument refuses unless that
 * query ran and returned rows.
 */
#include "export/ImportType.h"

#include "export/DocumentExport.h"
#include "export/FamilyFormat.h"
#include "platform/memtable/DataSet.h"
#include "platform/sql/MsConnection.h"
#include "platform/sql/MsQuery.h"
#include "runtime/Environment.h"
#include "runtime/GlobalRutinsCore.h"
#include "runtime/Globals.h"
#include "runtime/Services.h"
#include "runtime/Workstation.h"

using platform::MsQuery;

void ImportType::read(platform::DataSet& q)
{
    // Cleared first, so a closed or empty result leaves no values, which text and flag then read
    // as "" and false.
    values_.clear();
    if (!q.active() || q.isEmpty())
        return;
    for (int i = 0; i < q.fieldCount(); ++i)
        values_.insert(q.field(i).fieldName().toUpper(),
                       q.field(i).isNull() ? QVariant() : q.field(i).value());
}

QString ImportType::text(const char* name) const
{
    return values_.value(QString::fromLatin1(name)).toString();
}

bool ImportType::flag(const char* name) const
{
    const QVariant v = values_.value(QString::fromLatin1(name));
    // A missing or NULL value is false and a Bool is taken as it is; any other value is true only
    // as "1", "T", "TRUE" or "-1" after trimming and upper-casing.
    if (!v.isValid())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = v.toString().trimmed().toUpper();
    return t == QLatin1String("1") || t == QLatin1String("T") || t == QLatin1String("TRUE") ||
           t == QLatin1String("-1");
}

ImportTypeExport setUpImportTypeExport(TGlobalRutinsCore& core, const QString& importTypeId)
{
    ImportTypeExport out;
    ImportType& it = out.row;
    // The shared msqImpTip is closed, given the header statement and opened for this type id.
    MsQuery& q = *core.msqImpTip;
    q.close();
    q.setSQL(QStringLiteral("select * from IMPTIPFEJ where ITF_AZON = :ITF_AZON"));
    q.setParam(QStringLiteral("ITF_AZON"), importTypeId);
    q.open();
    it.read(q);
    // Only an MSQ type has its own statement run; for other types ExportDataSet is not set here.
    if (it.text("ITF_TIP") == QLatin1String("MSQ")) {
        MsQuery& bol = *core.msqImpTipBol;
        const QString database = bol.connection() ? bol.connection()->database() : QString();
        // The statement runs only when no server is named or ITF_DATABASE matches msqImpTipBol's
        // database; otherwise ExportDataSet stays unset and exportKqsDocument later refuses.
        if (it.text("ITF_SERVER").isEmpty() || it.text("ITF_DATABASE") == database) {
            bol.close();
            bol.setSQL(it.text("ITF_SQL"));
            bol.open();
            // The second statement is run only for the EMAILKULDO type; for other types
            // msqImpTipBol2 is not touched here.
            if (!it.text("ITF_SQL2").trimmed().isEmpty() &&
                importTypeId == QLatin1String("EMAILKULDO")) {
                MsQuery& bol2 = *core.msqImpTipBol2;
                bol2.close();
                bol2.setSQL(it.text("ITF_SQL2"));
                bol2.open();
            }
            ExportDataSet = &bol;
            const QString sql = bol.sql().toUpper();
            const QString group = it.text("ITF_FORMCSOP").toUpper();
            // tableKind is set only when the statement reads from the table and the form group
            // names it; UGYFEL is checked second, so it wins when both match.
            if (sql.contains(QLatin1String("FROM CIKKTORZS")) &&
                group.contains(QLatin1String("CIKKTORZS")))
                out.tableKind = QStringLiteral("CIKKTORZS");
            if (sql.contains(QLatin1String("FROM UGYFEL")) &&
                group.contains(QLatin1String("UGYFEL")))
                out.tableKind = QStringLiteral("UGYFEL");
        }
    }
    // The stored name is put in this platform's form before anything is added to it.
    ExportFileName = NativePath(it.text("ITF_HOVAFAJL"));
    out.stamp = services().clock->now();
    if (it.flag("ITF_FAJLNEVDATUM")) {
        const int dot = ExportFileName.lastIndexOf(u'.');
        const QString mark = FormatDateTimeText(QStringLiteral("_yyyymmdd-hhnnnss"), out.stamp);
        // The mark goes before the last '.', so the extension stays last; a name without a dot
        // gets it at the end, and the nnn of the mark writes minutes in two digits.
        ExportFileName = dot < 0 ? ExportFileName + mark
                                 : ExportFileName.left(dot) + mark + ExportFileName.mid(dot, 1000);
    }
    ExportFormat = it.text("ITF_HOVATIP");
    // A folder the caller set already wins over the type's ITF_HOVA.
    if (ExportFolder.isEmpty())
        ExportFolder = NativePath(it.text("ITF_HOVA"));
    // The folder is put in front only when the file name does not contain it already, so it is not
    // doubled.
    if (!ExportFolder.isEmpty() && !ExportFileName.contains(ExportFolder)) {
        AddTrailingSep(ExportFolder);
        ExportFileName = ExportFolder + ExportFileName;
    }
    return out;
}

void writeExportMarks(TGlobalRutinsCore& core, const ImportTypeExport& it)
{
    // Nothing is marked without a table kind, the ITF_EXPORTBEJEGYZ flag or an export dataset.
    if (it.tableKind.isEmpty() || !it.row.flag("ITF_EXPORTBEJEGYZ") || !ExportDataSet)
        return;
    platform::DataSet& ds = *ExportDataSet;
    const QString format = it.row.text("ITF_HOVATIP");
    // The mark is the file name with the format as extension, KQS taking ".xml"; the statement
    // stores only its first 50 characters.
    const QString mark = format == QLatin1String("KQS") ? ExportFileName + QStringLiteral(".xml")
                                                        : ExportFileName + u'.' + format;
    MsQuery& q = *core.msqTemp;
    const bool articles = it.tableKind == QLatin1String("CIKKTORZS");
    const QString sql =
        articles ? QStringLiteral("update CIKKTORZS set CT_EXPORTALVA = :export, "
                                  "CT_EXPORTAZON = LEFT(:azon,50) where CIKKSZAM = :cikkszam")
                 : QStringLiteral("update UGYFEL set UF_EXPORTALVA = :export, UF_EXPORTAZON "
                                  "= LEFT(:azon,50) where UGYFAZON = :UGYFAZON");
    // Each row gets its own update on msqTemp with the same stamp and mark, keyed by CIKKSZAM or
    // UGYFAZON; afterwards the dataset's cursor is past its last row.
    for (ds.first(); !ds.eof(); ds.next()) {
        q.close();
        q.setSQL(sql);
        q.setParam(QStringLiteral("export"), it.stamp);
        q.setParam(QStringLiteral("azon"), mark);
        if (articles)
            q.setParam(QStringLiteral("cikkszam"),
                       ds.fieldByName(QStringLiteral("CIKKSZAM")).asString());
        else
            q.setParam(QStringLiteral("UGYFAZON"),
                       ds.fieldByName(QStringLiteral("UGYFAZON")).asString());
        q.execSQL();
    }
}

void exportKqsDocument(TGlobalRutinsCore& core, const ImportType& it)
{
    // Each check throws an ExportRefusal with a message for the user, and no document is written.
    if (!it.exists())
        throw ExportRefusal{QStringLiteral("A KQS formátumhoz importálási típus szükséges: "
                                           "sablon nélkül nem készül dokumentum.")};
    // ITF_HONNAN is used only when no folder is set yet.
    if (ExportFolder.isEmpty())
        ExportFolder = NativePath(it.text("ITF_HONNAN"));
    const QString azon = it.text("ITF_AZON");
    // The id becomes a file name, so one rejected by IsPlainFileName is refused before it is
    // joined to the folder.
    if (!IsPlainFileName(azon))
        throw ExportRefusal{QStringLiteral("Hibás importálási típus azonosító: \"%1\". A sablon "
                                           "neve nem tartalmazhat mappát.")
                                .arg(azon)};
    const QString templatePath = ExportFolder + azon + QStringLiteral(".txt");
    MsQuery& header = *core.msqImpTipBol;
    if (it.text("ITF_TIP") != QLatin1String("MSQ"))
        throw ExportRefusal{QStringLiteral("A KQS exporthoz az importálási típus forrása \"MSQ\" "
                                           "lekérdezés kell legyen (ITF_TIP: \"%1\"). Nem készült "
                                           "dokumentum.")
                                .arg(it.text("ITF_TIP"))};
    // The header query must be the dataset setUpImportTypeExport made current and still be open,
    // which it is not when the databases did not match.
    if (ExportDataSet != &header || !header.active())
        throw ExportRefusal{QStringLiteral("Az importálási típus lekérdezése nem futott le (az "
                                           "adatbázis nem egyezik). Nem készült dokumentum.")};
    if (header.isEmpty())
        throw ExportRefusal{QStringLiteral("Nincs exportálható adat: a lekérdezés egy sort sem "
                                           "adott. Nem készült dokumentum.")};
    // Line rows are passed only when the second query is open; otherwise the document is written
    // without line data.
    MsQuery* lines = core.msqImpTipBol2->active() ? core.msqImpTipBol2 : nullptr;
    // An empty result from DocumentExport means no document was made, and it is reported as a
    // refusal.
    if (DocumentExport(templatePath, 0, &header, lines, nullptr).isEmpty())
        throw ExportRefusal{QStringLiteral("Nem készült dokumentum: nincs kiválasztott sablon.")};
}
