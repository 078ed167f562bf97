#pragma once

#include <QDateTime>
#include <QString>

// Cell addresses and date values of spreadsheets. Rows and columns count from 1.
namespace platform {

// Column letters: 1 -> "A", 26 -> "Z", 27 -> "AA", 702 -> "ZZ", 703 -> "AAA".
QString columnLetters(int column);
// Column number of letters ("A" -> 1); 0 when the text holds no letters.
int columnNumber(const QString& letters);
// "B3" for row 3, column 2.
QString cellName(int row, int column);
// Splits "B3" (letters case ignored, "$" allowed); false when the text is no cell name.
bool parseCellName(const QString& name, int& row, int& column);

// Spreadsheet serial day numbers (1900 date system, days since 1899-12-30).
double dateTimeToSerial(const QDateTime& dt);
QDateTime serialToDateTime(double serial);

} // namespace platform
