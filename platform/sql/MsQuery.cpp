/*
 * Runs a statement on an MsConnection and, for open, keeps every returned row in memory behind a
 * DataSet cursor (a current index plus bof and eof flags). Edits go to a buffer: append, insert
 * and edit enter Insert or Edit state, and setFieldValue writes the buffer. post turns the buffer
 * into a parameterised INSERT or UPDATE on the updating table before copying it into the cached
 * rows, and deleteRecord sends its DELETE before removing the row. Rows are identified by the key
 * fields, the table's primary key, or every non-Bytes, non-Memo column. Moving the cursor posts a
 * pending edit first, and closing the connection closes the query.
 */
#include "platform/sql/MsQuery.h"

#include "platform/os/Seams.h"
#include "platform/sql/QueryRows.h"
#include "platform/sql/SqlBackend.h"
#include "platform/sql/SqlText.h"

#include <QRegularExpression>

namespace platform {

namespace {
// Queries are read-only: every editing call is refused the same way.
[[noreturn]] void refuseEdit()
{
    throw Error(QStringLiteral("A lekérdezés csak olvasható."));
}
} // namespace

bool sqlValueIsNull(const QVariant& v)
{
    // An invalid QVariant (no value set) and a typed null both count as SQL NULL.
    return !v.isValid() || v.isNull();
}

bool sqlValuesEqual(const QVariant& a, const QVariant& b)
{
    const bool an = sqlValueIsNull(a), bn = sqlValueIsNull(b);
    // Unlike SQL comparison, NULL equals NULL here; writeUpdate relies on this to skip columns
    // that stay NULL.
    if (an || bn)
        return an == bn;
    // The string fallback lets differently typed values with the same text compare equal, e.g. int
    // 5 and the string "5".
    return a == b || a.toString() == b.toString();
}

bool sqlValueMatches(const QVariant& cell, const QVariant& wanted, LocateOptions options)
{
    // Searching for NULL finds only NULL cells, and a non-NULL search value never matches a NULL
    // cell.
    if (sqlValueIsNull(wanted))
        return sqlValueIsNull(cell);
    if (sqlValueIsNull(cell))
        return false;
    // Two numbers compare by value, so 5 matches 5.0; the partial-key and case options do not
    // apply to them.
    if (isNumberValue(cell) && isNumberValue(wanted))
        return cell.toDouble() == wanted.toDouble();
    const QString a = cell.toString();
    const QString b = wanted.toString();
    const Qt::CaseSensitivity cs =
        options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Partial key is a prefix match: the cell "Budapest" matches the wanted value "Buda".
    if (options.partialKey)
        return a.startsWith(b, cs);
    return a.compare(b, cs) == 0;
}

// rows_ is created here and never reassigned, so the methods dereference it without checks.
MsQuery::MsQuery(QObject* parent) : QObject(parent), rows_(std::make_unique<Rows>()) {}

MsQuery::~MsQuery() = default;

void MsQuery::setConnection(MsConnection* c)
{
    // Only this query's slot is removed from the previous connection, so that connection's close
    // no longer closes this query.
    if (connection_)
        QObject::disconnect(connection_, &MsConnection::afterDisconnect, this, nullptr);
    connection_ = c;
    // Closing the connection closes its queries.
    if (connection_)
        QObject::connect(connection_, &MsConnection::afterDisconnect, this, [this] { close(); });
}

void MsQuery::setSQL(const QString& text)
{
    // Closed first so that rows and fields read with the old text do not outlive it.
    close();
    sql_ = text;
    params_.clear();
}

void MsQuery::setParam(const QString& name, const QVariant& value)
{
    SqlText::setValue(params_, sql_, name, value);
}

QVariant MsQuery::param(const QString& name) const
{
    return SqlText::valueOf(params_, name);
}

QStringList MsQuery::paramNames() const
{
    return SqlText::parameterNames(sql_);
}

std::vector<std::pair<QString, QVariant>> MsQuery::boundParams() const
{
    return SqlText::bound(sql_, params_);
}

SqlSession& MsQuery::session()
{
    if (!connection_)
        throw SqlError(QStringLiteral("A lekérdezéshez nincs kapcsolat rendelve."));
    connection_->open();
    return *connection_->session();
}

void MsQuery::showStatement(const QString& text) const
{
    // Nothing is shown without a connection, since the dialogs come from it.
    if (!debug_ || !connection_)
        return;
    if (Dialogs* d = connection_->effectiveDialogs())
        d->showStatement(text);
}

void MsQuery::execSQL()
{
    // The session is obtained before anything is shown, so a failed open raises before the
    // statement is displayed.
    SqlSession& s = session();
    showStatement(sql_);
    s.execute(sql_, boundParams(), false);
}

void MsQuery::open()
{
    // An open query is not run again; refresh closes it first to force a new read.
    if (rows_->active)
        return;
    SqlSession& s = session();
    showStatement(sql_);
    // All rows are read here. Only after the statement succeeds does reset discard leftover cursor
    // and buffer state, before the new fields and rows are installed.
    SqlResultSet result = s.execute(sql_, boundParams(), true);
    rows_->reset();
    setFieldDefs(result.columns);
    rows_->data = std::move(result.rows);
    rows_->active = true;
    rows_->state = State::Browse;
    // Positions on row 0, or on -1 with eof set when the result is empty.
    first();
    notifyStructureChanged();
}

void MsQuery::close()
{
    // A closed query may still hold field definitions, so both conditions must hold before the
    // reset and the notification are skipped.
    if (!rows_->active && fieldCount() == 0)
        return;
    rows_->reset();
    clearFieldList();
    notifyStructureChanged();
}

void MsQuery::refresh()
{
    // The old cursor index is taken before close resets it.
    const int at = rows_->cur;
    // A pending insert or edit is posted before reading again; if the post fails, the exception
    // stops the refresh with the cached rows untouched.
    checkBrowseMode();
    close();
    open();
    if (at >= 0 && !rows_->data.empty()) {
        // The old position is clamped to the new row count, e.g. cursor 9 with 4 rows now read
        // lands on row 3.
        rows_->cur = std::min(at, static_cast<int>(rows_->data.size()) - 1);
        rows_->bof = rows_->cur == 0;
        rows_->eof = false;
    }
}

void MsQuery::checkBrowseMode()
{
    // A failing post propagates, so the cursor does not move while a refused edit is pending.
    if (rows_->state == State::Insert || rows_->state == State::Edit)
        post();
}

bool MsQuery::active() const
{
    return rows_->active;
}

DataSet::State MsQuery::state() const
{
    return rows_->state;
}

void MsQuery::first()
{
    checkBrowseMode();
    Rows& r = *rows_;
    // An empty result gives cur -1 with both bof and eof set.
    r.cur = r.data.empty() ? -1 : 0;
    r.bof = true;
    r.eof = r.data.empty();
}

void MsQuery::next()
{
    checkBrowseMode();
    Rows& r = *rows_;
    // At the last row, next leaves cur unchanged and only sets eof, so a loop while !eof() visits
    // each row once.
    if (r.cur + 1 < static_cast<int>(r.data.size())) {
        ++r.cur;
        r.bof = false;
        r.eof = false;
    } else {
        r.eof = true;
    }
}

void MsQuery::prior()
{
    checkBrowseMode();
    Rows& r = *rows_;
    if (r.cur > 0) {
        --r.cur;
        r.bof = false;
        r.eof = false;
    } else {
        // At row 0 (or -1), prior leaves cur as it is and only sets bof.
        r.bof = true;
    }
}

void MsQuery::last()
{
    checkBrowseMode();
    Rows& r = *rows_;
    // On an empty set cur becomes -1, with bof and eof both set.
    r.cur = static_cast<int>(r.data.size()) - 1;
    r.eof = true;
    r.bof = r.data.empty();
}

bool MsQuery::eof() const
{
    return rows_->eof;
}

bool MsQuery::bof() const
{
    return rows_->bof;
}

int MsQuery::recordCount() const
{
    return static_cast<int>(rows_->data.size());
}

int MsQuery::recNo() const
{
    // During an insert the reported number is the one-based position the new row will take, e.g.
    // size + 1 for append.
    if (rows_->state == State::Insert)
        return rows_->insertAt + 1;
    return rows_->cur + 1;
}

bool MsQuery::locate(const QStringList& names, const QVariantList& values, LocateOptions options)
{
    checkBrowseMode();
    if (names.size() != values.size())
        throw Error(QStringLiteral("A keresett mezők és értékek száma eltér."));
    std::vector<int> idx;
    for (const QString& n : names)
        idx.push_back(fieldByName(n).index());
    Rows& r = *rows_;
    for (int row = 0; row < static_cast<int>(r.data.size()); ++row) {
        bool all = true;
        for (size_t k = 0; k < idx.size() && all; ++k)
            all = sqlValueMatches(r.data[row].value(idx[k]), values[static_cast<int>(k)], options);
        if (all) {
            // The scan starts at the top, so the first matching row becomes current; when nothing
            // matches, the cursor stays where it was and false is returned.
            r.cur = row;
            r.bof = r.eof = false;
            return true;
        }
    }
    return false;
}

void MsQuery::setReadOnly(bool on)
{
    // A pending edit has to be cancelled before readOnly_ is set, because cancel refuses on a
    // read-only query.
    if (on && (rows_->state == State::Insert || rows_->state == State::Edit))
        cancel();
    readOnly_ = on;
}

void MsQuery::setUpdatingTable(const QString& name)
{
    updatingTable_ = name;
}

QString MsQuery::updatingTable() const
{
    // An explicitly set name wins, with surrounding blanks trimmed.
    if (!updatingTable_.trimmed().isEmpty())
        return updatingTable_.trimmed();
    // The first FROM outside literals and comments, followed by a (qualified) table name.
    static const QRegularExpression from(
        QStringLiteral("\\bFROM\\s+((?:\\[(?:[^\\]]|\\]\\])*\\]|[^\\s,;().\\[\\]]+)"
                       "(?:\\s*\\.\\s*(?:\\[(?:[^\\]]|\\]\\])*\\]|[^\\s,;().\\[\\]]+))*)"),
        QRegularExpression::CaseInsensitiveOption);
    // The match runs on the text with literals removed, and the capture keeps brackets and dots,
    // e.g. "SELECT * FROM [dbo].[Orders] o" gives "[dbo].[Orders]"; with no FROM match the result
    // is empty.
    const QRegularExpressionMatch m = from.match(SqlText::withoutLiterals(sql_));
    return m.hasMatch() ? m.captured(1) : QString();
}

void MsQuery::requireEditable() const
{
    if (readOnly_)
        refuseEdit();
    if (!rows_->active)
        throw Error(QStringLiteral("Az adathalmaz nincs megnyitva."));
}

void MsQuery::startInsert(int at)
{
    requireEditable();
    checkBrowseMode();
    Rows& r = *rows_;
    // The buffer gets one invalid (NULL) value per field, so fields left unset are omitted from
    // the INSERT.
    r.buffer = QVariantList(fieldCount());
    r.insertAt = at;
    r.state = State::Insert;
    // afterInsert runs once the state is Insert, so it can fill starting values through
    // setFieldValue.
    if (afterInsert)
        afterInsert(*this);
}

void MsQuery::append()
{
    requireEditable();
    startInsert(static_cast<int>(rows_->data.size()));
}

void MsQuery::insert()
{
    requireEditable();
    // On an empty set cur is -1, so the insert position becomes 0.
    startInsert(std::max(rows_->cur, 0));
}

void MsQuery::edit()
{
    requireEditable();
    Rows& r = *rows_;
    if (r.state == State::Edit || r.state == State::Insert)
        return;
    // With no current row, edit falls back to appending a new one.
    if (r.cur < 0) {
        append();
        return;
    }
    // The buffer starts as a copy of the current row; the cached row stays unchanged until post
    // succeeds.
    r.buffer = r.data[r.cur];
    r.state = State::Edit;
}

QStringList MsQuery::identifyingKey()
{
    if (!keyFields_.isEmpty())
        return keyFields_;
    const QString table = updatingTable();
    // The primary key is fetched from the server once per table name and cached until the updating
    // table changes.
    if (primaryKeyOf_ != table) {
        primaryKey_ = session().primaryKey(table);
        primaryKeyOf_ = table;
    }
    // If any primary key column is not among the query's fields it cannot be matched, so the whole
    // key is treated as unusable.
    for (const QString& k : primaryKey_)
        if (!findField(k))
            return {};
    return primaryKey_;
}

QStringList MsQuery::rowKey()
{
    const QStringList key = identifyingKey();
    if (!key.isEmpty())
        return key;
    QStringList all;
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldType t = field(i).dataType();
        // Without a usable key, every column except Bytes and Memo fields identifies the row, so
        // identical duplicate rows would all match.
        if (t != FieldType::Bytes && t != FieldType::Memo)
            all << field(i).fieldName();
    }
    return all;
}

