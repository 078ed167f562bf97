/*
 * Renders dates and numbers by the family's format strings and converts stored paths to this
 * platform's separators. FormatDateTimeText scans the format once, reading letter runs in any
 * case, copying quoted text and telling minutes from months by the last letter seen.
 * FormatFloatText finds the single run of digit placeholders in the format's first section and
 * writes the absolute value to it, adding a minus only when a nonzero digit is shown. Both use the
 * current locale's names and separators.
 */
#include "export/FamilyFormat.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

QString twoDigits(int v)
{
    // Zero-padded to at least two digits: 7 gives "07", while 123 stays "123".
    return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0'));
}

QChar dateSeparator()
{
    // The first non-letter of the locale's short date format is taken as the date separator, with
    // '.' when the format has none.
    const QString f = QLocale().dateFormat(QLocale::ShortFormat);
    for (QChar c : f)
        if (!c.isLetter())
            return c;
    return u'.';
}

} // namespace

QString FormatDateTimeText(const QString& format, const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    const QLocale locale = QLocale();
    QString out;
    QChar lastLetter; // "m" right after an hour (separators between) means minutes
    const int n = format.size();
    int i = 0;
    // The length of the run of c starting at i, in any letter case: in "yyyy-mm" at 0 it is 4; i
    // itself is not moved.
    auto count = [&](QChar c) {
        int k = 0;
        while (i + k < n && format[i + k].toLower() == c)
            ++k;
        return k;
    };
    while (i < n) {
        const QChar c = format[i];
        const QChar l = c.toLower();
        // Text up to the matching quote is copied without the quotes; an unclosed quote takes the
        // rest of the format.
        if (c == u'"' || c == u'\'') {
            const int end = format.indexOf(c, i + 1);
            const int stop = end < 0 ? n : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // Checked before the letters, so its a is not copied as a literal; "AM/PM" matches too but
        // writes lower case.
        if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        int k = 0;
        switch (l.unicode()) {
        case u'y':
            k = count(u'y');
            // One or two y give the last two digits of the year (2024 gives "24"), three or more
            // the four-digit year.
            out += k <= 2 ? twoDigits(d.year() % 100)
                          : QStringLiteral("%1").arg(d.year(), 4, 10, QChar(u'0'));
            break;
        case u'm':
            k = count(u'm');
            // Minutes only for m or mm after an h; separators do not reset lastLetter, so in
            // "hh:mm" mm is minutes, while mmm after h is still a month name.
            if (lastLetter == u'h' && k <= 2)
                out += k == 1 ? QString::number(t.minute()) : twoDigits(t.minute());
            else if (k == 1)
                out += QString::number(d.month());
            else if (k == 2)
                out += twoDigits(d.month());
            else
                out += locale.monthName(d.month(),
                                        k == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case u'd':
            // d and dd give the day of the month, ddd the locale's short day name, dddd and longer
            // the long one.
            k = count(u'd');
            if (k == 1)
                out += QString::number(d.day());
            else if (k == 2)
                out += twoDigits(d.day());
            else
                out += locale.dayName(d.dayOfWeek(),
                                      k == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case u'h':
            k = count(u'h');
            // Hours are always 0 to 23, also when am/pm is in the format.
            out += k == 1 ? QString::number(t.hour()) : twoDigits(t.hour());
            break;
        case u'n':
            k = count(u'n');
            out += k == 1 ? QString::number(t.minute()) : twoDigits(t.minute());
            break;
        case u's':
            k = count(u's');
            out += k == 1 ? QString::number(t.second()) : twoDigits(t.second());
            break;
        case u'z':
            k = count(u'z');
            // A single z gives the milliseconds unpadded; zz and longer pad them to three digits.
            out += k == 1 ? QString::number(t.msec())
                          : QStringLiteral("%1").arg(t.msec(), 3, 10, QChar(u'0'));
            break;
        case u't':
            k = count(u't');
            // Written with Qt's own time patterns: t gives h:mm, tt and longer h:mm:ss.
            out +=
                k == 1 ? t.toString(QStringLiteral("h:mm")) : t.toString(QStringLiteral("h:mm:ss"));
            break;
        case u'/':
            k = 1;
            // '/' becomes the locale's date separator; ':' reaches the default case and is copied
            // as it is.
            out += dateSeparator();
            break;
        default:
            // Any other character, unknown letters included, is copied one at a time.
            k = 1;
            out += c;
            break;
        }
        i += k;
        // Unknown letters become lastLetter too, so in "hxmm" the mm is a month.
        if (l.isLetter())
            lastLetter = l;
    }
    return out;
}

QString FormatFloatText(const QString& format, double value)
{
    // Only the format's first ';'-separated section is read, whatever the sign of the value.
    const QString section = format.section(u';', 0, 0);
    // The digit placeholders form one run; text before and after it is kept.
    int first = -1, last = -1;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        // '.' and ',' count only after a first 0 or #, so in "#,##0.00 Ft" the run is "#,##0.00"
        // and " Ft" is kept after it.
        if (c == u'0' || c == u'#' || ((c == u'.' || c == u',') && first >= 0)) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A format with no 0 or # comes back as literal text, without the value.
    if (first < 0)
        return section;
    const QString pattern = section.mid(first, last - first + 1);
    const int point = pattern.indexOf(u'.');
    const QString intPart = point < 0 ? pattern : pattern.left(point);
    const QString decPart = point < 0 ? QString() : pattern.mid(point + 1);
    // Any ',' in the integer part turns grouping on; where it stands does not matter, as groups
    // are always of three digits.
    const bool group = intPart.contains(u',');
    const int minInt = static_cast<int>(intPart.count(u'0'));
    const int minDec = static_cast<int>(decPart.count(u'0'));
    const int maxDec = minDec + static_cast<int>(decPart.count(u'#'));

    const QLocale locale = QLocale();
    // Rounded to the most decimals allowed, then zeros beyond the required ones are dropped: 2.5
    // with "0.0##" gives "2.500", then "2.5".
    QString digits = QString::number(std::fabs(value), 'f', maxDec);
    QString whole = digits, frac;
    if (maxDec > 0) {
        whole = digits.section(u'.', 0, 0);
        frac = digits.section(u'.', 1, 1);
        while (frac.size() > minDec && frac.endsWith(u'0'))
            frac.chop(1);
    }
    // With no required integer digit, a zero integer part is left out: 0.25 with "#.00" gives
    // ".25", with the locale's decimal point.
    if (whole == QLatin1String("0") && minInt == 0)
        whole.clear();
    while (whole.size() < minInt)
        whole.prepend(u'0');
    if (group) {
        const QString sep = locale.groupSeparator();
        // Separators go in every three digits from the right: 1234567 gives "1,234,567" where the
        // separator is ",".
        for (int pos = static_cast<int>(whole.size()) - 3; pos > 0; pos -= 3)
            whole.insert(pos, sep);
    }
    QString number = whole;
    if (!frac.isEmpty())
        number += locale.decimalPoint() + frac;
    // The minus is written only when a nonzero digit is shown, so -0.001 with "0.00" gives "0.00".
    const bool negative =
        value < 0 && (number.contains(QRegularExpression(QStringLiteral("[1-9]"))));
    return section.left(first) + (negative ? QStringLiteral("-") : QString()) + number +
           section.mid(last + 1);
}

QString NativePath(const QString& path)
{
#ifdef Q_OS_WIN
    // A folder written with '/' is shown and stored in Windows' own form, as the rest of the path.
    return QDir::toNativeSeparators(path);
#else
    // Elsewhere each backslash becomes '/', so export\lista.csv reads export/lista.csv.
    QString p = path;
    return p.replace(u'\\', u'/');
#endif
}

