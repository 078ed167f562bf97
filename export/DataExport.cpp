/*
 * Runs one data export per call: Exporter reads the format, or asks for it, and refuses unknown
 * ones. It opens ExportDataSet when that is an inactive MemTable or MsQuery, then hands it to the
 * writer for the format, whose output goes to a file, the clipboard, a client dataset file or a
 * workbook. Writers that produce bytes write into memory first, and writeOut then puts the whole
 * content at the target path in one atomic step. Export marks follow the output, and ExportFormat
 * and ExportFileName are cleared on every path out of the framed export.
 */
#include "export/DataExport.h"

#include "dbutil/RowCopy.h"
#include "export/ClipboardTextWriter.h"
#include "export/CsvWriter.h"
#include "export/EncodedOutput.h"
#include "export/ExportObjects.h"
#include "export/ExportOptions.h"
#include "export/ExportTarget.h"
#include "export/ImportType.h"
#include "export/TemplateFill.h"
#include "export/XmlTableWriter.h"
#include "export/uExport2Excel.h"
#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "platform/os/AtomicFile.h"
#include "platform/sql/MsQuery.h"
#include "runtime/GlobalRutinsCore.h"
#include "runtime/Globals.h"
#include "runtime/Messages.h"
#include "runtime/Services.h"

#include <QBuffer>

using platform::DataSet;
using platform::MsQuery;

namespace {

// Only a MemTable or an MsQuery is opened here. A null set, an already active one, or any other
// DataSet kind is left as it is.
void openDataSet(DataSet* ds)
{
    if (!ds || ds->active())
        return;
    if (auto* m = dynamic_cast<platform::MemTable*>(ds))
        m->open();
    else if (auto* q = dynamic_cast<MsQuery*>(ds))
        q->open();
}

// This is a refusal rather than an Error, so run shows the message and returns instead of
// rethrowing.
DataSet& requireDataSet()
{
    if (!ExportDataSet)
        throw ExportRefusal{QStringLiteral("Nincs exportálható adat: az exportáláshoz nincs "
                                           "megadva adathalmaz.")};
    return *ExportDataSet;
}

// The written content whole at path, or an Error that names the file and the reason.
void writeOut(const QString& path, const MemoryPieces& content)
{
    const QString why =
        platform::writeFileAtomically(path, [&](QIODevice& out) { return content.copyTo(out); });
    // writeFileAtomically reports success with an empty reason, so any text here means the file
    // was not put in place.
    if (!why.isEmpty())
        throw platform::Error(QStringLiteral("A(z) %1 fájl nem írható: %2").arg(path, why));
}

// A writer's content on a device, or an Error with its message.
void writeContent(const ExportWriter& writer, const DataSet& ds, QIODevice& content,
                  const ExportOptions& options)
{
    const WriteResult written = writer.write(ds, content, options);
    if (!written.ok)
        throw platform::Error(written.message);
}

// Reads the format, runs the writer it names and tells the outcome.
class Exporter {
public:
    Exporter(platform::Progress* progress, QString importTypeId)
        : progress_(progress), importTypeId_(std::move(importTypeId)), core_(GlobalRutinsCore())
    {
        // Every format path dereferences core_, so a missing one stops the export before anything
        // is asked or written.
        if (!core_)
            throw platform::Error(QStringLiteral("The shared routines object does not exist."));
    }

    void run()
    {
        if (!importTypeId_.isEmpty())
            it_ = setUpImportTypeExport(*core_, importTypeId_);
        // XLS in any case and with blanks around it, such as " xls ", is taken as EXCEL.
        if (ExportFormat.trimmed().toUpper() == QLatin1String("XLS"))
            ExportFormat = QStringLiteral("EXCEL");
        if (ExportFormat.trimmed().isEmpty()) {
            static const char* const formats[] = {"EXCEL", "CSV", "CDS", "VAGOLAP", "XML", "KQS"};
            const int answer = EMsgShow(ExportFormatQuestion(), ExportFormatButtons());
            // Answers 1 to 6 index formats, so 2 gives CSV and 6 gives KQS. Any other answer
            // returns before the try block, with nothing exported and no message.
            if (answer < 1 || answer > 6)
                return;
            ExportFormat = QString::fromLatin1(formats[answer - 1]);
        }

        bool done = false;
        try {
            frame();
            done = true;
        } catch (const ExportRefusal& r) {
            ExportFormat.clear();
            ExportFileName.clear();
            EMsgShow(r.message);
            return;
        } catch (const ExportCancelled&) {
            ExportFormat.clear();
            ExportFileName.clear();
            return;
        } catch (...) {
            ExportFormat.clear();
            ExportFileName.clear();
            throw;
        }
        ExportFormat.clear();
        ExportFileName.clear();
        if (done && !ExportSilent)
            EMsgShow(QStringLiteral("Kész"));
    }

private:
    void frame()
    {
        const QString format = ExportFormat.trimmed().toUpper();
        static const QStringList known{"EXCEL", "CSV", "CDS", "VAGOLAP", "XML", "KQS", "ADO"};
        if (!known.contains(format))
            throw ExportRefusal{QStringLiteral("Ismeretlen exportálási formátum: \"%1\". Nem "
                                               "készült export.")
                                    .arg(ExportFormat.trimmed())};
        openDataSet(ExportDataSet);
        // A format matches exactly one of these separate checks. For ADO no writer runs here, and
        // its marks are written before the workbook is filled.
        if (format == QLatin1String("EXCEL"))
            excel();
        if (format == QLatin1String("CSV"))
            csv();
        if (format == QLatin1String("CDS"))
            cds();
        if (format == QLatin1String("VAGOLAP"))
            clipboard();
        if (format == QLatin1String("XML"))
            xml();
        // The marks of a document are written once the document is in place.
        if (format != QLatin1String("KQS"))
            writeExportMarks(*core_, it_);
        // For KQS the document is exported first and its marks written after it.
        if (format == QLatin1String("KQS")) {
            exportKqsDocument(*core_, it_.row);
            writeExportMarks(*core_, it_);
        }
        if (format == QLatin1String("ADO"))
            fillImportTypeWorkbook(*core_, importTypeId_, progress_);
    }

