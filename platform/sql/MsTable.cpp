#include "platform/sql/MsTable.h"

#include "platform/sql/QueryRows.h"
#include "platform/sql/SqlBackend.h"
#include "platform/sql/SqlText.h"

#include <QRegularExpression>

namespace platform {

namespace {

QString quotedName(const QString& dotted)
{
    QStringList parts = dotted.split(u'.');
    for (QString& p : parts) {
        p = p.trimmed();
        if (p.startsWith(u'[') && p.endsWith(u']'))
            continue;
        p = SqlText::quoteIdentifier(p);
    }
    return parts.join(u'.');
}

QStringList splitFields(const QString& list)
{
    QStringList out;
    for (const QString& f : list.split(QRegularExpression(QStringLiteral("[,;]"))))
        if (!f.trimmed().isEmpty())
            out << f.trimmed();
    return out;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool an = sqlValueIsNull(a), bn = sqlValueIsNull(b);
    if (an || bn)
        return an == bn;
    return a == b || a.toString() == b.toString();
}

} // namespace

MsTable::MsTable(QObject* parent) : MsQuery(parent) {}
MsTable::~MsTable() = default;

void MsTable::setTableName(const QString& name)
{
    close();
    tableName_ = name;
    primaryKeyKnown_ = false;
    primaryKey_.clear();
}

void MsTable::setOrderFields(const QString& fields)
{
    orderFields_ = fields;
}

QString MsTable::selectText() const
{
    QString text = QStringLiteral("SELECT * FROM ") + quotedName(tableName_);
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
    if (active())
        return;
    if (tableName_.trimmed().isEmpty())
        throw SqlError(QStringLiteral("A táblának nincs neve."));
    setSQL(selectText());
    MsQuery::open();
    if (afterOpen)
        afterOpen(*this);
}

void MsTable::startInsert(int at)
{
    if (!active())
        throw Error(QStringLiteral("A tábla nincs megnyitva."));
    checkBrowseMode();
    Rows& r = rows();
    r.buffer = QVariantList(fieldCount());
    r.insertAt = at;
    r.state = State::Insert;
    if (afterInsert)
        afterInsert(*this);
}

void MsTable::append()
{
    startInsert(static_cast<int>(rows().data.size()));
}

void MsTable::insert()
{
    startInsert(std::max(rows().cur, 0));
}

void MsTable::edit()
{
    if (!active())
        throw Error(QStringLiteral("A tábla nincs megnyitva."));
    Rows& r = rows();
    if (r.state == State::Edit || r.state == State::Insert)
        return;
    if (r.cur < 0) {
        append();
        return;
    }
    r.buffer = r.data[r.cur];
    r.state = State::Edit;
}

QStringList MsTable::rowKey()
{
    if (!keyFields_.isEmpty())
        return keyFields_;
    if (!primaryKeyKnown_) {
        primaryKey_ = session().primaryKey(tableName_);
        primaryKeyKnown_ = true;
    }
    if (!primaryKey_.isEmpty())
        return primaryKey_;
    QStringList all;
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldType t = field(i).dataType();
        if (t != FieldType::Bytes && t != FieldType::Memo)
            all << field(i).fieldName();
    }
    return all;
}

QString MsTable::whereClause(const QVariantList& original, SqlParamList& params)
{
    QStringList conditions;
    int k = 0;
    for (const QString& name : rowKey()) {
        const int i = fieldByName(name).index();
        const QVariant v = original.value(i);
        const QString column = SqlText::quoteIdentifier(field(i).fieldName());
        if (sqlValueIsNull(v)) {
            conditions << column + QStringLiteral(" IS NULL");
        } else {
            const QString p = QStringLiteral("k%1").arg(++k);
            conditions << column + QStringLiteral(" = :") + p;
            params.emplace_back(p, v);
        }
    }
    if (conditions.isEmpty())
        throw SqlError(
            QStringLiteral("A(z) %1 táblában a rekord nem azonosítható.").arg(tableName_));
    return conditions.join(QStringLiteral(" AND "));
}

void MsTable::post()
{
    Rows& r = rows();
    if (r.state != State::Insert && r.state != State::Edit)
        return;
    const bool inserting = r.state == State::Insert;
    if (beforePost)
        beforePost(*this, inserting);

    SqlParamList params;
    QString text;
    if (inserting) {
        QStringList columns, values;
        for (int i = 0; i < fieldCount(); ++i) {
            if (sqlValueIsNull(r.buffer.value(i)))
                continue;
            const QString p = QStringLiteral("p%1").arg(i + 1);
            columns << SqlText::quoteIdentifier(field(i).fieldName());
            values << u':' + p;
            params.emplace_back(p, r.buffer.value(i));
        }
        text = QStringLiteral("INSERT INTO ") + quotedName(tableName_);
        if (columns.isEmpty())
            text += QStringLiteral(" DEFAULT VALUES");
        else
            text += QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                    QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) + u')';
    } else {
        const QVariantList& original = r.data[r.cur];
        QStringList sets;
        for (int i = 0; i < fieldCount(); ++i) {
            if (sameValue(original.value(i), r.buffer.value(i)))
                continue;
            const QString p = QStringLiteral("p%1").arg(i + 1);
            sets << SqlText::quoteIdentifier(field(i).fieldName()) + QStringLiteral(" = :") + p;
            params.emplace_back(p, r.buffer.value(i));
        }
        if (!sets.isEmpty())
            text = QStringLiteral("UPDATE ") + quotedName(tableName_) + QStringLiteral(" SET ") +
                   sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                   whereClause(original, params);
    }

    if (!text.isEmpty()) {
        SqlSession& s = session();
        showStatement(text);
        const SqlResultSet result = s.execute(text, params, false);
        if (!inserting && result.rowsAffected == 0)
            throw SqlError(QStringLiteral("A módosítandó rekord nem található a(z) %1 táblában "
                                          "(időközben módosították vagy törölték).")
                               .arg(tableName_));
    }

    if (inserting) {
        const int at = std::clamp(r.insertAt, 0, static_cast<int>(r.data.size()));
        r.data.insert(r.data.begin() + at, r.buffer);
        r.cur = at;
    } else {
        r.data[r.cur] = r.buffer;
    }
    r.buffer.clear();
    r.insertAt = -1;
    r.state = State::Browse;
    r.bof = r.eof = false;
}

void MsTable::cancel()
{
    Rows& r = rows();
    if (r.state != State::Insert && r.state != State::Edit)
        return;
    r.buffer.clear();
    r.insertAt = -1;
    r.state = State::Browse;
}

void MsTable::deleteRecord()
{
    Rows& r = rows();
    if (r.state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (r.cur < 0)
        throw Error(QStringLiteral("Nincs törölhető rekord."));
    SqlParamList params;
    const QString text = QStringLiteral("DELETE FROM ") + quotedName(tableName_) +
                         QStringLiteral(" WHERE ") + whereClause(r.data[r.cur], params);
    SqlSession& s = session();
    showStatement(text);
    s.execute(text, params, false);
    r.data.erase(r.data.begin() + r.cur);
    if (r.cur >= static_cast<int>(r.data.size()))
        r.cur = static_cast<int>(r.data.size()) - 1;
    r.eof = r.data.empty();
    r.bof = r.cur <= 0;
}

} // namespace platform
