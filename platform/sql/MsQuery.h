#pragma once

#include "platform/memtable/DataSet.h"
#include "platform/sql/MsConnection.h"

#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>

namespace platform {

class SqlSession;
struct SqlResultSet;

// A statement with named parameters (":name"; the same name may stand several times) on a
// connection. ExecSQL runs it; Open reads its rows as a DataSet, read-only unless made editable.
class MsQuery : public QObject, public DataSet {
    Q_OBJECT
public:
    explicit MsQuery(QObject* parent = nullptr);
    ~MsQuery() override;

    MsConnection* connection() const { return connection_; }
    void setConnection(MsConnection* c); // closing the connection closes the query

    // Statement text, sent to the server exactly as set (CR characters included).
    QString sql() const { return sql_; }
    void setSQL(const QString& text); // closes the query and clears the parameter values

    // Parameter values by name (without the colon, letter case ignored).
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    QStringList paramNames() const; // in order of first appearance in the text

    // Statement display: when on, each statement text is shown through the connection's
    // dialogs before it is sent.
    bool debug() const { return debug_; }
    void setDebug(bool on) { debug_ = on; }

    // Editing. A query is read-only unless made editable; then every appended, posted and
    // deleted row is written at once to its updating table with a parameterised INSERT, UPDATE
    // or DELETE, and an inserted row is read back with the values the server assigned (identity,
    // defaults, computed columns). A change the server refuses raises SqlError and leaves the
    // stored row as it was; the dataset stays in its editing state until corrected or cancelled.
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on);
    // The table the changes go to; when empty, the table after the statement's first FROM.
    QString updatingTable() const;
    void setUpdatingTable(const QString& name);
    // Fields that identify a row in UPDATE and DELETE; when empty, the table's primary key, or
    // every column when the table has none.
    QStringList keyFields() const { return keyFields_; }
    void setKeyFields(const QStringList& fields) { keyFields_ = fields; }

    // Events of editable queries.
    std::function<void(DataSet&)> afterInsert;
    std::function<void(DataSet&, bool inserting)> beforePost;

    void execSQL(); // runs the statement to its end; raises SqlError with the server's text
    void open();    // runs it and reads its rows; raises SqlError
    void close();
    void refresh(); // runs the same statement again and reads its rows

    // DataSet
    bool active() const override;
    State state() const override;
    void first() override;
    void next() override;
    void prior() override;
    void last() override;
    bool eof() const override;
    bool bof() const override;
    int recordCount() const override;
    int recNo() const override;
    bool locate(const QStringList& fieldNames, const QVariantList& values,
                LocateOptions options = {}) override;
    void append() override;
    void insert() override;
    void edit() override;
    void post() override;
    void cancel() override;
    void deleteRecord() override;
    QVariant rowValue(int row, int field) const override;

    struct Rows; // rows read, cursor and edit buffer

protected:
    QVariant fieldValue(int index) const override;
    void setFieldValue(int index, const QVariant& value) override;

    Rows& rows() const { return *rows_; }
    // The open session of the connection, opening the connection when it is closed.
    SqlSession& session();
    // The parameter values in order of the names' first appearance in the text.
    std::vector<std::pair<QString, QVariant>> boundParams() const;
    // Shows the text through the statement display when it is on.
    void showStatement(const QString& text) const;
    // Posts a pending insert or edit before the cursor moves.
    void checkBrowseMode();

private:
    void requireEditable() const;
    void startInsert(int at);
    QStringList identifyingKey(); // key fields, or the full primary key; empty when neither
    QStringList rowKey();         // the identifying key, or every comparable column
    QString whereClause(const QVariantList& original,
                        std::vector<std::pair<QString, QVariant>>& params);
    // Shows and sends one change; a server error comes back as the refusal and the server's text.
    SqlResultSet sendChange(const QString& text, const QString& refusal,
                            const std::function<SqlResultSet(SqlSession&)>& run);
    void writeInsert(const QString& table, QVariantList& row);
    void writeUpdate(const QString& table, const QVariantList& original, const QVariantList& row);

    MsConnection* connection_ = nullptr;
    QString sql_;
    bool debug_ = false;
    bool readOnly_ = true;
    QString updatingTable_;
    QStringList keyFields_;
    QString primaryKeyOf_; // the table whose primary key primaryKey_ holds
    QStringList primaryKey_;
    std::vector<std::pair<QString, QVariant>> params_;
    std::unique_ptr<Rows> rows_;
};

} // namespace platform
