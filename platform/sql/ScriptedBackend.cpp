/*
 * An in-memory SqlBackend for tests that answers statements from a script and records every
 * statement and open attempt. The backend and every session it opens share one State through a
 * shared_ptr, so records and counters stay readable while sessions come and go. A statement's
 * reply comes from the first matching rule, then from the head of the queue, then an empty reply.
 * open fails with the text an open check returns, whether set by setOpenCheck or failOpens.
 */
#include "platform/sql/ScriptedBackend.h"

#include <map>

namespace platform {

namespace {

// Reached only for the first non-null value of a column; any other type, including QString and
// Short, reads as WideString.
FieldType typeOfValue(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
        return FieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return FieldType::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QTime:
        return FieldType::Time;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Bytes;
    default:
        return FieldType::WideString;
    }
}

} // namespace

struct ScriptedBackend::State {
    struct Rule {
        std::function<bool(const QString&)> matches;
        Reply reply;
    };
    std::vector<Rule> rules;
    std::deque<Reply> queue;
    std::function<QString(const ConnectionSettings&)> openCheck;
    // Keyed lower-case, so lookups ignore case.
    std::map<QString, QStringList> primaryKeys; // by lower-case table name
    std::vector<Statement> statements;
    std::vector<OpenAttempt> opens;
    // sessionsMade numbers successful opens from 1; sessionsOpen counts sessions not yet
    // destroyed.
    int sessionsMade = 0;
    int sessionsOpen = 0;

    // Rules are tried in the order they were added. A matching rule is never used up, while each
    // queued reply answers one unmatched statement only.
    Reply answer(const QString& text)
    {
        for (const Rule& r : rules)
            if (r.matches(text))
                return r.reply;
        if (!queue.empty()) {
            Reply r = queue.front();
            queue.pop_front();
            return r;
        }
        return Reply::none();
    }
};

class ScriptedBackend::Session : public SqlSession {
public:
    Session(std::shared_ptr<State> state, int number, QString database)
        : state_(std::move(state)), number_(number), database_(std::move(database))
    {
        ++state_->sessionsOpen;
    }
    ~Session() override { --state_->sessionsOpen; }

    SqlResultSet execute(const QString& sql, const SqlParamList& params, bool wantRows) override
    {
        // Recorded before the reply is chosen, so a statement that fails still appears in
        // statements().
        state_->statements.push_back({sql, params, number_, database_});
        const Reply r = state_->answer(sql);
        if (r.isError)
            throw SqlError(r.error);
        SqlResultSet out;
        out.rowsAffected = r.rowsAffected;
        // Rows are passed on only when the caller asks for them; the affected count always is.
        if (wantRows && r.hasRows) {
            out.hasRows = true;
            out.columns = r.columns;
            out.rows = r.rows;
        }
        return out;
    }
    QStringList primaryKey(const QString& table) override
    {
        const auto it = state_->primaryKeys.find(table.toLower());
        return it == state_->primaryKeys.end() ? QStringList() : it->second;
    }
    // Transaction steps are recorded as statements without parameters, with this session's number
    // and database.
    void beginTransaction() override { record(QStringLiteral("BEGIN TRANSACTION")); }
    void commit() override { record(QStringLiteral("COMMIT")); }
    void rollback() override { record(QStringLiteral("ROLLBACK")); }

private:
    void record(const QString& text)
    {
        state_->statements.push_back({text, {}, number_, database_});
    }

    std::shared_ptr<State> state_;
    int number_;
    QString database_;
};

ScriptedBackend::Reply ScriptedBackend::Reply::none(int rowsAffected)
{
    Reply r;
    r.rowsAffected = rowsAffected;
    return r;
}

ScriptedBackend::Reply ScriptedBackend::Reply::failure(const QString& serverText)
{
    Reply r;
    r.isError = true;
    r.error = serverText;
    return r;
}