QString MsQuery::whereClause(const QVariantList& original, SqlParamList& params)
{
    QStringList conditions;
    int k = 0;
    for (const QString& name : rowKey()) {
        const int i = fieldByName(name).index();
        const QVariant v = original.value(i);
        const QString column = SqlText::quoteIdentifier(field(i).fieldName());
        // A NULL key value needs IS NULL, since = NULL never matches in SQL.
        if (sqlValueIsNull(v)) {
            conditions << column + QStringLiteral(" IS NULL");
        } else {
            // Key parameters are named k1, k2 and so on, so they cannot collide with the p-named
            // SET parameters writeUpdate puts in the same list.
            const QString p = QStringLiteral("k%1").arg(++k);
            conditions << column + QStringLiteral(" = :") + p;
            params.emplace_back(p, v);
        }
    }
    // With no usable column (e.g. only Bytes and Memo fields), the row cannot be addressed, so the
    // change is refused before anything is sent.
    if (conditions.isEmpty())
        throw SqlError(
            QStringLiteral("A(z) %1 táblában a rekord nem azonosítható.").arg(updatingTable()));
    return conditions.join(QStringLiteral(" AND "));
}

SqlResultSet MsQuery::sendChange(const QString& text, const QString& refusal,
                                 const std::function<SqlResultSet(SqlSession&)>& run)
{
    SqlSession& s = session();
    showStatement(text);
    try {
        return run(s);
    } catch (const SqlError& e) {
        // Only SqlError is rewrapped: the prefix names the operation and table, and the server
        // error numbers are not carried into the new error.
        throw SqlError(refusal + e.message());
    }
}

