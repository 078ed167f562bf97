#include "export/CsvWriter.h"

#include "export/EncodedOutput.h"
#include "export/FamilyFormat.h"
#include "platform/memtable/DataSet.h"
#include "platform/text/Cp1250.h"
#include "platform/text/NumberText.h"

#include <QHash>
#include <QLocale>
#include <charconv>
#include <vector>

using platform::DataSet;
using platform::FieldType;

namespace {

// A CSV value (see CsvValue) in Windows-1250.
QByteArray csvCp1250(const QString& value, const QString& separator)
{
    QByteArray bytes;
    platform::appendCp1250(bytes, CsvValue(value, separator));
    return bytes;
}

// The Windows-1250 byte of each UTF-16 unit in a CSV value, or -1 for a unit that may make the
// value need quotes (a line break, the separator's first character) or that the codec encodes by
// its own rules (a surrogate).
struct CsvUnits {
    explicit CsvUnits(const QString& separator) : separator(separator), bytes(0x10000)
    {
        for (size_t c = 0; c < 0x10000; ++c)
            bytes[c] = static_cast<unsigned char>(platform::cp1250Byte(static_cast<char16_t>(c)));
        for (size_t c = 0xD800; c < 0xE000; ++c)
            bytes[c] = -1;
        bytes[u'\r'] = bytes[u'\n'] = -1;
        bytes[separator.isEmpty() ? u'\r' : separator.front().unicode()] = -1;
    }
    QString separator;
    std::vector<qint16> bytes;
};

// A CSV value of n UTF-16 units in Windows-1250. The common value, one that needs no quotes and
// has no surrogate, is encoded in one pass; any other goes through CsvValue.
void addCsvValue(EncodedOutput& out, const QChar* p, qsizetype n, const CsvUnits& csv)
{
    char* d = out.grow(n);
    bool plain = n == 0 || p[0] != u'"';
    for (qsizetype i = 0; plain && i < n; ++i) {
        const qint16 b = csv.bytes[p[i].unicode()];
        if (b < 0)
            plain = false;
        else
            d[i] = static_cast<char>(b);
    }
    if (plain)
        return;
    out.take(n);
    out.addBytes(csvCp1250(QString(p, n), csv.separator));
}

// A text that holds a document in rich text format goes out empty.
bool isRtf(const QString& text)
{
    return text.contains(u'\\') && text.contains(QLatin1String("\\rtf1"), Qt::CaseInsensitive);
}

} // namespace

