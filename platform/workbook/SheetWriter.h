#pragma once

#include <QDateTime>
#include <QString>

namespace platform {

// One sheet being written, whichever workbook holds it: a new one (XlsxWriter) or a template
// being filled (OoxmlWorkbook). What goes into which cell is decided once, by the caller; each
// workbook says here how it stores that. Rows and columns count from 1; row 1 is the header.
class SheetWriter {
public:
    virtual ~SheetWriter() = default;
    // The header of a column; textColumn: the column holds texts (format "@").
    virtual void header(int column, const QString& name, bool textColumn) = 0;
    virtual void text(int row, int column, const QString& value) = 0;
    virtual void number(int row, int column, double value) = 0;
    virtual void dateTime(int row, int column, const QDateTime& value) = 0;
    virtual void empty(int row, int column, bool textColumn) = 0; // a NULL value
    virtual void width(int column, double characters) = 0;
};

} // namespace platform
