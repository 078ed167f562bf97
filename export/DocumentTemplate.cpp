/*
 * Turns a template's text into rows of a work table and parses the specs those rows hold.
 * AppendTemplateLines fills the columns that ResetTemplateTable defines. ParseDataSpec splits a
 * TIP value into its source dataset and field name, and ParseAttributePairs splits attribute text
 * into name and value pairs. CutClosingMarker strips the wrapping from a stored closer.
 */
#include "export/DocumentTemplate.h"

#include "export/ExportObjects.h"
#include "platform/memtable/MemTable.h"

using platform::FieldType;

DataSpec ParseDataSpec(const QString& tip)
{
    QString rest = tip;
    const int data = rest.indexOf(QLatin1String("DATA:"));
    if (data >= 0)
        rest.remove(data, 5);
    const int group = rest.indexOf(QLatin1String("GROUP:"));
    if (group >= 0)
        rest.remove(group, 6);
    DataSpec spec;
    // When several tags appear, the last in this order wins, so Summary beats Lines and Lines
    // beats Header. Only its first occurrence is removed, so "DATA:#KQDS2:ST_CIKKNEV" gives Lines
    // and "ST_CIKKNEV".
    for (TemplateSource s :
         {TemplateSource::Header, TemplateSource::Lines, TemplateSource::Summary})
        if (rest.contains(SourceTag(s)))
            spec.source = s;
    if (spec.source != TemplateSource::None)
        rest.remove(rest.indexOf(SourceTag(spec.source)), SourceTag(spec.source).size());
    spec.fieldName = rest;
    return spec;
}

QString SourceTag(TemplateSource source)
{
    switch (source) {
    case TemplateSource::Header:
        return QStringLiteral("#KQDS1:");
    case TemplateSource::Lines:
        return QStringLiteral("#KQDS2:");
    case TemplateSource::Summary:
        return QStringLiteral("#KQDS3:");
    case TemplateSource::None:
        break;
    }
    return {};
}

QList<AttributePair> ParseAttributePairs(const QString& spec)
{
    QList<AttributePair> out;
    QString rest = spec;
    while (rest.contains(QLatin1String("=\""))) {
        const int eq = rest.indexOf(QLatin1String("=\""));
        AttributePair pair;
        pair.name = rest.left(eq).trimmed();
        const QString tail = rest.mid(eq + 2);
        // A value ends at the first quote followed by a blank. For example, id="1" n="a b" gives
        // the pairs id/1 and n/a b, and the last value loses its closing quote below.
        const int end = tail.indexOf(QLatin1String("\" "));
        QString value = (end < 0 ? tail : tail.left(end)).trimmed();
        if (value.startsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        else if (end < 0 && value.endsWith(u'"'))
            value.chop(1); // the last pair's closing quote
        pair.value = value;
        out << pair;
        rest = end < 0 ? QString() : tail.mid(end + 2);
    }
    return out;
}

void ResetTemplateTable(platform::MemTable& table)
{
    ClearWorkTable(table);
    table.addFieldDef(QStringLiteral("MEZO"), FieldType::String, 50);
    table.addFieldDef(QStringLiteral("TIP"), FieldType::String, 50);
    table.addFieldDef(QStringLiteral("SZULO"), FieldType::String, 250);
    table.addFieldDef(QStringLiteral("SZINT"), FieldType::Integer);
    table.addFieldDef(QStringLiteral("SORSZ"), FieldType::Integer);
    table.addFieldDef(QStringLiteral("ATRIB"), FieldType::String, 250);
    table.createDataSet();
}

void AppendTemplateLines(platform::MemTable& table, const QStringList& lines)
{
    QString mezo, tip;
    // SORSZ is the line's index in the input with blank lines counted, so the numbers can skip.
    // MEZO and TIP carry over from the last line that set them.
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        table.append();
        table.fieldByName(QStringLiteral("SORSZ")).setAsInteger(i);
        // A line that does not start with '-' is kept whole in ATRIB at level 0.
        if (!line.startsWith(u'-')) {
            table.fieldByName(QStringLiteral("SZINT")).setAsInteger(0);
            table.fieldByName(QStringLiteral("ATRIB")).setAsString(line);
            table.post();
            continue;
        }
        QString body = line;
        if (body.endsWith(u'|'))
            body.chop(1);
        const QStringList pieces = body.split(u'|');
        if (pieces.size() > 1)
            mezo = pieces[1];
        if (pieces.size() > 2)
            tip = pieces[2];
        // SZINT is the length of the text before the first '|'. For example,
        // --|NEV|#KQDS1:SF_ID|x="1"| gives level 2, MEZO NEV, TIP #KQDS1:SF_ID and ATRIB x="1".
        table.fieldByName(QStringLiteral("SZINT")).setAsInteger(pieces[0].size());
        table.fieldByName(QStringLiteral("MEZO")).setAsString(mezo);
        table.fieldByName(QStringLiteral("TIP")).setAsString(tip);
        table.fieldByName(QStringLiteral("ATRIB"))
            .setAsString(pieces.size() > 3 ? pieces[3] : QString());
        table.post();
    }
}

QString CutClosingMarker(const QString& stored)
{
    // Drops two leading characters and one trailing, so "--END;" gives "END". A value shorter than
    // three characters gives "".
    return stored.size() < 3 ? QString() : stored.mid(2, stored.size() - 3);
}
