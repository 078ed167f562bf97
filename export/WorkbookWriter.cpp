/*
 * Writes a dataset as a new xlsx workbook to a device. write creates an XlsxWriter, adds the one
 * sheet and lets writeSheetRows drive a NewSheet. NewSheet turns each header, value and width call
 * into an XlsxWriter call with formats it made once. Any failure becomes a WriteResult carrying
 * the message for the user.
 */
#include "export/WorkbookWriter.h"

#include "export/SheetRows.h"
#include "platform/Error.h"
#include "platform/memtable/DataSet.h"
#include "platform/workbook/SheetWriter.h"
#include "platform/workbook/XlsxWriter.h"

#include <memory>

namespace {

const QString kDateFormat = QStringLiteral("yyyy.mm.dd");
const QString kDateTimeFormat = QStringLiteral("yyyy.mm.dd hh:mm:ss");

// The sheet "Export" of a new workbook.
class NewSheet : public platform::SheetWriter {
public:
    // The five formats are created once here and shared by every cell written.
    explicit NewSheet(platform::XlsxWriter& book)
        : book_(book), text_(book.format(false, QStringLiteral("@"))),
          boldText_(book.format(true, QStringLiteral("@"))), bold_(book.format(true)),
          date_(book.format(false, kDateFormat)), dateTime_(book.format(false, kDateTimeFormat))
    {}
    void header(int column, const QString& name, bool textColumn) override
    {
        // The header is always row 1. A text column's header is both bold and "@".
        book_.writeString(1, column, name, textColumn ? boldText_ : bold_);
    }
    void text(int row, int column, const QString& value) override
    {
        book_.writeString(row, column, value, text_);
    }
    void number(int row, int column, double value) override
    {
        book_.writeNumber(row, column, value);
    }
    void dateTime(int row, int column, const QDateTime& value) override
    {
        // A value at exactly midnight gets the date-only format; 12:30 gets the date-time one.
        book_.writeDateTime(row, column, value, value.time() != QTime(0, 0) ? dateTime_ : date_);
    }
    void empty(int row, int column, bool textColumn) override
    {
        // Only text columns get a blank cell, so the "@" format reaches empty cells too. Other
        // empty cells stay unwritten.
        if (textColumn)
            book_.writeBlank(row, column, text_);
    }
    void width(int column, double characters) override
    {
        book_.setColumnWidth(column, column, characters);
    }

private:
    platform::XlsxWriter& book_;
    lxw_format *text_, *boldText_, *bold_, *date_, *dateTime_;
};

} // namespace

WriteResult WorkbookWriter::write(const platform::DataSet& ds, QIODevice& out,
                                  const ExportOptions& options) const
{
    std::unique_ptr<platform::XlsxWriter> book;
    try {
        book = std::make_unique<platform::XlsxWriter>(out);
    } catch (const platform::Error&) {
        // A device the writer cannot open ends the export before any sheet is added.
        return {false, QStringLiteral("Hiba történt az Excel megnyitásakor!")};
    }
    try {
        book->addSheet(QStringLiteral("Export"));
        const std::vector<int> fields = sheetFields(ds, options.workbookVisibleOnly);
        NewSheet sheet(*book);
        SheetLayout layout;
        layout.labels = options.useLabels;
        layout.minWidth = 20;
        writeSheetRows(ds, fields, layout, sheet);
        // close is inside the try, so an error while the workbook is finished still becomes a
        // message.
        book->close();
    } catch (const platform::Error&) {
        return {false, QStringLiteral("Hiba történt az exportálás folyamata alatt!")};
    } catch (const TooLongText& e) {
        return {false, QStringLiteral("Hiba történt az exportálás folyamata alatt!\r") + e.message +
                           QStringLiteral(" Nem készült munkafüzet.")};
    }
    return {};
}
