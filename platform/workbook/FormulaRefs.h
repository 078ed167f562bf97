#pragma once

#include <QString>

// References in spreadsheet formulas (the A1 form a workbook file stores, without the leading
// "="), changed as a spreadsheet program changes them when columns are deleted or a formula is
// copied to another cell.
namespace platform {

// Columns first..first+count-1 of one sheet deleted.
struct ColumnDeletion {
    QString sheet; // the sheet's name
    int first = 1;
    int count = 0;
    // The column's number afterwards; 0 when it was deleted.
    int map(int column) const
    {
        return column < first ? column : column < first + count ? 0 : column - count;
    }
    // A span of columns afterwards (what is left of it); false when all of it was deleted.
    bool mapSpan(int& c1, int& c2) const;
};

// The formula after the deletion. References to the sheet (named, or unnamed when the formula
// stands on that sheet: formulaSheet) move left; a reference to a deleted cell or column becomes
// "#REF!" (without its sheet, as every reader takes it); a range loses the deleted part. Texts in
// quotes, names and other workbooks' references stay as they are.
QString shiftFormulaColumns(const QString& formula, const QString& formulaSheet,
                            const ColumnDeletion& deletion);

// The formula as it reads in a cell rows and columns away (the relative parts of its references
// move; one pushed off the sheet becomes "#REF!"): how a shared formula reads in its other cells.
QString translateFormula(const QString& formula, int rows, int columns);

// A list of ranges separated by blanks ("A1:B4 D2") after the deletion; empty when nothing is left.
QString shiftRangeList(const QString& ranges, const ColumnDeletion& deletion);

// Letter case and quotes ignored: does a sheet name as written in a formula ("'Össz ár'", "Adat")
// name this sheet?
bool sameSheet(const QString& written, const QString& sheet);

} // namespace platform
