/*
 * Turns a dataset into sheet cells. sheetFields picks the field indices, all of them or only the
 * visible ones, and refuses more than kSheetColumnLimit. writeSheetRows then writes a header cell
 * per chosen field in row 1 and each record from row 2. Each cell is sorted into empty, text,
 * date-time or number. Widths tracks every column's width as cells are written, and the widths are
 * applied only after the last row. A text too long for a cell throws TooLongText before that cell
 * is written.
 */
#include "export/SheetRows.h"

#include "platform/Error.h"
#include "platform/memtable/DataSet.h"
#include "platform/text/NumberText.h"
#include "platform/workbook/SheetWriter.h"

#include <QLocale>
#include <algorithm>

using platform::FieldType;

namespace {

// The largest number of characters one cell takes. A longer text is refused, not cut.
constexpr int kCellTextLimit = 32767;

void checkCellText(const QString& text, int record, const platform::Field& f)
{
    if (text.size() > kCellTextLimit)
        throw TooLongText{QStringLiteral("A(z) %1. rekord %2 mezőjének szövege %3 karakter; egy "
                                         "cellába legfeljebb %4 karakter fér.")
                              .arg(record)
                              .arg(f.fieldName())
                              .arg(text.size())
                              .arg(kCellTextLimit)};
}

// Column width that shows the longest text of a column, never below the given width.
class Widths {
public:
    // Every column starts at the layout's minimum width, so short or empty columns keep it.
    Widths(int columns, double minimum) : widths_(static_cast<size_t>(columns), minimum) {}
    void see(int column, int length)
    {
        double& w = widths_[static_cast<size_t>(column - 1)];
        // A column's width grows to its text length plus 2, capped at 255. With a minimum of 20, a
        // length of 30 gives 32, a length of 300 gives 255, and a length of 5 leaves 20.
        w = std::max(w, std::min(255.0, length + 2.0));
    }
    double at(int column) const { return widths_[static_cast<size_t>(column - 1)]; }

private:
    std::vector<double> widths_;
};

// The length of QString::number(v, 'g', QLocale::FloatingPointShortest).
int numberLength(double v)
{
    // A single C-locale formatter serves every call, so the lengths do not depend on the user's
    // locale.
    static const platform::NumberText plain{QLocale::c()};
    char16_t text[platform::NumberText::kMaxUnits];
    const int length = plain.write(v, text);
    // When write reports a negative length, the length is taken from the full formatted string
    // instead.
    return length >= 0 ? length : static_cast<int>(plain(v).size());
}

} // namespace

bool isSheetTextColumn(int fieldType)
{
    const auto t = static_cast<FieldType>(fieldType);
    // Every other type, strings and booleans included, is written as text.
    return t != FieldType::Float && t != FieldType::Integer && t != FieldType::DateTime;
}

std::vector<int> sheetFields(const platform::DataSet& ds, bool visibleOnly)
{
    std::vector<int> out;
    for (int i = 0; i < ds.fieldCount(); ++i)
        if (!visibleOnly || ds.field(i).visible())
            out.push_back(i);
    // Only the chosen fields count toward the limit, so a dataset with many hidden fields still
    // passes when visibleOnly is set.
    if (out.size() > static_cast<size_t>(kSheetColumnLimit))
        throw platform::Error(QStringLiteral("Több mint \"") + QString::number(kSheetColumnLimit) +
                              QStringLiteral("\" oszlop van. Kérem csökkentse a látható "
                                             "oszlopok számát a táblázat fejléc beállításával!"));
    return out;
}

void writeSheetRows(const platform::DataSet& ds, const std::vector<int>& fields,
                    const SheetLayout& layout, platform::SheetWriter& sheet)
{
    const int columns = static_cast<int>(fields.size());
    for (int j = 0; j < columns; ++j) {
        const platform::Field& f = ds.field(fields[static_cast<size_t>(j)]);
        sheet.header(j + 1, layout.labels ? f.displayLabel() : f.fieldName(),
                     isSheetTextColumn(static_cast<int>(f.dataType())));
    }
    Widths widths(columns, layout.minWidth);
    // An inactive dataset gives zero records, so only the header row is written.
    const int records = ds.active() ? ds.recordCount() : 0;
    for (int record = 0; record < records; ++record) {
        // Row 1 is the header, so record 0 goes to row 2.
        const int row = record + 2;
        for (int j = 0; j < columns; ++j) {
            const int field = fields[static_cast<size_t>(j)];
            const platform::Field& f = ds.field(field);
            const FieldType type = f.dataType();
            const bool textColumn = isSheetTextColumn(static_cast<int>(type));
            // One read per cell: reading a date builds a local date-time.
            const QVariant v = ds.rowValue(record, field);
            // An invalid or NULL value leaves an empty cell that still knows whether its column is
            // text.
            if (!v.isValid() || v.isNull()) {
                sheet.empty(row, j + 1, textColumn);
            } else if (textColumn) {
                // a text field's value is its text
                const QString s =
                    platform::isTextType(type) ? v.toString() : platform::valueText(type, v);
                // Records are counted from 1 in the message. The check runs before the cell and
                // before the width are touched.
                checkCellText(s, record + 1, f);
                widths.see(j + 1, static_cast<int>(s.size()));
                sheet.text(row, j + 1, s);
            } else if (type == FieldType::DateTime) {
                sheet.dateTime(row, j + 1, v.toDateTime());
                // A date-time cell counts as 19 characters, which gives a width of 21.
                widths.see(j + 1, 19);
            } else {
                const double number = v.toDouble();
                // With shownNumbers, the width follows the field's own display text. Otherwise it
                // follows the shortest text that reads back as the same double.
                widths.see(j + 1, layout.shownNumbers
                                      ? static_cast<int>(platform::valueText(type, v).size())
                                      : numberLength(number));
                sheet.number(row, j + 1, number);
            }
        }
    }
    // Columns are counted from 1, matching the header and the Widths indices.
    for (int j = 1; j <= columns; ++j)
        sheet.width(j, widths.at(j));
}
