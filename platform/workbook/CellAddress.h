#pragma once

#include <QDateTime>
#include <QString>

// Cell addresses and date values of spreadsheets. Rows and columns count from 1.
namespace platform {

// The largest row and column a sheet may have ("XFD1048576").
constexpr int kMaxSheetRow = 1048576;
constexpr int kMaxSheetColumn = 16384;

// Column letters: 1 -> "A", 26 -> "Z", 27 -> "AA", 702 -> "ZZ", 703 -> "AAA".
QString columnLetters(int column);
// Column number of letters ("A" -> 1); 0 when the text holds no letters or names a column
// beyond kMaxSheetColumn.
int columnNumber(const QString& letters);
// "B3" for row 3, column 2.
QString cellName(int row, int column);
// Splits "B3" (letters case ignored, "$" allowed); false when the text is no cell name or
// names a cell beyond the sheet's limits.
bool parseCellName(const QString& name, int& row, int& column);

// Spreadsheet serial day numbers (1900 date system, days since 1899-12-30).
double dateTimeToSerial(const QDateTime& dt);
// An invalid value for a serial that is not finite or lies outside years 1..9999.
QDateTime serialToDateTime(double serial);

} // namespace platform
