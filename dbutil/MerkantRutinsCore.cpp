/*
 * Builds staging tables on the database server from a dataset's structure and copies dataset rows
 * into them. CreateTableFromDataSet collects column descriptions into the memory table
 * cdsTableField from one of three sources: the dataset's own fields, an empty run of its query on
 * msqTemp, or the server catalogue for each table listed in cdsTable. It then matches every
 * dataset field against those rows to build the CREATE statement that runs on msqExecute.
 * CopyRowsToTable prepares one INSERT on msqExecute and executes it once per record, binding
 * values converted by field type. Both queries share the connection given to setConnection, and
 * MerkantRutinsCore() returns the first instance constructed.
 */
#include "dbutil/MerkantRutinsCore.h"

#include "dbutil/SqlNames.h"
#include "dbutil/TextRules.h"
#include "platform/memtable/MemTable.h"
#include "platform/sql/MsQuery.h"
#include "platform/sql/MsTable.h"
#include "platform/sql/SqlBackend.h"
#include "runtime/Globals.h"
#include "runtime/Messages.h"
#include "runtime/Services.h"
#include "runtime/uGlobalDB.h"

using platform::DataSet;
using platform::FieldType;

namespace {
// Set by the first constructor to run and cleared only by that instance's destructor, so later
// instances never replace it while it lives.
TMerkantRutinsCore* instance = nullptr;

// A server query proper (a table component is not one).
platform::MsQuery* serverQuery(DataSet* d)
{
    auto* q = dynamic_cast<platform::MsQuery*>(d);
    // An MsTable also casts to MsQuery, so it is excluded explicitly. Table components therefore
    // take the memory-table path in CreateTableFromDataSet.
    return q && !dynamic_cast<platform::MsTable*>(q) ? q : nullptr;
}

// Turns the statement display on for one statement while its condition holds.
class DebugScope {
public:
    DebugScope(platform::MsQuery* q, bool on) : q_(q) { q_->setDebug(on); }
    // Always switches the display off, whatever it was before, so an execSQL that throws still
    // leaves it off.
    ~DebugScope() { q_->setDebug(false); }

private:
    platform::MsQuery* q_;
};

bool ctrlHeld()
{
    return services().keys && services().keys->ctrl();
}

bool isParamName(const QString& field)
{
    // An empty name is never a parameter name, and any character other than a letter, digit or
    // underscore disqualifies it. For example, "Unit price" fails.
    bool plain = !field.isEmpty();
    for (QChar c : field)
        if (!(c.isLetterOrNumber() || c == u'_'))
            plain = false;
    return plain;
}

// The statement parameters standing for the fields: a field's own name when it can be a
// parameter name, a numbered name otherwise ("P" and the field's number, with as many "P"s
// before it as it takes to differ from every field's name: a field may be called P1).
QStringList paramNamesOf(const QStringList& fields)
{
    QStringList names;
    for (int i = 0; i < fields.size(); ++i) {
        if (isParamName(fields[i])) {
            names << fields[i];
            continue;
        }
        // Example: fields {"A B", "P1"}. "A B" is not plain, so it starts as "P1". That clashes
        // with the second field's name, so it becomes "PP1". "P1" itself is plain and keeps its
        // name, giving {"PP1", "P1"}.
        QString name = QStringLiteral("P%1").arg(i + 1);
        while (fields.contains(name, Qt::CaseInsensitive) ||
               names.contains(name, Qt::CaseInsensitive))
            name.prepend(u'P');
        names << name;
    }
    return names;
}

QVariant paramValueOf(const platform::Field& f)
{
    // A null field gives an empty QVariant, whatever its type.
    if (f.isNull())
        return {};
    switch (f.dataType()) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt:
        return f.asInteger();
    case FieldType::Float:
        return f.asFloat();
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return f.asDateTime();
    case FieldType::Date:
        // Read by the server as the same day under every language setting.
        return f.value().toDate().toString(QStringLiteral("yyyyMMdd"));
    case FieldType::Time:
        // The time goes as text with milliseconds, like the date above, rather than as a time
        // value.
        return f.value().toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    default:
        // Boolean, Currency, String, Memo and every other unlisted type are bound as the field's
        // string value.
        return f.asString();
    }
}
} // namespace

