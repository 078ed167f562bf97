#pragma once

#include "platform/sql/SqlBackend.h"

#include <deque>
#include <functional>
#include <memory>

namespace platform {

// A stand-in server for tests: records every open and every statement (text exactly as sent,
// CR included, with its bound parameters) and answers with scripted result sets or server
// errors, chosen by statement text or by order.
class ScriptedBackend : public SqlBackend {
public:
    // One scripted answer: rows, an error, or nothing (a statement without result set).
    struct Reply {
        bool isError = false;
        QString error;
        bool hasRows = false;
        std::vector<FieldDef> columns;
        std::vector<QVariantList> rows;
        int rowsAffected = 1; // rows an UPDATE or DELETE reports

        static Reply none(int rowsAffected = 1);
        static Reply failure(const QString& serverText);
        // Columns by name; each column's type follows its first non-NULL value (text when none).
        static Reply table(const QStringList& columns, const std::vector<QVariantList>& rows);
        static Reply typedTable(const std::vector<FieldDef>& columns,
                                const std::vector<QVariantList>& rows);
    };

    struct Statement {
        QString text;        // exactly as the query sent it
        SqlParamList params; // bound values by name
        int session = 0;     // number of the session that sent it (1 = first opened)
        QString database;    // database setting of that session
    };

    struct OpenAttempt {
        ConnectionSettings settings;
        bool succeeded = false;
        int session = 0; // number given to the session when it succeeded
    };

    ScriptedBackend();
    ~ScriptedBackend() override;

    std::unique_ptr<SqlSession> open(const ConnectionSettings& settings) override;

    // Answers a statement whose text equals this one exactly (every time it comes).
    void on(const QString& text, const Reply& reply);
    // Answers every statement the predicate accepts (text rules are tried first, in order).
    void on(std::function<bool(const QString&)> matches, const Reply& reply);
    // Answers the next statement that no rule matches; used once, in order of queueing.
    void enqueue(const Reply& reply);
    // Opens fail with the returned text when it is not empty.
    void setOpenCheck(std::function<QString(const ConnectionSettings&)> check);
    // The primary key the server reports for a table (name as the caller gives it, letter case
    // ignored); tables without one report none.
    void setPrimaryKey(const QString& table, const QStringList& fields);
    // Every open fails with this server text (empty: opens succeed).
    void failOpens(const QString& serverText);

    const std::vector<Statement>& statements() const;
    QStringList statementTexts() const;
    const std::vector<OpenAttempt>& opens() const;
    int openSessions() const; // sessions not yet closed
    void clearRecords();

private:
    struct State;
    class Session;
    std::shared_ptr<State> state_;
};

} // namespace platform