// Each column takes its type from its first non-null value. With rows {1, "ab"} and {2, "xyz"},
// column 0 is Integer and column 1 is WideString of size 3. A column with no value is WideString
// of size 1.
ScriptedBackend::Reply ScriptedBackend::Reply::table(const QStringList& columns,
                                                     const std::vector<QVariantList>& rows)
{
    std::vector<FieldDef> defs;
    for (int c = 0; c < columns.size(); ++c) {
        FieldDef d;
        d.name = columns[c];
        d.type = FieldType::WideString;
        for (const QVariantList& row : rows) {
            if (c < row.size() && row[c].isValid() && !row[c].isNull()) {
                d.type = typeOfValue(row[c]);
                break;
            }
        }
        if (d.type == FieldType::WideString) {
            int longest = 1;
            for (const QVariantList& row : rows)
                if (c < row.size())
                    longest = std::max<int>(longest, static_cast<int>(row[c].toString().size()));
            d.size = longest;
        }
        defs.push_back(d);
    }
    return typedTable(defs, rows);
}

ScriptedBackend::Reply ScriptedBackend::Reply::typedTable(const std::vector<FieldDef>& columns,
                                                          const std::vector<QVariantList>& rows)
{
    Reply r;
    r.hasRows = true;
    r.columns = columns;
    // Short rows are padded with NULLs up to the column count, and typed nulls become invalid
    // QVariants. Longer rows are kept as they are.
    for (QVariantList row : rows) {
        while (row.size() < static_cast<int>(columns.size()))
            row.append(QVariant());
        for (QVariant& v : row)
            if (v.isNull())
                v = QVariant();
        r.rows.push_back(row);
    }
    return r;
}

ScriptedBackend::ScriptedBackend() : state_(std::make_shared<State>()) {}
ScriptedBackend::~ScriptedBackend() = default;

std::unique_ptr<SqlSession> ScriptedBackend::open(const ConnectionSettings& settings)
{
    // Recorded even when the open fails, with session number 0.
    OpenAttempt attempt{settings, false, 0};
    const QString error = state_->openCheck ? state_->openCheck(settings) : QString();
    if (!error.isEmpty()) {
        state_->opens.push_back(attempt);
        throw SqlError(error);
    }
    attempt.succeeded = true;
    // Only successful opens advance the session number.
    attempt.session = ++state_->sessionsMade;
    state_->opens.push_back(attempt);
    return std::make_unique<Session>(state_, attempt.session, settings.database);
}

void ScriptedBackend::on(const QString& text, const Reply& reply)
{
    // The match is exact and case-sensitive.
    state_->rules.push_back({[text](const QString& s) { return s == text; }, reply});
}

void ScriptedBackend::on(std::function<bool(const QString&)> matches, const Reply& reply)
{
    state_->rules.push_back({std::move(matches), reply});
}

void ScriptedBackend::enqueue(const Reply& reply)
{
    state_->queue.push_back(reply);
}

void ScriptedBackend::setOpenCheck(std::function<QString(const ConnectionSettings&)> check)
{
    state_->openCheck = std::move(check);
}

void ScriptedBackend::setPrimaryKey(const QString& table, const QStringList& fields)
{
    state_->primaryKeys[table.toLower()] = fields;
}

void ScriptedBackend::failOpens(const QString& serverText)
{
    // An empty text switches failures off by clearing the check.
    if (serverText.isEmpty())
        state_->openCheck = nullptr;
    else
        state_->openCheck = [serverText](const ConnectionSettings&) { return serverText; };
}

const std::vector<ScriptedBackend::Statement>& ScriptedBackend::statements() const
{
    return state_->statements;
}

QStringList ScriptedBackend::statementTexts() const
{
    QStringList out;
    for (const auto& s : state_->statements)
        out << s.text;
    return out;
}

const std::vector<ScriptedBackend::OpenAttempt>& ScriptedBackend::opens() const
{
    return state_->opens;
}

int ScriptedBackend::openSessions() const
{
    return state_->sessionsOpen;
}

// Rules, the queue, primary keys and both session counters are kept.
void ScriptedBackend::clearRecords()
{
    state_->statements.clear();
    state_->opens.clear();
}

} // namespace platform
