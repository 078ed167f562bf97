/*
 * Converts values between a dataset's stored form and the field types. toFieldValue turns any
 * incoming QVariant into a type's stored form (qint64 for the integer types, double, bool, QDate,
 * QTime, local QDateTime, QString or QByteArray), or raises an Error when it cannot. A Field reads
 * and writes its owner's current row through the protected fieldValue and setFieldValue. It
 * converts on the way out with asString, asInteger and the other getters, and on the way in with
 * setValue or its typed shortcuts. Text is parsed and formatted in the default locale, with
 * fallbacks, and dates travel as day numbers from kDateZero with the time as a day fraction.
 */
#include "platform/memtable/Field.h"

#include "platform/Error.h"
#include "platform/memtable/DataSet.h"
#include "platform/memtable/TableData.h"

#include <QLocale>
#include <cmath>

namespace platform {

namespace {

// The day the family's date-time numbers count from (day 0).
const QDate kDateZero(1899, 12, 30);

QLocale locale()
{
    QLocale l; // the default locale: the system's unless a program or test set another
    // Formatted numbers carry no thousands separators.
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

QString timeFormat(const QLocale& l)
{
    // The long time format without a time zone.
    QString f = l.timeFormat(QLocale::LongFormat);
    f.remove(QLatin1Char('t'));
    return f.trimmed();
}

QString fieldError(const Field& f, const QString& what)
{
    return QStringLiteral("A(z) %1 mező: %2").arg(f.fieldName(), what);
}

// Tries the default locale, then the C locale, then the C locale with commas turned into points.
// The first success is stored in out; out is left untouched when all three fail.
bool parseDouble(const QString& s, double* out)
{
    bool ok = false;
    const QString t = s.trimmed();
    double d = locale().toDouble(t, &ok);
    if (!ok)
        d = QLocale::c().toDouble(t, &ok);
    if (!ok) {
        QString u = t;
        u.replace(QLatin1Char(','), QLatin1Char('.'));
        d = QLocale::c().toDouble(u, &ok);
    }
    if (ok)
        *out = d;
    return ok;
}

// Plain C digits are tried first, then the default locale's form, and out is written only on
// success. A fractional text such as "2.5" fails both.
bool parseInteger(const QString& s, qint64* out)
{
    bool ok = false;
    const QString t = s.trimmed();
    qint64 v = t.toLongLong(&ok);
    if (!ok)
        v = locale().toLongLong(t, &ok);
    if (ok)
        *out = v;
    return ok;
}

bool parseBoolean(const QString& s, bool* out)
{
    const QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    // "T", "Tr", "True", "Y", "Igen", "1" are true; their opposites false.
    auto prefixOf = [&t](const char* word) {
        // Checks whether the text is a prefix of the word, letter case ignored. So "y" and "IG"
        // give true, "n" and "ne" give false, and blank text fails.
        return QString::fromLatin1(word).startsWith(t, Qt::CaseInsensitive);
    };
    if (prefixOf("True") || prefixOf("Yes") || prefixOf("Igen") || t == QLatin1String("1")) {
        *out = true;
        return true;
    }
    if (prefixOf("False") || prefixOf("No") || prefixOf("Nem") || t == QLatin1String("0")) {
        *out = false;
        return true;
    }
    return false;
}

// Tries the locale's short and long forms, then ISO, then the fixed patterns in order, stopping at
// the first valid date. An invalid QDate means nothing matched.
QDate parseDate(const QString& s)
{
    const QString t = s.trimmed();
    const QLocale l = locale();
    QDate d = l.toDate(t, QLocale::ShortFormat);
    if (!d.isValid())
        d = l.toDate(t, QLocale::LongFormat);
    // Qt's ISO date takes any punctuation and ignores what follows the tenth character, which
    // would drop the time of "2024.03.31. 02:30": only a text of the date alone is tried so.
    if (!d.isValid() && t.size() == 10)
        d = QDate::fromString(t, Qt::ISODate);
    static const char* const formats[] = {"yyyy.MM.dd.", "yyyy.MM.dd", "yyyy. MM. dd.",
                                          "yyyy-MM-dd",  "yyyyMMdd",   "dd.MM.yyyy"};
    for (const char* f : formats) {
        if (d.isValid())
            break;
        d = QDate::fromString(t, QString::fromLatin1(f));
    }
    return d;
}

// Tries the locale's long time without zone, its short time, ISO with milliseconds, then H:mm:ss
// and H:mm. For example, "7:05" is caught by the last if nothing before it matches.
QTime parseTime(const QString& s)
{
    const QString t = s.trimmed();
    const QLocale l = locale();
    QTime v = l.toTime(t, timeFormat(l));
    if (!v.isValid())
        v = l.toTime(t, QLocale::ShortFormat);
    if (!v.isValid())
        v = QTime::fromString(t, Qt::ISODateWithMs);
    if (!v.isValid())
        v = QTime::fromString(t, QStringLiteral("H:mm:ss"));
    if (!v.isValid())
        v = QTime::fromString(t, QStringLiteral("H:mm"));
    return v;
}

QDateTime parseDateTime(const QString& s)
{
    const QString t = s.trimmed();
    QDateTime v = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (v.isValid())
        return v;
    // A date, optionally followed by a time after the last blank.
    QDate d = parseDate(t);
    if (d.isValid())
        return QDateTime(d, QTime(0, 0));
    const int blank = t.lastIndexOf(QLatin1Char(' '));
    if (blank > 0) {
        d = parseDate(t.left(blank));
        const QTime tm = parseTime(t.mid(blank + 1));
        if (d.isValid() && tm.isValid())
            return QDateTime(d, tm);
    }
    return {};
}

// The largest magnitude a double may have to convert to a 64-bit integer (2^63).
constexpr double kInt64Limit = 9223372036854775808.0;

bool fitsInt64(double d)
{
    // 2^63 is exactly representable, so the strict upper bound keeps the cast to qint64 defined.
    // -2^63, the smallest qint64, is still allowed.
    return d >= -kInt64Limit && d < kInt64Limit; // false for NaN too
}

QString rangeError(const QString& value, FieldType type)
{
    return QStringLiteral("A(z) %1 érték kívül esik a(z) %2 típus tartományán.")
        .arg(value, fieldTypeName(type));
}

double dateTimeToNumber(const QDateTime& dt)
{
    const double days = static_cast<double>(kDateZero.daysTo(dt.date()));
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Whole days from kDateZero plus the time as a day fraction; before day zero the fraction is
    // subtracted. So 1899-12-29 06:00 gives -1 - 0.25 = -1.25, and 1900-01-01 12:00 gives 2.5.
    return days >= 0 ? days + frac : days - frac;
}

// An invalid QDateTime when the number lies outside the supported dates (or is not finite).
QDateTime numberToDateTime(double v)
{
    static const double first = static_cast<double>(kDateZero.daysTo(QDate(1, 1, 1)));
    static const double last = static_cast<double>(kDateZero.daysTo(QDate(9999, 12, 31)));
    // The bounds are the day numbers of 0001-01-01 and 9999-12-31, widened by one day so fractions
    // on those edge days pass. NaN fails because every comparison with it is false.
    if (!(v > first - 1 && v < last + 1))
        return {};
    // trunc and fabs reverse dateTimeToNumber: -1.25 gives day -1 and 0.25 of a day, that is
    // 1899-12-29 06:00.
    const double days = std::trunc(v);
    const double frac = std::fabs(v - days);
    const QDate d = kDateZero.addDays(static_cast<qint64>(days));
    const int ms = static_cast<int>(std::llround(frac * 86400000.0));
    return QDateTime(d, QTime(0, 0)).addMSecs(ms);
}

} // namespace

bool isSupportedDate(const QDate& d)
{
    static const QDate first(1, 1, 1), last(9999, 12, 31);
    // Limits dates to years 1 through 9999, the same range numberToDateTime keeps.
    return d.isValid() && d >= first && d <= last;
}

bool isTextType(FieldType t)
{
    return t == FieldType::String || t == FieldType::WideString || t == FieldType::Memo;
}

bool hasSize(FieldType t)
{
    return t == FieldType::String || t == FieldType::WideString;
}

bool isNumericType(FieldType t)
{
    switch (t) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Currency:
        return true;
    default:
        return false;
    }
}

bool isIntegerType(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::SmallInt || t == FieldType::LargeInt;
}

bool isDateTimeType(FieldType t)
{
    return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime ||
           t == FieldType::TimeStamp;
}

bool isNumberValue(const QVariant& v)
{
    // Only the variant's stored type is looked at, so a numeric text such as "5" is not a number
    // value.
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString fieldTypeName(FieldType t)
{
    // Unknown, and any value outside the listed cases, gives "Unknown".
    switch (t) {
    case FieldType::String:
        return QStringLiteral("String");
    case FieldType::WideString:
        return QStringLiteral("WideString");
    case FieldType::Memo:
        return QStringLiteral("Memo");
    case FieldType::Integer:
        return QStringLiteral("Integer");
    case FieldType::SmallInt:
        return QStringLiteral("SmallInt");
    case FieldType::LargeInt:
        return QStringLiteral("LargeInt");
    case FieldType::Float:
        return QStringLiteral("Float");
    case FieldType::Currency:
        return QStringLiteral("Currency");
    case FieldType::Boolean:
        return QStringLiteral("Boolean");
    case FieldType::Date:
        return QStringLiteral("Date");
    case FieldType::Time:
        return QStringLiteral("Time");
    case FieldType::DateTime:
        return QStringLiteral("DateTime");
    case FieldType::TimeStamp:
        return QStringLiteral("TimeStamp");
    case FieldType::Bytes:
        return QStringLiteral("Bytes");
    case FieldType::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

QString formatDate(const QDate& d)
{
    return d.isValid() ? locale().toString(d, QLocale::ShortFormat) : QString();
}

QString formatTime(const QTime& t)
{
    if (!t.isValid())
        return {};
    const QLocale l = locale();
    // Uses the same zone-free long format that parseTime tries first.
    return l.toString(t, timeFormat(l));
}

QString formatDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    // Date and time are joined by one blank, which parseDateTime splits at its last blank.
    return formatDate(dt.date()) + QLatin1Char(' ') + formatTime(dt.time());
}

QString formatFloat(double v)
{
    // FloatingPointShortest writes the fewest digits that still give back the same double, e.g.
    // 0.1.
    return locale().toString(v, 'g', QLocale::FloatingPointShortest);
}

QVariant toFieldValue(FieldType type, const QVariant& v)
{
    // Null or invalid input gives null for every type. Blank text also gives null for the numeric,
    // Boolean and date-time types. Anything else comes back in the type's stored form or raises an
    // Error.
    if (!v.isValid() || v.isNull())
        return {};
    const int vt = v.metaType().id();
    const bool isText =
        vt == QMetaType::QString || vt == QMetaType::QByteArray || vt == QMetaType::QChar;
    auto fail = [&]() -> QVariant {
        throw Error(QStringLiteral("'%1' nem alakítható %2 típusú értékké.")
                        .arg(v.toString(), fieldTypeName(type)));
    };
    switch (type) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo:
        switch (vt) {
        case QMetaType::Bool:
            // Booleans become "T" and "F", which parseBoolean reads back as true and false.
            return QString(v.toBool() ? QStringLiteral("T") : QStringLiteral("F"));
        case QMetaType::Double:
        case QMetaType::Float:
            return formatFloat(v.toDouble());
        case QMetaType::QDate:
            return formatDate(v.toDate());
        case QMetaType::QTime:
            return formatTime(v.toTime());
        case QMetaType::QDateTime:
            return formatDateTime(v.toDateTime());
        default:
            return v.toString();
        }
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt: {
        qint64 i = 0;
        if (isText) {
            if (v.toString().trimmed().isEmpty())
                return {};
            // A whole number in float notation is also taken: "1e3" fails the integer parse,
            // parses as 1000.0 and is kept. "2.5" is refused.
            if (!parseInteger(v.toString(), &i)) {
                double d = 0;
                if (!parseDouble(v.toString(), &d) || d != std::trunc(d))
                    return fail();
                if (!fitsInt64(d))
                    throw Error(rangeError(v.toString(), type));
                i = static_cast<qint64>(d);
            }
        } else if (vt == QMetaType::Double || vt == QMetaType::Float) {
            // Rounds half away from zero, so 2.5 stores 3 and -2.5 stores -3.
            const double d = std::round(v.toDouble());
            if (!fitsInt64(d))
                throw Error(rangeError(formatFloat(v.toDouble()), type));
            i = static_cast<qint64>(d);
        } else if (vt == QMetaType::Bool) {
            i = v.toBool() ? 1 : 0;
        } else {
            bool ok = false;
            i = v.toLongLong(&ok);
            if (!ok)
                return fail();
        }
        // Only SmallInt and Integer are range-checked here; every integer type is stored as
        // qint64.
        if (type == FieldType::SmallInt && (i < -32768 || i > 32767))
            throw Error(
                QStringLiteral("A(z) %1 érték kívül esik a kis egész szám tartományán.").arg(i));
        if (type == FieldType::Integer && (i < INT32_MIN || i > INT32_MAX))
            throw Error(
                QStringLiteral("A(z) %1 érték kívül esik az egész szám tartományán.").arg(i));
        return QVariant::fromValue<qint64>(i);
    }
    case FieldType::Float:
    case FieldType::Currency: {
        double d = 0;
        if (isText) {
            if (v.toString().trimmed().isEmpty())
                return {};
            if (!parseDouble(v.toString(), &d))
                return fail();
        } else if (vt == QMetaType::QDateTime || vt == QMetaType::QDate) {
            // A date or date-time becomes its day number through dateTimeToNumber, and a QDate
            // counts as its midnight.
            d = dateTimeToNumber(v.toDateTime());
        } else {
            bool ok = false;
            d = v.toDouble(&ok);
            if (!ok)
                return fail();
        }
        // Currency keeps four decimals: 1.23456 becomes round(12345.6) / 10000 = 1.2346.
        if (type == FieldType::Currency)
            d = std::round(d * 10000.0) / 10000.0;
        return d;
    }
    case FieldType::Boolean: {
        if (isText) {
            bool b = false;
            if (v.toString().trimmed().isEmpty())
                return {};
            if (!parseBoolean(v.toString(), &b))
                return fail();
            return b;
        }
        if (vt == QMetaType::Bool)
            return v.toBool();
        bool ok = false;
        // Any value convertible to a number is accepted, and a nonzero value counts as true.
        const double d = v.toDouble(&ok);
        if (!ok)
            return fail();
        return d != 0;
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
    case FieldType::TimeStamp: {
        QDateTime dt;
        if (isText) {
            const QString s = v.toString();
            if (s.trimmed().isEmpty())
                return {};
            // A Time field first tries the text as a time alone, then takes the time part of a
            // full date-time.
            if (type == FieldType::Time) {
                const QTime t = parseTime(s);
                if (!t.isValid()) {
                    dt = parseDateTime(s);
                    if (!dt.isValid())
                        return fail();
                } else {
                    return t;
                }
            } else {
                dt = parseDateTime(s);
            }
        } else if (vt == QMetaType::QDate) {
            const QDate d = v.toDate();
            // A date of a Date field: only whether its midnight exists locally is asked, from the
            // table's cache of local date-times (building one asks the C library for the zone).
            if (type == FieldType::Date && isSupportedDate(d)) {
                if (!Column::decode(FieldType::DateTime, d.toJulianDay() * 86400000)
                         .toDateTime()
                         .isValid())
                    return fail();
                return d;
            }
            dt = QDateTime(d, QTime(0, 0));
        } else if (vt == QMetaType::QTime) {
            if (type == FieldType::Time)
                return v.toTime();
            // For the other date-time types, a time alone stands for that time on day zero.
            dt = QDateTime(kDateZero, v.toTime());
        } else if (vt == QMetaType::QDateTime) {
            dt = v.toDateTime();
        } else {
            bool ok = false;
            // Other values are read as day numbers of the kind dateTimeToNumber makes.
            const double d = v.toDouble(&ok);
            if (!ok)
                return fail();
            dt = numberToDateTime(d);
            if (!dt.isValid())
                throw Error(rangeError(formatFloat(d), type));
        }
        if (!dt.isValid())
            return fail();
        if (type == FieldType::Time)
            return dt.time();
        // Checked before Date and DateTime return, so only years 1 to 9999 are stored for them;
        // Time has already returned.
        if (!isSupportedDate(dt.date()))
            throw Error(rangeError(v.toString(), type));
        if (type == FieldType::Date)
            return dt.date();
        // Local wall-clock time; time zones play no part in the family's tables.
        const QDateTime local(dt.date(), dt.time());
        // A wall-clock time skipped by a daylight-saving change gives an invalid local QDateTime.
        // It raises an Error instead of being moved.
        if (!local.isValid())
            throw Error(
                QStringLiteral("A(z) %1 időpont nem létezik a helyi időben (az óraátállítás "
                               "kihagyja).")
                    .arg(formatDate(dt.date()) + QLatin1Char(' ') + formatTime(dt.time())));
        return local;
    }
    case FieldType::Bytes:
        // Text becomes its UTF-8 bytes; other values are converted as byte arrays.
        if (vt == QMetaType::QString)
            return v.toString().toUtf8();
        return v.toByteArray();
    case FieldType::Unknown:
        break;
    }
    // Unknown fields keep the value as given.
    return v;
}

Field::Field(DataSet* owner, int index, const FieldDef& def)
    : owner_(owner), index_(index), def_(def)
{}

int Field::displayWidth() const
{
    // An explicit width, zero included, wins. Otherwise String and WideString use their size, or
    // 20 when it is not positive, and the other types use a fixed width per type.
    if (displayWidth_ >= 0)
        return displayWidth_;
    switch (def_.type) {
    case FieldType::String:
    case FieldType::WideString:
        return def_.size > 0 ? def_.size : 20;
    case FieldType::SmallInt:
        return 6;
    case FieldType::Integer:
        return 11;
    case FieldType::LargeInt:
        return 15;
    case FieldType::Boolean:
        return 5;
    case FieldType::Date:
        return 10;
    case FieldType::Time:
        return 10;
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return 18;
    default:
        return 10;
    }
}

bool Field::isNull() const
{
    // Reads through the owner, so while inserting or editing it reflects the edit buffer.
    const QVariant v = owner_->fieldValue(index_);
    return !v.isValid() || v.isNull();
}

QVariant Field::value() const
{
    return owner_->fieldValue(index_);
}

QString Field::asString() const
{
    return valueText(def_.type, value());
}

QString valueText(FieldType type, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (type) {
    case FieldType::Boolean:
        // Booleans are written as "True" and "False", which parseBoolean reads back; null gives an
        // empty string.
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Float:
    case FieldType::Currency:
        return formatFloat(v.toDouble());
    case FieldType::Date:
        return formatDate(v.toDate());
    case FieldType::Time:
        return formatTime(v.toTime());
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return formatDateTime(v.toDateTime());
    default:
        return v.toString();
    }
}

qint64 Field::asInteger() const
{
    const QVariant v = value();
    // Null reads as 0, and Float and Currency round half away from zero, so 2.5 gives 3. Text must
    // be an integer literal here, so "1e3" raises an Error even though setValue takes it for
    // integer fields.
    if (!v.isValid() || v.isNull())
        return 0;
    if (isIntegerType(def_.type))
        return v.toLongLong();
    if (def_.type == FieldType::Float || def_.type == FieldType::Currency)
        return std::llround(v.toDouble());
    if (def_.type == FieldType::Boolean)
        return v.toBool() ? 1 : 0;
    if (isTextType(def_.type)) {
        qint64 i = 0;
        if (v.toString().trimmed().isEmpty())
            return 0;
        if (!parseInteger(v.toString(), &i))
            throw Error(fieldError(
                *this, QStringLiteral("'%1' nem érvényes egész szám.").arg(v.toString())));
        return i;
    }
    throw Error(fieldError(*this, QStringLiteral("az érték nem olvasható egész számként.")));
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    if (isNumericType(def_.type))
        return v.toDouble();
    if (def_.type == FieldType::Boolean)
        return v.toBool() ? 1 : 0;
    // A Time field gives only its day fraction: 06:00 gives 0.25.
    if (def_.type == FieldType::Time)
        return v.toTime().msecsSinceStartOfDay() / 86400000.0;
    if (isDateTimeType(def_.type))
        return dateTimeToNumber(v.toDateTime());
    if (isTextType(def_.type)) {
        double d = 0;
        if (v.toString().trimmed().isEmpty())
            return 0;
        if (!parseDouble(v.toString(), &d))
            throw Error(
                fieldError(*this, QStringLiteral("'%1' nem érvényes szám.").arg(v.toString())));
        return d;
    }
    throw Error(fieldError(*this, QStringLiteral("az érték nem olvasható számként.")));
}

QDateTime valueDateTime(FieldType type, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    // Date fields give midnight and Time fields give the time on day zero, matching the numbers
    // dateTimeToNumber makes. Other types give an invalid QDateTime.
    switch (type) {
    case FieldType::Date:
        return QDateTime(v.toDate(), QTime(0, 0));
    case FieldType::Time:
        return QDateTime(kDateZero, v.toTime());
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return v.toDateTime();
    default:
        return {};
    }
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    switch (def_.type) {
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return valueDateTime(def_.type, v);
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt: {
        // Numeric fields are read as day numbers, so 2.5 gives 1900-01-01 12:00. Numbers beyond
        // years 1 to 9999 raise an Error.
        const QDateTime dt = numberToDateTime(v.toDouble());
        if (!dt.isValid())
            throw Error(fieldError(*this, rangeError(asString(), FieldType::DateTime)));
        return dt;
    }
    default:
        break;
    }
    if (isTextType(def_.type)) {
        if (v.toString().trimmed().isEmpty())
            return {};
        const QDateTime dt = parseDateTime(v.toString());
        if (!dt.isValid())
            throw Error(
                fieldError(*this, QStringLiteral("'%1' nem érvényes dátum.").arg(v.toString())));
        return dt;
    }
    throw Error(fieldError(*this, QStringLiteral("az érték nem olvasható dátumként.")));
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return false;
    if (def_.type == FieldType::Boolean)
        return v.toBool();
    if (isNumericType(def_.type))
        return v.toDouble() != 0;
    if (isTextType(def_.type)) {
        bool b = false;
        // Text is not checked for blankness first, so empty text fails parseBoolean and raises an
        // Error instead of reading as false.
        if (!parseBoolean(v.toString(), &b))
            throw Error(fieldError(
                *this, QStringLiteral("'%1' nem érvényes logikai érték.").arg(v.toString())));
        return b;
    }
    throw Error(fieldError(*this, QStringLiteral("az érték nem olvasható logikai értékként.")));
}

void Field::setValue(const QVariant& v)
{
    // A read-only field is refused before any conversion. A conversion Error is raised again with
    // the field's name added.
    if (readOnly_)
        throw Error(QStringLiteral("A(z) %1 mező nem módosítható.").arg(def_.name));
    QVariant converted;
    try {
        converted = toFieldValue(def_.type, v);
    } catch (const Error& e) {
        throw Error(fieldError(*this, e.message()));
    }
    // The owner stores the converted value, and raises an Error outside insert or edit.
    owner_->setFieldValue(index_, converted);
}

// The typed setters store a value that needs no conversion for the field's type as it is (the
// conversion would give the same value); anything else, and every refusal, goes through setValue.

void Field::setAsString(const QString& s)
{
    if (isTextType(def_.type) && !readOnly_) {
        // The string is stored as given, the same value toFieldValue returns for a text type.
        owner_->setFieldValue(index_, QVariant(s));
        return;
    }
    setValue(s);
}

void Field::setAsInteger(qint64 v)
{
    // Mirrors the range checks in toFieldValue. A value that fails them goes through setValue,
    // which raises its Error with the field name.
    const bool fits = def_.type == FieldType::LargeInt ||
                      (def_.type == FieldType::Integer && v >= INT32_MIN && v <= INT32_MAX) ||
                      (def_.type == FieldType::SmallInt && v >= -32768 && v <= 32767);
    if (fits && !readOnly_) {
        owner_->setFieldValue(index_, QVariant::fromValue<qint64>(v));
        return;
    }
    setValue(QVariant::fromValue<qint64>(v));
}

void Field::setAsFloat(double v)
{
    // Currency is rounded to four decimals here, just as toFieldValue rounds it.
    if ((def_.type == FieldType::Float || def_.type == FieldType::Currency) && !readOnly_) {
        owner_->setFieldValue(
            index_,
            QVariant(def_.type == FieldType::Currency ? std::round(v * 10000.0) / 10000.0 : v));
        return;
    }
    setValue(v);
}

void Field::setAsDateTime(const QDateTime& v)
{
    // Always goes through setValue, so the date-range and daylight-saving checks apply. An invalid
    // date-time stores null.
    setValue(v.isValid() ? QVariant(v) : QVariant());
}

void Field::setAsBoolean(bool v)
{
    if (def_.type == FieldType::Boolean && !readOnly_) {
        owner_->setFieldValue(index_, QVariant(v));
        return;
    }
    setValue(v);
}

void Field::clear()
{
    // Stores null through setValue, so a read-only field raises an Error.
    setValue(QVariant());
}

} // namespace platform
