#pragma once

#include <QString>
#include <vector>

namespace platform {
class DataSet;
class SheetWriter;
} // namespace platform

// The rules by which a dataset becomes a sheet, for every workbook: row 1 holds the header,
// the records follow from row 2. Columns of fields that are not float, integer or date-time are
// text columns; a value is a text, a number, a date-time or empty (NULL). A column is as wide as
// its longest text (at most 255), never below the sheet's minimum width.

// At most this many fields go to a sheet (last column "DZ").
constexpr int kSheetColumnLimit = 130;

// The fields a sheet gets; more than kSheetColumnLimit raise a platform::Error that says so.
std::vector<int> sheetFields(const platform::DataSet& ds, bool visibleOnly);

// A text longer than a cell may hold stops the export: its record and field are named, and no
// workbook is written or changed (a cut text would lose data without a word).
struct TooLongText {
    QString message;
};

struct SheetLayout {
    bool labels = true;        // headers from display labels, else field names
    double minWidth = 20;      // the narrowest column
    bool shownNumbers = false; // a number's width: its text as the field shows it, else the
                               // shortest text that reads back the same
};

// Writes the header and every record of an active dataset (an inactive one: the header only).
// Raises TooLongText before the cell that would not hold its text.
void writeSheetRows(const platform::DataSet& ds, const std::vector<int>& fields,
                    const SheetLayout& layout, platform::SheetWriter& sheet);

// Whether a value of the type goes into a text column.
bool isSheetTextColumn(int fieldType);
