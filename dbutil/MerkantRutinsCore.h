#pragma once

#include "platform/memtable/Field.h"

#include <QObject>
#include <QString>

namespace platform {
class DataSet;
class MemTable;
class MsConnection;
class MsQuery;
class Progress;
} // namespace platform

// The database utility object's routines without windows: staging tables on the server built
// from a dataset's structure, and rows copied into a server table. Statements run on the
// application connection (fGlobalDB->mscMerkant when the database module exists, or the one
// given) through msqExecute (no result) and msqTemp (probes and the catalogue).
//
// Data size of text fields: the number of characters a field holds (its defined size; for a
// server column the size the server declares, in characters). A staging table's varchar column
// is exactly that long.
class TMerkantRutinsCore : public QObject {
    Q_OBJECT
public:
    // rules: the replacement rules applied to memory-table field names (may be null).
    explicit TMerkantRutinsCore(platform::DataSet* rules = nullptr, QObject* parent = nullptr);
    ~TMerkantRutinsCore() override;

    void setConnection(platform::MsConnection* connection);
    platform::MsConnection* connection() const;
    void setRules(platform::DataSet* rules) { rules_ = rules; }

    platform::MsQuery* msqExecute = nullptr;
    platform::MsQuery* msqTemp = nullptr;
    // Metadata of the last CreateTableFromDataSet: tables read by the query (TABLENAME) and the
    // columns found (TABLENAME, FIELDNAME, TYPE B/D/F/I/M/S, SIZE).
    platform::MemTable* cdsTable = nullptr;
    platform::MemTable* cdsTableField = nullptr;

    // Drops a temporary table when tempdb has it. Never raises: errorText receives the failure's
    // message (emptied first). Returns whether the statement ran.
    bool DropTempTable(const QString& tableName, QString& errorText);

    // Creates tableName with one column per field of dataSet whose type is known from the
    // dataset's fields (fieldsFromDataSet, memory tables), from the result of its query
    // (fieldsFromDataSet, server queries) or from the catalogue of the tables its query reads.
    // sourceTable given: a server query is first reopened empty on that table. primaryKey: the
    // upper-case name of the key column, or empty. Errors reach the caller.
    void CreateTableFromDataSet(platform::DataSet* dataSet, const QString& tableName,
                                bool fieldsFromDataSet, const QString& sourceTable = {},
                                const QString& primaryKey = {});
    // The CREATE statement of the last CreateTableFromDataSet.
    QString lastCreateStatement() const { return lastCreate_; }

    // Inserts the rows of dataSet (all, or the current one) into tableName with one
    // parameterised INSERT; fieldName limits the columns to that field. A failing row is
    // reported ("Hiba a(z) N.sor másolásakor!") and the copy goes on. Returns the number of rows
    // inserted.
    int CopyRowsToTable(platform::DataSet* dataSet, const QString& tableName,
                        platform::Progress* progress = nullptr, const QString& fieldName = {},
                        bool currentOnly = false);

    // A table's name as the statements of this connection's dialect take it (staging tables "#..."
    // in brackets on an embedded database).
    QString tableText(const QString& tableName) const;

    // Column type letter of a dataset field type / of a catalogue type name.
    static QString typeLetterOfField(platform::FieldType type);
    static QString typeLetterOfCatalogue(const QString& typeName);
    // Column text of a type letter in the CREATE statement.
    static QString columnText(const QString& type, int size, const QString& fieldName,
                              const QString& tableName);
    // The catalogue query that lists the columns of a table.
    static QString catalogueQuery(const QString& tableName);
    // Tables named after FROM and JOIN in a statement text.
    static QStringList tablesOfQuery(const QString& sql);

private:
    void resetMetaTables();
    void addFieldRow(const QString& table, const QString& field, const QString& type, int size);
    void runExecute(const QString& text);

    platform::DataSet* rules_ = nullptr;
    QString lastCreate_;
};

// The first instance made (the database utility object's) while it exists; null otherwise.
TMerkantRutinsCore* MerkantRutinsCore();
