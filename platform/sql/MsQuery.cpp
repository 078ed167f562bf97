#include "platform/sql/MsQuery.h"

#include "platform/os/Seams.h"
#include "platform/sql/QueryRows.h"
#include "platform/sql/SqlBackend.h"
#include "platform/sql/SqlText.h"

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
    return !v.isValid() || v.isNull();
}

bool sqlValueMatches(const QVariant& cell, const QVariant& wanted, LocateOptions options)
{
    if (sqlValueIsNull(wanted))
        return sqlValueIsNull(cell);
    if (sqlValueIsNull(cell))
        return false;
    if (isNumberValue(cell) && isNumberValue(wanted))
        return cell.toDouble() == wanted.toDouble();
    const QString a = cell.toString();
    const QString b = wanted.toString();
    const Qt::CaseSensitivity cs =
        options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (options.partialKey)
        return a.startsWith(b, cs);
    return a.compare(b, cs) == 0;
}

MsQuery::MsQuery(QObject* parent) : QObject(parent), rows_(std::make_unique<Rows>()) {}

MsQuery::~MsQuery() = default;

void MsQuery::setConnection(MsConnection* c)
{
    if (connection_)
        QObject::disconnect(connection_, &MsConnection::afterDisconnect, this, nullptr);
    connection_ = c;
    // Closing the connection closes its queries.
    if (connection_)
        QObject::connect(connection_, &MsConnection::afterDisconnect, this, [this] { close(); });
}

void MsQuery::setSQL(const QString& text)
{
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
    if (!debug_ || !connection_)
        return;
    if (Dialogs* d = connection_->effectiveDialogs())
        d->showStatement(text);
}

void MsQuery::execSQL()
{
    SqlSession& s = session();
    showStatement(sql_);
    s.execute(sql_, boundParams(), false);
}

void MsQuery::open()
{
    if (rows_->active)
        return;
    SqlSession& s = session();
    showStatement(sql_);
    SqlResultSet result = s.execute(sql_, boundParams(), true);
    rows_->reset();
    setFieldDefs(result.columns);
    rows_->data = std::move(result.rows);
    rows_->active = true;
    rows_->state = State::Browse;
    first();
}

void MsQuery::close()
{
    if (!rows_->active && fieldCount() == 0)
        return;
    rows_->reset();
    clearFieldList();
}

void MsQuery::refresh()
{
    const int at = rows_->cur;
    checkBrowseMode();
    close();
    open();
    if (at >= 0 && !rows_->data.empty()) {
        rows_->cur = std::min(at, static_cast<int>(rows_->data.size()) - 1);
        rows_->bof = rows_->cur == 0;
        rows_->eof = false;
    }
}

void MsQuery::checkBrowseMode()
{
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
    r.cur = r.data.empty() ? -1 : 0;
    r.bof = true;
    r.eof = r.data.empty();
}

void MsQuery::next()
{
    checkBrowseMode();
    Rows& r = *rows_;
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
        r.bof = true;
    }
}

void MsQuery::last()
{
    checkBrowseMode();
    Rows& r = *rows_;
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
            r.cur = row;
            r.bof = r.eof = false;
            return true;
        }
    }
    return false;
}

void MsQuery::append()
{
    refuseEdit();
}

void MsQuery::insert()
{
    refuseEdit();
}

void MsQuery::edit()
{
    refuseEdit();
}

void MsQuery::post()
{
    refuseEdit();
}

void MsQuery::cancel()
{
    refuseEdit();
}

void MsQuery::deleteRecord()
{
    refuseEdit();
}

QVariant MsQuery::fieldValue(int index) const
{
    const Rows& r = *rows_;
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
    if (index < 0 || index >= r.buffer.size())
        throw Error(QStringLiteral("Érvénytelen mezősorszám: %1").arg(index));
    r.buffer[index] = value;
}

} // namespace platform