void MsQuery::writeInsert(const QString& table, QVariantList& row)
{
    SqlParamList params;
    QStringList columns, values;
    for (int i = 0; i < fieldCount(); ++i) {
        // Leaving NULL values out lets the server supply identity, default or computed values.
        if (sqlValueIsNull(row.value(i)))
            continue; // left to the server: identity, default or computed value
        // Parameters are numbered by field position, e.g. the third field gives p3, so names stay
        // unique even when columns are skipped.
        const QString p = QStringLiteral("p%1").arg(i + 1);
        columns << SqlText::quoteIdentifier(field(i).fieldName());
        values << u':' + p;
        params.emplace_back(p, row.value(i));
    }
    const QString quotedTable = SqlText::quoteQualifiedName(table);
    QString text = QStringLiteral("INSERT INTO ") + quotedTable;
    // When every value is NULL, the statement becomes INSERT INTO <table> DEFAULT VALUES.
    if (columns.isEmpty())
        text += QStringLiteral(" DEFAULT VALUES");
    else
        text += QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) + u')';

    // The stored row is found again by its key: a key value the row has by the value, a key
    // left to the server by the identity the insert assigned.
    // Without a key the row cannot be told from its twins: it stays as entered.
    SqlSession::RowSelect reselect;
    if (const QStringList key = identifyingKey(); !key.isEmpty()) {
        QStringList conditions;
        int k = 0;
        std::vector<std::pair<QString, QVariant>> keyParams;
        QStringList identityColumns;
        for (const QString& name : key) {
            const int i = fieldByName(name).index();
            const QString column = SqlText::quoteIdentifier(field(i).fieldName());
            // A NULL key column is taken as server-assigned, and the reselect compares it with the
            // identity text the session passes in after the insert.
            if (sqlValueIsNull(row.value(i))) {
                identityColumns << column;
            } else {
                const QString p = QStringLiteral("k%1").arg(++k);
                conditions << column + QStringLiteral(" = :") + p;
                keyParams.emplace_back(p, row.value(i));
            }
        }
        // The key values travel in the same list as the insert values; their k names keep them
        // apart from the p names.
        params.insert(params.end(), keyParams.begin(), keyParams.end());
        // For a key (Code, Id) with Code set and Id NULL, the text is SELECT * FROM <table> WHERE
        // <Code> = :k1 AND <Id> = followed by the identity text.
        reselect = [quotedTable, conditions, identityColumns](const QString& identity) {
            QStringList all = conditions;
            for (const QString& c : identityColumns)
                all << c + QStringLiteral(" = ") + identity;
            return QStringLiteral("SELECT * FROM ") + quotedTable + QStringLiteral(" WHERE ") +
                   all.join(QStringLiteral(" AND "));
        };
    }

    const SqlResultSet stored =
        sendChange(text, QStringLiteral("A rekord nem vehető fel a(z) %1 táblába: ").arg(table),
                   [&](SqlSession& s) { return s.insertRow(text, reselect, params); });
    // When no row comes back, the row is kept as entered.
    if (stored.rows.empty())
        return;
    const QVariantList& values0 = stored.rows.front();
    // Read-back columns are matched to fields by name. Columns the query lacks are ignored, and
    // fields missing from the result keep their entered values.
    for (int c = 0; c < static_cast<int>(stored.columns.size()); ++c)
        if (Field* f = findField(stored.columns[static_cast<size_t>(c)].name))
            row[f->index()] = values0.value(c);
}