TMerkantRutinsCore::TMerkantRutinsCore(DataSet* rules, QObject* parent)
    : QObject(parent), rules_(rules)
{
    setObjectName(QStringLiteral("MerkantRutinsCore"));
    // Both queries and both memory tables are children of this object and are destroyed with it.
    msqExecute = new platform::MsQuery(this);
    msqExecute->setObjectName(QStringLiteral("msqExecute"));
    msqTemp = new platform::MsQuery(this);
    msqTemp->setObjectName(QStringLiteral("msqTemp"));
    cdsTable = new platform::MemTable(this);
    cdsTable->setObjectName(QStringLiteral("cdsTable"));
    cdsTableField = new platform::MemTable(this);
    cdsTableField->setObjectName(QStringLiteral("cdsTableField"));
    // Without the global database module the queries have no connection until setConnection is
    // called.
    if (fGlobalDB)
        setConnection(fGlobalDB->mscMerkant);
    if (!instance)
        instance = this;
}

TMerkantRutinsCore::~TMerkantRutinsCore()
{
    if (instance == this)
        instance = nullptr;
}

TMerkantRutinsCore* MerkantRutinsCore()
{
    return instance;
}

void TMerkantRutinsCore::setConnection(platform::MsConnection* connection)
{
    msqExecute->setConnection(connection);
    msqTemp->setConnection(connection);
}

platform::MsConnection* TMerkantRutinsCore::connection() const
{
    // Read from msqExecute alone; setConnection always sets both queries together.
    return msqExecute->connection();
}

QString TMerkantRutinsCore::tableText(const QString& tableName) const
{
    // An embedded database reads "#" as no part of a bare name: staging names go in brackets.
    const platform::MsConnection* c = connection();
    return c && c->dialect() == platform::SqlDialect::Sqlite ? SqlColumnName(tableName)
                                                             : SqlObjectName(tableName);
}

// Errors from execSQL are not caught here; each caller decides how to handle them.
void TMerkantRutinsCore::runExecute(const QString& text)
{
    msqExecute->setSQL(text);
    msqExecute->execSQL();
}

bool TMerkantRutinsCore::DropTempTable(const QString& tableName, QString& errorText)
{
    errorText.clear();
    // An embedded database keeps its staging tables beside the others and knows IF EXISTS.
    // On the server the name is looked up as the statement names the table: in brackets when
    // it needs them.
    const platform::MsConnection* c = connection();
    const QString name = SqlObjectName(tableName);
    // On the server the statement is IF OBJECT_ID(N'tempdb..<name>', N'U') IS NOT NULL DROP TABLE
    // <name>. The name inside the literal is passed through SqlLiteralText, and the bracketed form
    // is used after DROP TABLE.
    const QString text =
        c && c->dialect() == platform::SqlDialect::Sqlite
            ? QStringLiteral("DROP TABLE IF EXISTS ") + tableText(tableName)
            : QStringLiteral("IF OBJECT_ID(N'tempdb..") + SqlLiteralText(name) +
                  QStringLiteral("'") + QStringLiteral(", N") + QStringLiteral("'") +
                  QStringLiteral("U") + QStringLiteral("'") + QStringLiteral(") IS NOT NULL ") +
                  QStringLiteral("DROP TABLE ") + name + QStringLiteral("; ");
    try {
        runExecute(text);
        return true;
    } catch (const platform::Error& e) {
        errorText = e.message();
    } catch (const std::exception& e) {
        errorText = QString::fromLocal8Bit(e.what());
    }
    return false;
}

// Time, String and every type not listed here map to S, and therefore to a varchar column.
QString TMerkantRutinsCore::typeLetterOfField(FieldType type)
{
    switch (type) {
    case FieldType::Boolean:
        return QStringLiteral("B");
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return QStringLiteral("D");
    case FieldType::Float:
    case FieldType::Currency:
        return QStringLiteral("F");
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt:
        return QStringLiteral("I");
    case FieldType::Memo:
        return QStringLiteral("M");
    default:
        return QStringLiteral("S");
    }
}

// Matching ignores case. Any other catalogue type, such as varchar, decimal or bigint, maps to S.
QString TMerkantRutinsCore::typeLetterOfCatalogue(const QString& typeName)
{
    const QString t = typeName.toLower();
    if (t == QLatin1String("bit"))
        return QStringLiteral("B");
    if (t == QLatin1String("datetime"))
        return QStringLiteral("D");
    if (t == QLatin1String("float") || t == QLatin1String("numeric"))
        return QStringLiteral("F");
    if (t == QLatin1String("int") || t == QLatin1String("smallint"))
        return QStringLiteral("I");
    if (t == QLatin1String("text"))
        return QStringLiteral("M");
    return QStringLiteral("S");
}

