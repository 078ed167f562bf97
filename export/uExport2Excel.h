#pragma once

#include <QString>

namespace platform {
class DataSet;
}

// Spreadsheet export of a dataset. Row 1 holds the header, the data rows follow from row 2;
// columns of fields that are not float, integer or date-time are text columns (format "@" on
// rows 1..N). At most 130 fields (last column "DZ").
//
// Without a file name a new workbook with one sheet "Export" (bold header, width 20) is written
// under the program's "export" folder and opened for the user; the result is true only then.
// With a file name, that workbook (a template) is filled on its export sheet (the first sheet
// whose upper-cased name occurs within "EXPORT", else the last one): the previous export's
// columns are cleared, the header (display names, bold, width 16) and rows are written and the
// workbook is saved; the result is false. A workbook that cannot be opened is named in a
// message. A text longer than a cell holds stops either mode with a message naming its record
// and field; nothing is written then.
// failed (when given) tells whether the export failed; its message has been shown then.
bool ExcelExport(platform::DataSet* dataSet, const QString& fileName, bool useDisplayNames,
                 bool visibleOnly, bool* failed = nullptr);

// Column letters for a column number 1..130 ("A", "Z", "AA", "DZ").
QString ExcelColumnName(int column);

// The path of the new workbook written at that moment.
QString NewWorkbookPath();
