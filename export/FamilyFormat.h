#pragma once

#include <QDateTime>
#include <QString>

// The family's format strings for dates and numbers, and its file paths on this platform.

// Date and time by a family format: y yy yyyy, m mm mmm mmmm (minutes after h), d dd ddd dddd,
// h hh, n nn (nnn too: two digits), s ss, z zzz, t (short time), tt (long time), am/pm,
// "/" and ":" as the locale's separators, text in quotes kept.
QString FormatDateTimeText(const QString& format, const QDateTime& value);

// A number by a family format such as "0.00", "#,##0.00" or "0.###": "0" a digit always
// written, "#" a digit when there is one, "," in the integer part groups thousands, "." the
// decimal point; the result uses the locale's separators. Text outside these stays as it is.
QString FormatFloatText(const QString& format, double value);

// A path as the family stores it ("export\\lista.csv") in this platform's form.
QString NativePath(const QString& path);

