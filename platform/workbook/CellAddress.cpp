/*
 * Converts between column numbers and their letter names, between cell names and row and column
 * pairs, and between date-times and spreadsheet serial day numbers. Column letters form base 26
 * with no zero digit, so naming and parsing agree for columns 1 to kMaxSheetColumn. Parsing also
 * checks the sheet's row and column limits.
 */
#include "platform/workbook/CellAddress.h"

#include <cmath>

namespace platform {

QString columnLetters(int column)
{
    QString out;
    while (column > 0) {
        // Subtracting 1 first is what lets 26 give "Z" rather than "A@". For example 28 gives r =
        // 1 ('B') and leaves column 1, which then gives 'A', so the result is "AB". A column of 0
        // or less gives an empty text.
        const int r = (column - 1) % 26;
        out.prepend(QChar(u'A' + r));
        column = (column - 1) / 26;
    }
    return out;
}

int columnNumber(const QString& letters)
{
    int n = 0;
    for (QChar c : letters) {
        const QChar u = c.toUpper();
        if (u < u'A' || u > u'Z')
            return 0;
        n = n * 26 + (u.unicode() - u'A' + 1);
        // Checked after each letter, so a long run of letters stops before n can overflow.
        if (n > kMaxSheetColumn)
            return 0;
    }
    return n;
}

QString cellName(int row, int column)
{
    return columnLetters(column) + QString::number(row);
}

bool parseCellName(const QString& name, int& row, int& column)
{
    QString letters, digits;
    for (QChar c : name) {
        if (c == u'$')
            continue;
        // Letters count only before the first digit, so "B3A" fails. A '$' anywhere is skipped, so
        // "B$3$" is accepted.
        if (c.isLetter() && digits.isEmpty())
            letters += c;
        else if (c.isDigit())
            digits += c;
        else
            return false;
    }
    bool ok = false;
    row = digits.toInt(&ok);
    column = columnNumber(letters);
    // An empty letter part gives column 0, and empty digits make toInt fail, so "B" alone and "3"
    // alone are both rejected.
    return ok && row > 0 && row <= kMaxSheetRow && column > 0;
}

namespace {
const QDate kEpoch(1899, 12, 30);
}

double dateTimeToSerial(const QDateTime& dt)
{
    const double days = static_cast<double>(kEpoch.daysTo(dt.date()));
    // The time of day is added as a fraction of a day: 12:00 adds 0.5.
    return days + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime serialToDateTime(double serial)
{
    // Days from the epoch to 0001-01-01 and to 10000-01-01.
    constexpr double kFirst = -693593.0, kEnd = 2958466.0;
    if (!std::isfinite(serial) || serial < kFirst || serial >= kEnd)
        return {};
    const double whole = std::floor(serial);
    // The fraction is rounded to whole milliseconds. A fraction that rounds up to 86400000 ends on
    // the next day's midnight through addMSecs.
    const qint64 ms = std::llround((serial - whole) * 86400000.0);
    return QDateTime(kEpoch.addDays(static_cast<qint64>(whole)), QTime(0, 0)).addMSecs(ms);
}

} // namespace platform
