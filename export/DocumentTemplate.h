#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {
class MemTable;
}

// The document template format (tag format "KQDS"): structure lines "-|element|data|attributes"
// and the data source and attribute texts of their pieces.

// The dataset a data piece takes its value from.
enum class TemplateSource { None = 0, Header = 1, Lines = 2, Summary = 3 };

struct DataSpec {
    TemplateSource source = TemplateSource::None;
    QString fieldName;
};

// "DATA:#KQDS1:SF_KELTE" -> header set, SF_KELTE.
DataSpec ParseDataSpec(const QString& tip);

// The tag of a source: "#KQDS1:", "#KQDS2:", "#KQDS3:".
QString SourceTag(TemplateSource source);

struct AttributePair {
    QString name;
    QString value;
};
// name="value" pairs separated by blanks (the attribute text without its "ATRIB:").
QList<AttributePair> ParseAttributePairs(const QString& spec);

// The template table: MEZO string(50), TIP string(50), SZULO string(250), SZINT integer,
// SORSZ integer, ATRIB string(250). Empties and re-creates the table.
void ResetTemplateTable(platform::MemTable& table);

// Appends one row per template line (trimmed); SORSZ is the line number from 0. Blank lines are
// skipped. A structure line lacking a piece keeps the element name or data source of the
// previous structure line.
void AppendTemplateLines(platform::MemTable& table, const QStringList& lines);

// A stored closing marker: its characters 3 to length - 1.
QString CutClosingMarker(const QString& stored);