QString TMerkantRutinsCore::columnText(const QString& type, int size, const QString& fieldName,
                                       const QString& tableName)
{
    if (type == QLatin1String("B"))
        return QStringLiteral(" bit ");
    if (type == QLatin1String("D"))
        return QStringLiteral(" datetime ");
    if (type == QLatin1String("F")) {
        const QString f = fieldName.toUpper();
        // Quantity columns of construction staging tables get the wider numeric(28,15). For
        // example, CMENNY in "#KONSTRTEMP1" qualifies, while the same field in any other table
        // gets numeric(18,8). The table-name test is case-sensitive.
        const bool quantity = f == QLatin1String("CMENNY") || f == QLatin1String("HMENNY") ||
                              f == QLatin1String("SMENNY");
        const bool construction = tableName.contains(QLatin1String("KONSTRTEMP")) ||
                                  tableName.contains(QLatin1String("KONSTRFATEMP"));
        return quantity && construction ? QStringLiteral(" numeric(28,15) ")
                                        : QStringLiteral(" numeric(18,8) ");
    }
    if (type == QLatin1String("I"))
        return QStringLiteral(" int ");
    if (type == QLatin1String("M"))
        return QStringLiteral(" text ");
    // The catalogue reports -1 for a column of unlimited length.
    const QString length = size < 0 ? QStringLiteral("max") : QString::number(size);
    return QStringLiteral(" varchar(") + length + QStringLiteral(") ");
}

QString TMerkantRutinsCore::catalogueQuery(const QString& tableName)
{
    // Only ColumnName, Datatype and MaxLength are read later. A column in several indexes comes
    // back once per index, and the CREATE loop uses the first row it meets.
    return QStringLiteral(
               "SELECT c.name 'ColumnName', t.Name 'Datatype', c.max_length 'MaxLength', "
               "c.precision , c.scale , c.is_nullable, ISNULL(i.is_primary_key, 0) 'PrimaryKey' "
               "FROM sys.columns c INNER JOIN sys.types t ON c.user_type_id = t.user_type_id "
               "LEFT OUTER JOIN sys.index_columns ic ON ic.object_id = c.object_id AND "
               "ic.column_id = c.column_id LEFT OUTER JOIN sys.indexes i ON ic.object_id = "
               "i.object_id AND ic.index_id = i.index_id WHERE c.object_id = OBJECT_ID( '") +
           SqlLiteralText(tableName) + QStringLiteral("'") + QStringLiteral(") ");
}

QStringList TMerkantRutinsCore::tablesOfQuery(const QString& sql)
{
    QString text = sql.toUpper();
    // Line breaks are removed rather than turned into blanks, so only a FROM or JOIN with a plain
    // blank on each side is found.
    text.remove(u'\r');
    text.remove(u'\n');
    QStringList tables;
    static const QString from = QStringLiteral(" FROM "), join = QStringLiteral(" JOIN ");
    while (!text.trimmed().isEmpty()) {
        const qsizetype f = text.indexOf(from);
        const qsizetype j = text.indexOf(join);
        // The earlier of the two keywords wins. Example: "SELECT * FROM A JOIN B ON X" yields "A",
        // then the remaining text "A JOIN B ON X" yields "B", and then nothing more is found.
        qsizetype at = -1;
        if (f >= 0 && (j < 0 || f < j))
            at = f;
        else if (j >= 0)
            at = j;
        if (at < 0)
            break;
        // " FROM " and " JOIN " have the same length, so one offset skips either keyword.
        text = text.mid(at + from.size());
        const qsizetype blank = text.indexOf(u' ');
        if (blank < 0)
            break; // a name not followed by a blank is not collected
        const QString name = text.left(blank);
        // Names are kept upper-case exactly as written, including any schema prefix or brackets,
        // and duplicates are dropped.
        if (!name.isEmpty() && !tables.contains(name))
            tables << name;
    }
    return tables;
}

// Both tables are emptied and rebuilt on every call, so they describe only the latest
// CreateTableFromDataSet.
void TMerkantRutinsCore::resetMetaTables()
{
    for (platform::MemTable* t : {cdsTable, cdsTableField}) {
        if (t->active()) {
            t->emptyDataSet();
            t->close();
        }
        t->clearFields();
        t->clearFieldDefs();
        t->clearIndexDefs();
        t->setIndexFieldNames({});
    }
    cdsTable->addFieldDef(QStringLiteral("TABLENAME"), FieldType::String, 50);
    cdsTable->createDataSet();
    cdsTableField->addFieldDef(QStringLiteral("TABLENAME"), FieldType::String, 50);
    cdsTableField->addFieldDef(QStringLiteral("FIELDNAME"), FieldType::String, 50);
    cdsTableField->addFieldDef(QStringLiteral("TYPE"), FieldType::String, 1);
    cdsTableField->addFieldDef(QStringLiteral("SIZE"), FieldType::Integer);
    cdsTableField->createDataSet();
}