void MsQuery::writeUpdate(const QString& table, const QVariantList& original,
                          const QVariantList& row)
{
    SqlParamList params;
    QStringList sets;
    for (int i = 0; i < fieldCount(); ++i) {
        // Only changed columns are set, so an edit that changes nothing sends no statement.
        if (sqlValuesEqual(original.value(i), row.value(i)))
            continue;
        const QString p = QStringLiteral("p%1").arg(i + 1);
        sets << SqlText::quoteIdentifier(field(i).fieldName()) + QStringLiteral(" = :") + p;
        params.emplace_back(p, row.value(i));
    }
    if (sets.isEmpty())
        return;
    // The WHERE clause uses the row as it was read, so a row changed on the server since then is
    // not matched.
    const QString text = QStringLiteral("UPDATE ") + SqlText::quoteQualifiedName(table) +
                         QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                         QStringLiteral(" WHERE ") + whereClause(original, params);
    const SqlResultSet result =
        sendChange(text, QStringLiteral("A rekord nem módosítható a(z) %1 táblában: ").arg(table),
                   [&](SqlSession& s) { return s.execute(text, params, false); });
    // When no row is affected, the error leaves the dataset in Edit state with its buffer, because
    // post has not yet touched the cached rows.
    if (result.rowsAffected == 0)
        throw SqlError(QStringLiteral("A módosítandó rekord nem található a(z) %1 táblában "
                                      "(időközben módosították vagy törölték).")
                           .arg(table));
}

