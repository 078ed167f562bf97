/*
 * Builds and opens a query over one whole server table. setTableName closes any open rows and
 * points the updating table at the new name. selectText composes "SELECT * FROM" the quoted table,
 * with an ORDER BY built from the order fields. open runs that text through MsQuery and then calls
 * afterOpen.
 */
#include "platform/sql/MsTable.h"

#include "platform/sql/SqlText.h"

#include <QRegularExpression>

namespace platform {

namespace {

// Splits on commas and semicolons, trims each piece and drops empty ones: " a, b;;c " gives a, b,
// c.
QStringList splitFields(const QString& list)
{
    QStringList out;
    for (const QString& f : list.split(QRegularExpression(QStringLiteral("[,;]"))))
        if (!f.trimmed().isEmpty())
            out << f.trimmed();
    return out;
}

} // namespace

MsTable::MsTable(QObject* parent) : MsQuery(parent)
{
    setReadOnly(false);
}

MsTable::~MsTable() = default;

void MsTable::setTableName(const QString& name)
{
    // Closed first so that no rows read from the previous table stay open under the new name.
    close();
    tableName_ = name;
    setUpdatingTable(name);
}

void MsTable::setOrderFields(const QString& fields)
{
    orderFields_ = fields;
}

QString MsTable::selectText() const
{
    QString text = QStringLiteral("SELECT * FROM ") + SqlText::quoteQualifiedName(tableName_);
    const QStringList order = splitFields(orderFields_);
    if (!order.isEmpty()) {
        QStringList quoted;
        for (const QString& f : order)
            quoted << SqlText::quoteIdentifier(f);
        text += QStringLiteral(" ORDER BY ") + quoted.join(QStringLiteral(", "));
    }
    return text;
}

void MsTable::open()
{
    // An open table is not re-read, and afterOpen does not run again.
    if (active())
        return;
    if (tableName_.trimmed().isEmpty())
        throw SqlError(QStringLiteral("A táblának nincs neve."));
    // Rebuilt at every open, so changed order fields take effect on the next open.
    setSQL(selectText());
    MsQuery::open();
    if (afterOpen)
        afterOpen(*this);
}

} // namespace platform
