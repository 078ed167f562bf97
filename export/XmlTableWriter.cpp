/*
 * Writes a dataset as an XML document. tableName gives the root element, from the query's
 * statement or the dataset's object name. write builds each field's tags once, then adds one "row"
 * element per record, with values formatted by appendXmlValue, to an EncodedOutput. A write
 * failure surfaces only from finish, as the WriteResult message.
 */
#include "export/XmlTableWriter.h"

#include "export/EncodedOutput.h"
#include "export/ExportTarget.h"
#include "export/XmlText.h"
#include "platform/memtable/DataSet.h"
#include "platform/sql/MsQuery.h"
#include "runtime/Environment.h"

#include <QRegularExpression>
#include <QStringList>
#include <cstdio>

using platform::FieldType;

namespace {

// A value of the XML format: NULL, a number with a point, a date "yyyy-mm-dd hh:nn:ss" or the
// text in a CDATA section.
void appendXmlValue(QString& out, FieldType type, const QVariant& v)
{
    // A null value is written bare while the text "NULL" goes inside CDATA, so the two stay
    // distinct.
    if (!v.isValid() || v.isNull()) {
        out += QLatin1String("NULL");
        return;
    }
    if (platform::isNumericType(type)) {
        out += FloatToDotStr(v.toDouble());
    } else if (type == FieldType::Date || type == FieldType::DateTime) {
        // A Date field is padded with 00:00:00, so both date types share one layout.
        const QDateTime dt =
            type == FieldType::Date ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
        const QDate d = dt.date();
        const QTime t = dt.time();
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(),
                      d.day(), t.hour(), t.minute(), t.second());
        out += QLatin1String(buf);
    } else {
        // A "]]>" inside the value would end the section: it is split over two sections.
        QString text = XmlText(platform::valueText(type, v));
        // "a]]>b" becomes "a]]]]><![CDATA[>b", which a reader joins back into "a]]>b".
        if (text.contains(QLatin1String("]]>")))
            text.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
        out += QLatin1String("<![CDATA[");
        out += text;
        out += QLatin1String("]]>");
    }
}

} // namespace

QString XmlTableWriter::tableName(const platform::DataSet& ds)
{
    QString name;
    if (IsQueryDataSet(&ds)) {
        // The cast is valid because IsQueryDataSet was checked just above.
        QString sql = static_cast<const platform::MsQuery&>(ds).sql();
        // Traced on "select * from [dbo].[Vevo] where x": removing the prefix and the quotes
        // leaves "dbo.Vevo where x", removing "dbo." leaves "Vevo where x", and cutting at the
        // first blank gives "Vevo".
        sql = RemoveFirst(sql, QStringLiteral("select * from ")).trimmed();
        // A quoted identifier ([dbo].[Vevo], "Vevo") names the table without its quotes.
        static const QRegularExpression quotes(QStringLiteral("[\\[\\]\"`]"));
        sql.remove(quotes);
        sql = RemoveFirst(sql, QStringLiteral("dbo.")).trimmed();
        const int blank = sql.indexOf(QRegularExpression(QStringLiteral("\\s")));
        name = blank < 0 ? sql : sql.left(blank);
    } else {
        name = DataSetObjectName(&ds);
    }
    // "dbo." is removed again here for object names. An empty name falls back to "export".
    return XmlName(RemoveFirst(name.toLower(), QStringLiteral("dbo.")), QStringLiteral("export"));
}

WriteResult XmlTableWriter::write(const platform::DataSet& ds, QIODevice& device,
                                  const ExportOptions& options) const
{
    const QString table = tableName(ds);
    EncodedOutput out(device, true);
    out.add(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<") + table +
            QStringLiteral(">\r\n"));
    const int records = ds.recordCount();
    RecordProgress progress(options.progress, records);
    QStringList open, close;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        // A field with an empty name gets the tag "_".
        const QString tag = XmlName(ds.field(i).fieldName().toLower(), QStringLiteral("_"));
        open << QStringLiteral("    <") + tag + u'>';
        close << QStringLiteral("</") + tag + QStringLiteral(">\r\n");
    }
    // Records are read by index through rowValue, not by moving the dataset's cursor.
    for (int row = 0; row < records; ++row) {
        QString rec = QStringLiteral("  <row>\r\n");
        for (int i = 0; i < ds.fieldCount(); ++i) {
            rec += open[i];
            appendXmlValue(rec, ds.field(i).dataType(), ds.rowValue(row, i));
            rec += close[i];
        }
        rec += QLatin1String("  </row>\r\n");
        out.add(rec);
        progress.step();
    }
    out.add(QStringLiteral("</") + table + QStringLiteral(">\r\n"));
    // Write errors are reported only here, after every record has been added.
    if (!out.finish())
        return {false, out.errorString()};
    return {};
}