void MsQuery::post()
{
    if (readOnly_)
        refuseEdit();
    Rows& r = *rows_;
    if (r.state != State::Insert && r.state != State::Edit)
        return;
    const bool inserting = r.state == State::Insert;
    // beforePost runs while the state is still Insert or Edit, so it can still change the buffer,
    // or throw to stop the post.
    if (beforePost)
        beforePost(*this, inserting);
    const QString table = updatingTable();
    if (table.isEmpty())
        throw SqlError(QStringLiteral("A lekérdezésnek nincs módosítható táblája."));

    // The buffer changes only once the server has taken the row.
    QVariantList row = r.buffer;
    // writeInsert may fill server-assigned values into this copy, while r.buffer still holds the
    // entry if the server refuses it.
    if (inserting)
        writeInsert(table, row);
    else
        writeUpdate(table, r.data[r.cur], row);

    if (inserting) {
        // For example, append on 4 rows has insertAt 4, so the new row goes to the end and becomes
        // current row index 4.
        const int at = std::clamp(r.insertAt, 0, static_cast<int>(r.data.size()));
        r.data.insert(r.data.begin() + at, row);
        r.cur = at;
    } else {
        r.data[r.cur] = row;
    }
    r.buffer.clear();
    r.insertAt = -1;
    r.state = State::Browse;
    r.bof = r.eof = false;
    if (inserting)
        notifyRowsInserted(r.cur, 1);
    else
        notifyRowsChanged(r.cur, r.cur);
}

