#pragma once

#include "platform/memtable/DataSet.h"
#include "platform/sql/MsConnection.h"

#include <QObject>
#include <QVariant>
#include <memory>

namespace platform {

class SqlSession;

// A statement with named parameters (":name"; the same name may stand several times) on a
// connection. ExecSQL runs it; Open reads its rows as a read-only DataSet.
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
    // Posts a pending insert or edit before the cursor moves (tables only).
    void checkBrowseMode();

private:
    MsConnection* connection_ = nullptr;
    QString sql_;
    bool debug_ = false;
    std::vector<std::pair<QString, QVariant>> params_;
    std::unique_ptr<Rows> rows_;
};

} // namespace platform