void TMerkantRutinsCore::addFieldRow(const QString& table, const QString& field,
                                     const QString& type, int size)
{
    cdsTableField->append();
    cdsTableField->fieldByName(QStringLiteral("TABLENAME")).setAsString(table);
    cdsTableField->fieldByName(QStringLiteral("FIELDNAME")).setAsString(field);
    cdsTableField->fieldByName(QStringLiteral("TYPE")).setAsString(type);
    cdsTableField->fieldByName(QStringLiteral("SIZE")).setAsInteger(size);
    cdsTableField->post();
}

void TMerkantRutinsCore::CreateTableFromDataSet(DataSet* dataSet, const QString& tableName,
                                                bool fieldsFromDataSet, const QString& sourceTable,
                                                const QString& primaryKey)
{
    if (!dataSet)
        throw platform::Error(QStringLiteral("Nincs megadva adathalmaz a(z) %1 tábla "
                                             "létrehozásához!")
                                  .arg(tableName));
    platform::MsQuery* query = serverQuery(dataSet);
    // The caller's query is itself rewritten to read no rows from sourceTable. Its new text is
    // what the probe below runs and what tablesOfQuery parses.
    if (!sourceTable.isEmpty() && query) {
        query->close();
        query->setSQL(QStringLiteral(" select TOP(0) * from ") + SqlObjectName(sourceTable) +
                      QStringLiteral(" "));
        query->open();
    }

    resetMetaTables();
    QString ignored;
    // Any earlier table of that name is dropped first so the CREATE does not clash. A failed drop
    // is ignored.
    DropTempTable(tableName, ignored);

    if (!query && fieldsFromDataSet) {
        for (int i = 0; i < dataSet->fieldCount(); ++i) {
            const platform::Field& f = dataSet->field(i);
            // Memory-table field names are trimmed, upper-cased and rewritten by ReplaceByRules
            // with rules_ before being recorded.
            addFieldRow(tableName, ReplaceByRules(f.fieldName().trimmed().toUpper(), rules_),
                        typeLetterOfField(f.dataType()), f.size());
        }
    }
    if (query) {
        if (fieldsFromDataSet) {
            QString text = query->sql();
            // The probe fetches structure without rows. Example: "select a from t" becomes "select
            // TOP(0) a from t". A text that already contains " TOP(" is left as it is.
            if (connection() && connection()->dialect() == platform::SqlDialect::Sqlite) {
                text += QStringLiteral(" limit 0"); // an embedded database knows no TOP
            } else if (!text.toUpper().contains(QLatin1String(" TOP("))) {
                const qsizetype at = text.indexOf(QLatin1String("select "), 0, Qt::CaseInsensitive);
                if (at >= 0)
                    text.replace(at, 7, QStringLiteral("select TOP(0) "));
            }
            msqTemp->close();
            msqTemp->setSQL(text);
            // Each parameter the probe declares takes the original query's value of the same name,
            // so the probe runs under the same conditions.
            for (const QString& name : msqTemp->paramNames())
                msqTemp->setParam(name, query->param(name));
            msqTemp->open();
            for (int i = 0; i < msqTemp->fieldCount(); ++i) {
                const platform::Field& f = msqTemp->field(i);
                addFieldRow(tableName, f.fieldName().toUpper(), typeLetterOfField(f.dataType()),
                            f.size());
            }
            msqTemp->close();
        } else {
            // These tables feed the catalogue loop below. On the other paths cdsTable stays empty
            // and that loop does nothing.
            for (const QString& t : tablesOfQuery(query->sql())) {
                cdsTable->append();
                cdsTable->fieldByName(QStringLiteral("TABLENAME")).setAsString(t);
                cdsTable->post();
            }
        }
    }

    for (cdsTable->first(); !cdsTable->eof(); cdsTable->next()) {
        const QString table = cdsTable->fieldByName(QStringLiteral("TABLENAME")).asString();
        msqTemp->close();
        msqTemp->setSQL(catalogueQuery(table));
        msqTemp->open();
        platform::Field& name = msqTemp->fieldByName(QStringLiteral("ColumnName"));
        platform::Field& type = msqTemp->fieldByName(QStringLiteral("Datatype"));
        platform::Field& size = msqTemp->fieldByName(QStringLiteral("MaxLength"));
        for (msqTemp->first(); !msqTemp->eof(); msqTemp->next())
            addFieldRow(table, name.asString().toUpper(), typeLetterOfCatalogue(type.asString()),
                        size.isNull() ? 0 : int(size.asInteger()));
        msqTemp->close();
    }

    QString text =
        QStringLiteral("create table ") + tableText(tableName) + QStringLiteral(" ( ");
    int columns = 0;
    platform::Field& rowName = cdsTableField->fieldByName(QStringLiteral("FIELDNAME"));
    platform::Field& rowType = cdsTableField->fieldByName(QStringLiteral("TYPE"));
    platform::Field& rowSize = cdsTableField->fieldByName(QStringLiteral("SIZE"));
    // Columns follow the dataset's field order. A field is included only if some cdsTableField row
    // from any table has its name, compared without case, and the first such row supplies its type
    // and size.
    for (int i = 0; i < dataSet->fieldCount(); ++i) {
        const QString upper = dataSet->field(i).fieldName().toUpper();
        bool found = false;
        for (cdsTableField->first(); !cdsTableField->eof(); cdsTableField->next()) {
            if (rowName.asString().compare(upper, Qt::CaseInsensitive) == 0) {
                found = true;
                break;
            }
        }
        if (!found)
            continue;
        text += SqlColumnName(upper) +
                columnText(rowType.asString(), int(rowSize.asInteger()), upper, tableName) +
                (primaryKey == upper ? QStringLiteral("primary key") : QString()) +
                QStringLiteral(" , ");
        ++columns;
    }
    // Raised before any statement runs, including when no field matched a recorded column.
    if (columns == 0)
        throw platform::Error(
            QStringLiteral("A(z) %1 táblának egyetlen oszlopa sem lenne, nem hozható létre!")
                .arg(tableName));
    // Every column ends with " , ". Removing the last two characters leaves the trailing blank
    // before ") ".
    text.chop(2);
    text += QStringLiteral(") ");
    lastCreate_ = text;
    // The statement is shown only while Ctrl is held and SqlDebug is set. The display goes off
    // again when runExecute returns or throws.
    DebugScope debug(msqExecute, ctrlHeld() && SqlDebug);
    runExecute(text);
}