WriteResult CsvWriter::write(const DataSet& ds, QIODevice& device,
                             const ExportOptions& options) const
{
    EncodedOutput out(device, false);
    const QString& sep = options.separator;
    const std::vector<int> fields = exportedFields(ds, options.visibleOnly);
    if (!options.noHeader) {
        QString header;
        for (int i : fields) {
            const platform::Field& f = ds.field(i);
            header += CsvValue(options.useLabels ? f.displayLabel() : f.fieldName(), sep) + sep;
        }
        out.addLine(header);
    }
    const int records = ds.recordCount();
    RecordProgress progress(options.progress, records);
    const int last = ds.fieldCount() - 1;
    // What each column needs, decided once.
    struct Column {
        int index;
        FieldType type;
        bool memo, floatFormat, dateFormat, mayHoldRtf, lastOfAll, dateTime;
        bool plainText; // texts and integers: the value's own text
        bool number;    // floats: the locale's shortest text, as the field gives it
        QHash<qint64, QByteArray> dateTexts; // the CSV bytes of date values met already
    };
    std::vector<Column> columns;
    for (int i : fields) {
        const FieldType type = ds.field(i).dataType();
        columns.push_back({i,
                           type,
                           type == FieldType::Memo,
                           !options.floatFormat.isEmpty() && type == FieldType::Float,
                           !options.dateFormat.isEmpty() && platform::isDateTimeType(type),
                           !platform::isNumericType(type) && !platform::isDateTimeType(type),
                           options.noLastSeparator && i == last,
                           type == FieldType::DateTime || type == FieldType::TimeStamp,
                           type == FieldType::String || type == FieldType::WideString ||
                               platform::isIntegerType(type),
                           type == FieldType::Float || type == FieldType::Currency,
                           {}});
    }
    const bool floatPoint = options.floatFormat.contains(u'.');
    // Each value goes straight into the encoded text, the separator encoded once.
    QByteArray sepBytes;
    platform::appendCp1250(sepBytes, sep);
    const QByteArray lineEnd("\r\n");
    const CsvUnits csvUnits(sep);
    const platform::NumberText numberText{QLocale()}; // the locale the fields' own texts use
    char16_t buffer[platform::NumberText::kMaxUnits]; // a number's text
    for (int row = 0; row < records; ++row) {
        for (Column& c : columns) {
            const QVariant v = c.memo ? QVariant() : ds.rowValue(row, c.index);
            QString value;
            const QChar* units = nullptr; // or the value's count units here
            qsizetype count = 0;
            const QByteArray* encoded = nullptr; // or its CSV bytes here
            if (c.memo || !v.isValid() || v.isNull()) {
                // a memo gives an empty value, so does NULL
            } else if (c.floatFormat) {
                value = FormatFloatText(options.floatFormat, v.toDouble());
                if (floatPoint) {
                    const int comma = value.indexOf(u',');
                    if (comma >= 0)
                        value[comma] = u'.';
                }
            } else if (c.dateFormat) {
                value = FormatDateTimeText(options.dateFormat, platform::valueDateTime(c.type, v));
            } else if (c.dateTime) {
                const QDateTime dt = v.toDateTime();
                const qint64 key =
                    dt.date().toJulianDay() * 86400000 + dt.time().msecsSinceStartOfDay();
                auto it = c.dateTexts.constFind(key);
                if (it == c.dateTexts.constEnd()) {
                    if (c.dateTexts.size() > 20000)
                        c.dateTexts.clear();
                    it = c.dateTexts.insert(key, csvCp1250(platform::valueText(c.type, v), sep));
                }
                encoded = &*it;
            } else if (c.plainText) {
                // the value's own text; texts and integers go out from where they are, without
                // a string of their own
                const int typeId = v.typeId();
                if (typeId == QMetaType::QString) {
                    const QString& text = *static_cast<const QString*>(v.constData());
                    if (!(c.mayHoldRtf && isRtf(text))) {
                        units = text.constData();
                        count = text.size();
                    }
                } else if (typeId == QMetaType::LongLong || typeId == QMetaType::Int) {
                    // as QVariant converts them: ASCII digits after a '-'
                    char digits[24];
                    const auto end =
                        std::to_chars(digits, digits + sizeof digits, v.toLongLong()).ptr;
                    count = end - digits;
                    for (qsizetype k = 0; k < count; ++k)
                        buffer[k] = static_cast<char16_t>(digits[k]);
                    units = reinterpret_cast<const QChar*>(buffer);
                } else {
                    value = v.toString();
                    if (c.mayHoldRtf && isRtf(value))
                        value.clear();
                }
            } else if (c.number) {
                const double d = v.toDouble();
                count = numberText.write(d, buffer);
                if (count >= 0)
                    units = reinterpret_cast<const QChar*>(buffer);
                else
                    value = numberText(d);
            } else {
                value = platform::valueText(c.type, v);
                if (c.mayHoldRtf && isRtf(value))
                    value.clear();
            }
            if (encoded)
                out.addBytes(*encoded);
            else if (units)
                addCsvValue(out, units, count, csvUnits);
            else
                addCsvValue(out, value.constData(), value.size(), csvUnits);
            if (!c.lastOfAll)
                out.addBytes(sepBytes);
        }
        out.addBytes(lineEnd);
        progress.step();
    }
    if (!out.finish())
        return {false, out.errorString()};
    return {};
}

QString CsvValue(const QString& value, const QString& separator)
{
    bool quote = value.startsWith(u'"');
    if (!quote) {
        const QChar first = separator.isEmpty() ? QChar(u'\r') : separator.front();
        for (QChar c : value)
            if (c == u'\r' || c == u'\n' || c == first) {
                quote = c != first || separator.size() == 1 || value.contains(separator);
                if (quote)
                    break;
            }
    }
    if (!quote)
        return value;
    QString inner = value;
    inner.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + inner + u'"';
}