    void excel()
    {
        DataSet& ds = requireDataSet();
        const ExportOptions options = exportOptionsFromSettings(progress_);
        bool failed = false;
        ExcelExport(&ds, ExportFileName, options.useLabels, options.workbookVisibleOnly, &failed);
        // ExcelExport reports failure through this flag, and a failure is treated as a cancel,
        // ending the export without a message.
        if (failed)
            throw ExportCancelled{};
    }

    void csv()
    {
        DataSet& ds = requireDataSet();
        core_->mTemp.clear();
        MemoryPieces content;
        // The content is built before the target is asked for, so a writer error stops the export
        // before any file is chosen.
        writeContent(CsvWriter(), ds, content, exportOptionsFromSettings(progress_));
        const QString target = ExportTargetFile(QStringLiteral("csv"));
        // An empty dataset gets no file, except the one named cdsExcelExport, which is written
        // even when empty.
        if (ds.isEmpty() && DataSetObjectName(&ds) != QLatin1String("cdsExcelExport"))
            return;
        writeOut(target, content);
    }

    void cds()
    {
        DataSet& ds = requireDataSet();
        // A dataset still inactive after openDataSet exports nothing, and no message is shown.
        if (!ds.active())
            return;
        platform::MemTable& temp = *core_->cdsTemp;
        ClearWorkTable(temp);
        // Structure and then records are copied into the shared cdsTemp, and each step is checked.
        // A table left inactive, or a record count that differs from the source, refuses the
        // export instead of saving a partial file.
        CopyStructure(&ds, &temp, true, QStringLiteral("0"));
        if (!temp.active())
            throw ExportRefusal{QStringLiteral("Az adathalmaz szerkezete nem másolható.")};
        CopyRecords(&ds, &temp, false, nullptr, false);
        if (temp.recordCount() != ds.recordCount())
            throw ExportRefusal{QStringLiteral("Az adathalmaz rekordjai nem másolhatók.")};
        const QString target = ExportTargetFile(QStringLiteral("cds"));
        temp.saveToFile(target, platform::MemTable::FileFormat::Binary);
    }

    void clipboard()
    {
        DataSet& ds = requireDataSet();
        QBuffer text;
        text.open(QIODevice::WriteOnly);
        writeContent(ClipboardTextWriter(), ds, text, exportOptionsFromSettings(progress_));
        // The writer's bytes are read back as UTF-8 and placed on the clipboard as text.
        services().clipboard->setText(QString::fromUtf8(text.data()));
    }

    void xml()
    {
        DataSet& ds = requireDataSet();
        core_->mTemp.clear();
        MemoryPieces content;
        writeContent(XmlTableWriter(), ds, content, exportOptionsFromSettings(progress_));
        writeOut(XmlTargetFile(XmlTableWriter::tableName(ds)), content);
    }

    platform::Progress* progress_;
    QString importTypeId_;
    TGlobalRutinsCore* core_;
    ImportTypeExport it_;
};

} // namespace

QString ExportFormatQuestion()
{
    return QStringLiteral("Kérem válasszon exportálási formátumot:\r1: Excel file\r2: CSV fájl "
                          "(\";\"-vel elválasztva)\r3: CDS fájl (kliens adathalmaz)\r4: Vágólap\r"
                          "5: XML\rM: Mégesem");
}

QString ExportFormatButtons()
{
    return QStringLiteral("&1: Excel;&2: CSV fájl;&3: CDS fájl;&4: Vágólap;&5: XML;&6: KQS;"
                          "&M: Mégsem");
}

void DataExport(platform::Progress* progress, const QString& importTypeId)
{
    // A new Exporter is built for each call, so it_ from an earlier import type is not carried
    // over.
    Exporter(progress, importTypeId).run();
}