int TMerkantRutinsCore::CopyRowsToTable(DataSet* dataSet, const QString& tableName,
                                        platform::Progress* progress, const QString& fieldName,
                                        bool currentOnly)
{
    if (!dataSet)
        return 0;
    // The fields copied and the parameter standing for each.
    std::vector<std::pair<platform::Field*, QString>> columns;
    if (!fieldName.isEmpty()) {
        // A single column named fieldName, bound through the parameter name that paramNamesOf
        // gives it.
        columns.emplace_back(&dataSet->fieldByName(fieldName), paramNamesOf({fieldName})[0]);
    } else {
        const QStringList params = paramNamesOf(dataSet->fieldNames());
        for (int i = 0; i < dataSet->fieldCount(); ++i)
            columns.emplace_back(&dataSet->field(i), params[i]);
    }
    QStringList names, values;
    for (const auto& [field, param] : columns) {
        names << (fieldName.isEmpty() ? SqlObjectName(field->fieldName())
                                      : SqlObjectName(fieldName));
        values << u':' + param;
    }
    const QString text = QStringLiteral("insert into ") + tableText(tableName) +
                         QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                         QStringLiteral(" ) values ( ") + values.join(QStringLiteral(", ")) +
                         QStringLiteral(" ) ");
    // The statement is set once; each record only rebinds the parameters.
    msqExecute->setSQL(text);

    int inserted = 0;
    // Each record's failure is caught and reported with its record number, so one bad row does not
    // stop the copy. inserted counts only the rows that executed.
    auto insertCurrent = [&](int recordNumber) {
        try {
            for (const auto& [field, param] : columns)
                msqExecute->setParam(param, paramValueOf(*field));
            // Unlike CreateTableFromDataSet, this needs only the Ctrl key, not SqlDebug.
            DebugScope debug(msqExecute, ctrlHeld());
            msqExecute->execSQL();
            ++inserted;
        } catch (const std::exception&) {
            EMsgShow(QStringLiteral("Hiba a(z) ") + QString::number(recordNumber) +
                     QStringLiteral(".sor másolásakor!"));
        }
    };

    if (progress) {
        progress->setPosition(0);
        // The maximum is recordCount, and the position then follows each copied row's recNo.
        progress->setMaximum(dataSet->recordCount());
    }
    // Copies the record under the cursor without moving it.
    if (currentOnly) {
        insertCurrent(dataSet->recNo());
        return inserted;
    }
    // Walks the whole dataset from the first record, leaving the cursor at its end.
    for (dataSet->first(); !dataSet->eof(); dataSet->next()) {
        const int recordNumber = dataSet->recNo();
        insertCurrent(recordNumber);
        if (progress)
            progress->setPosition(recordNumber);
    }
    return inserted;
}
