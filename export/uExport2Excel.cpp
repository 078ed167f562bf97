/*
 * Exports a dataset to a spreadsheet in one of two modes. ExcelExport chooses by file name: a new
 * workbook is written by WorkbookWriter through an AtomicFile and then opened, or an existing
 * template is opened with OoxmlWorkbook and filled by a TemplateSheet. writeSheetRows drives both
 * modes. Errors are shown as messages, and *failed tells the caller the outcome.
 */
#include "export/uExport2Excel.h"

#include "export/ExportTarget.h"
#include "export/FamilyFormat.h"
#include "export/SheetRows.h"
#include "export/WorkbookWriter.h"
#include "platform/Error.h"
#include "platform/memtable/DataSet.h"
#include "platform/os/AtomicFile.h"
#include "platform/workbook/CellAddress.h"
#include "platform/workbook/OoxmlWorkbook.h"
#include "platform/workbook/SheetWriter.h"
#include "runtime/Environment.h"
#include "runtime/Globals.h"
#include "runtime/Messages.h"
#include "runtime/Services.h"
#include "runtime/Workstation.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

using platform::DataSet;

namespace {

int exportSheet(const platform::OoxmlWorkbook& book)
{
    const QStringList names = book.sheetNames();
    for (int i = 0; i < names.size(); ++i)
        if (QStringLiteral("EXPORT").contains(names[i].toUpper()))
            return i;
    // With no match the last sheet is used. With no sheets the result is -1, which fillTemplate
    // refuses.
    return static_cast<int>(names.size()) - 1;
}

// The export sheet of a template: text columns formatted "@" from the header to the last record,
// a bold header; every cell written keeps the rest of its format.
class TemplateSheet : public platform::SheetWriter {
public:
    TemplateSheet(platform::OoxmlWorkbook& book, int sheet, int lastRow)
        : book_(book), sheet_(sheet), lastRow_(lastRow)
    {}
    void header(int column, const QString& name, bool textColumn) override
    {
        // The "@" format is set on every row of a text column before the header is written.
        if (textColumn)
            for (int r = 1; r <= lastRow_; ++r)
                book_.setNumberFormat(sheet_, r, column, QStringLiteral("@"));
        book_.setCell(sheet_, 1, column, name);
        book_.setBold(sheet_, 1, column);
    }
    void text(int row, int column, const QString& value) override
    {
        book_.setCell(sheet_, row, column, value);
    }
    void number(int row, int column, double value) override
    {
        book_.setCell(sheet_, row, column, value);
    }
    void dateTime(int row, int column, const QDateTime& value) override
    {
        book_.setCell(sheet_, row, column, value);
    }
    // An empty value clears the cell, so an old value from the template does not remain.
    void empty(int row, int column, bool) override { book_.setCell(sheet_, row, column, {}); }
    void width(int column, double characters) override
    {
        book_.setColumnWidth(sheet_, column, column, characters);
    }

private:
    platform::OoxmlWorkbook& book_;
    int sheet_;
    int lastRow_;
};

void fillTemplate(platform::OoxmlWorkbook& book, DataSet& ds, bool visibleOnly)
{
    const int sheet = exportSheet(book);
    if (sheet < 0)
        throw platform::Error(QStringLiteral("A munkafüzetben nincs munkalap."));
    const std::vector<int> fields = sheetFields(ds, visibleOnly);
    // The previous export's columns go first.
    book.deleteColumns(sheet, ds.fieldCount());
    // The last row is the record count plus the header row. An inactive dataset yields only the
    // header row.
    TemplateSheet target(book, sheet, (ds.active() ? ds.recordCount() : 0) + 1);
    SheetLayout layout;
    layout.labels = true;
    layout.minWidth = 16;
    layout.shownNumbers = true; // as the field shows them
    writeSheetRows(ds, fields, layout, target);
    // Saved only after every row was written, so an error thrown earlier leaves the file on disk
    // unchanged.
    book.save();
}

// The new workbook under the program's "export" folder, opened for the user.
bool newWorkbook(DataSet& ds, bool useDisplayNames, bool visibleOnly)
{
    const QString path = NewWorkbookPath();
    platform::AtomicFile file(path);
    // The folder is created before the file is opened. Either failure gives the same message.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open()) {
        EMsgError(nullptr, QStringLiteral("Hiba történt az Excel megnyitásakor!"));
        return false;
    }
    ExportOptions options;
    options.useLabels = useDisplayNames;
    options.workbookVisibleOnly = visibleOnly;
    const WriteResult written = WorkbookWriter().write(ds, file.device(), options);
    // The file is committed only when the write succeeded. A failed commit gets the generic
    // message.
    if (!written.ok || !file.commit()) {
        EMsgError(nullptr, written.ok
                               ? QStringLiteral("Hiba történt az exportálás folyamata alatt!")
                               : written.message);
        return false;
    }
    ShellOpen(path, true);
    return true;
}

} // namespace

QString ExcelColumnName(int column)
{
    return platform::columnLetters(column);
}

QString NewWorkbookPath()
{
    const QDateTime now = services().clock->now();
    // The milliseconds keep two exports within the same second from sharing a name.
    return ProgramExportFolder() + QStringLiteral("Export_") +
           FormatDateTimeText(QStringLiteral("yyyymmdd_hhnnsszzz"), now) + QStringLiteral(".xlsx");
}

bool ExcelExport(DataSet* dataSet, const QString& fileName, bool useDisplayNames, bool visibleOnly,
                 bool* failed)
{
    // fail starts as true and is cleared only on success. dummy takes the value when no pointer
    // was given.
    bool dummy = false;
    bool& fail = failed ? *failed : dummy;
    fail = true;
    if (!dataSet)
        return false;
    if (fileName.isEmpty()) {
        const bool done = newWorkbook(*dataSet, useDisplayNames, visibleOnly);
        fail = !done;
        return done;
    }

    platform::OoxmlWorkbook book;
    try {
        book.open(NativePath(fileName));
    } catch (const platform::Error& e) {
        EMsgShow(
            QStringLiteral("A(z) %1 munkafüzet nem nyitható meg!\rEredeti hiba: ").arg(fileName) +
            e.message());
        return false;
    }
    // Pending events are handled between opening the template and filling it.
    services().waiter->processEvents();
    try {
        fillTemplate(book, *dataSet, visibleOnly);
        // Set only when the template was filled and saved without an error.
        fail = false;
    } catch (const platform::Error& e) {
        EMsgShow(QStringLiteral("Hiba az EXCEL export során!\rEredeti hiba: ") + e.message());
    } catch (const TooLongText& e) {
        EMsgShow(QStringLiteral("Hiba az EXCEL export során!\rEredeti hiba: ") + e.message +
                 QStringLiteral(" A munkafüzet nem változott."));
    }
    return false;
}