void MsQuery::cancel()
{
    // Read-only queries refuse even cancel, which is why setReadOnly cancels before switching.
    if (readOnly_)
        refuseEdit();
    Rows& r = *rows_;
    if (r.state != State::Insert && r.state != State::Edit)
        return;
    const bool editing = r.state == State::Edit;
    r.buffer.clear();
    r.insertAt = -1;
    r.state = State::Browse;
    // Only an edit notifies, since a cancelled insert never appeared among the rows.
    if (editing)
        notifyRowsChanged(r.cur, r.cur);
}

void MsQuery::deleteRecord()
{
    requireEditable();
    Rows& r = *rows_;
    // A row still being inserted is simply discarded, and nothing is sent.
    if (r.state == State::Insert) {
        cancel();
        return;
    }
    // A pending edit is discarded, not posted, so the DELETE matches the row as it was read.
    cancel();
    if (r.cur < 0)
        throw Error(QStringLiteral("Nincs törölhető rekord."));
    const QString table = updatingTable();
    if (table.isEmpty())
        throw SqlError(QStringLiteral("A lekérdezésnek nincs módosítható táblája."));
    SqlParamList params;
    const QString text = QStringLiteral("DELETE FROM ") + SqlText::quoteQualifiedName(table) +
                         QStringLiteral(" WHERE ") + whereClause(r.data[r.cur], params);
    const SqlResultSet result =
        sendChange(text, QStringLiteral("A rekord nem törölhető a(z) %1 táblából: ").arg(table),
                   [&](SqlSession& s) { return s.execute(text, params, false); });
    if (result.rowsAffected == 0)
        throw SqlError(QStringLiteral("A törlendő rekord nem található a(z) %1 táblában "
                                      "(időközben módosították vagy törölték).")
                           .arg(table));
    const int removed = r.cur;
    r.data.erase(r.data.begin() + r.cur);
    // After removing the last row, the cursor moves to the new last row, or to -1 when none is
    // left.
    if (r.cur >= static_cast<int>(r.data.size()))
        r.cur = static_cast<int>(r.data.size()) - 1;
    r.eof = r.data.empty();
    r.bof = r.cur <= 0;
    notifyRowsRemoved(removed, 1);
}

QVariant MsQuery::fieldValue(int index) const
{
    const Rows& r = *rows_;
    // While editing or inserting, the buffer is read so that unposted values show up.
    if (r.state == State::Insert || r.state == State::Edit)
        return r.buffer.value(index);
    if (r.cur < 0 || r.cur >= static_cast<int>(r.data.size()))
        return {};
    return r.data[r.cur].value(index);
}

void MsQuery::setFieldValue(int index, const QVariant& value)
{
    Rows& r = *rows_;
    if (r.state != State::Insert && r.state != State::Edit)
        throw Error(QStringLiteral("Az adathalmaz nincs szerkesztő vagy beszúró állapotban."));
    // The buffer holds one entry per field, set by startInsert or copied from the current row by
    // edit.
    if (index < 0 || index >= r.buffer.size())
        throw Error(QStringLiteral("Érvénytelen mezősorszám: %1").arg(index));
    r.buffer[index] = value;
    // Only Edit notifies a row change, since an inserted row has no index among the rows until
    // post.
    if (r.state == State::Edit)
        notifyRowsChanged(r.cur, r.cur);
}

QVariant MsQuery::rowValue(int row, int field) const
{
    const Rows& r = *rows_;
    if (row < 0 || row >= static_cast<int>(r.data.size()))
        return {};
    // The row under edit shows the buffer, so callers reading by row see unposted values; a
    // pending insert does not appear here.
    if (r.state == State::Edit && row == r.cur)
        return r.buffer.value(field);
    return r.data[static_cast<size_t>(row)].value(field);
}

} // namespace platform
