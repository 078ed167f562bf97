#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace platform {

// An existing workbook (.xlsx/.xlsm) read and changed through its OOXML parts: the sheets and
// their cells, cell formats (bold, number format), column widths. Unchanged parts are carried
// over as they are. Rows and columns count from 1; sheets count from 0 in workbook order.
// Every failure raises a platform::Error.
class OoxmlWorkbook {
public:
    OoxmlWorkbook();
    ~OoxmlWorkbook();
    OoxmlWorkbook(const OoxmlWorkbook&) = delete;
    OoxmlWorkbook& operator=(const OoxmlWorkbook&) = delete;

    // Reads the workbook's structure, shared strings, styles and worksheets.
    void open(const QString& path);
    QString path() const;

    QStringList sheetNames() const;
    int sheetIndex(const QString& name) const; // letter case ignored; -1 when there is none

    // Last used row and column (0 when the sheet has no cells).
    int rowCount(int sheet) const;
    int columnCount(int sheet) const;

    // A cell's value: QString, double or bool; an invalid QVariant when empty. Dates are
    // serial numbers (see serialToDateTime) in a cell whose number format is a date format.
    QVariant cell(int sheet, int row, int column) const;
    QString numberFormat(int sheet, int row, int column) const; // "General" when none
    bool bold(int sheet, int row, int column) const;
    double columnWidth(int sheet, int column) const; // 0 when the column has no width of its own

    // Writes a value and keeps the cell's format: texts are stored inline, numbers, booleans,
    // QDate and QDateTime (a serial number; a cell without a date format gets
    // "yyyy.mm.dd" or "yyyy.mm.dd hh:mm:ss"). An invalid QVariant empties the cell.
    // A text longer than a cell may hold (32767 characters) raises an Error.
    void setCell(int sheet, int row, int column, const QVariant& value);
    void setNumberFormat(int sheet, int row, int column, const QString& code);
    void setBold(int sheet, int row, int column);
    void setColumnWidth(int sheet, int firstColumn, int lastColumn, double width);
    // Removes columns 1..count as a spreadsheet program does: the other cells, widths and merged
    // ranges move left, and so do the references of formulas (on every sheet), names, tables,
    // conditional formats, validations, hyperlinks, filters and selections; a reference to a
    // deleted column becomes #REF!.
    void deleteColumns(int sheet, int count);

    // Writes the whole workbook through a temporary file in the target's folder, then moves it
    // over the target: a failure leaves the target as it was. When cells changed, the stored
    // results of formulas are left out (the program that opens the workbook works them out).
    void save();
    void saveAs(const QString& path);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
