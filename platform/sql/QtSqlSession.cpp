#include "platform/sql/QtSqlSession.h"

#include "platform/sql/SqlText.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

namespace platform {

namespace {

// ODBC SQL type codes of text columns, as QSqlField::typeID() reports them for QODBC.
constexpr int kSqlChar = 1, kSqlVarchar = 12, kSqlLongVarchar = -1, kSqlWChar = -8,
              kSqlWVarchar = -9, kSqlWLongVarchar = -10;

// Maps Qt's value type to a FieldType. For text columns the length and, on ODBC, the SQL type code
// decide between Memo, String and WideString.
FieldDef fieldDefOf(const QSqlField& f, bool odbc)
{
    FieldDef d;
    d.name = f.name();
    d.required = f.requiredStatus() == QSqlField::Required;
    const int len = f.length();
    switch (f.metaType().id()) {
    case QMetaType::Bool:
        d.type = FieldType::Boolean;
        break;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        d.type = FieldType::SmallInt;
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
        d.type = FieldType::Integer;
        break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        d.type = FieldType::LargeInt;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        d.type = FieldType::Float;
        break;
    case QMetaType::QDate:
        d.type = FieldType::Date;
        break;
    case QMetaType::QTime:
        d.type = FieldType::Time;
        break;
    case QMetaType::QDateTime:
        d.type = FieldType::DateTime;
        break;
    case QMetaType::QByteArray:
        d.type = FieldType::Bytes;
        break;
    case QMetaType::QString: {
        const int t = f.typeID();
        const bool longType = odbc && (t == kSqlLongVarchar || t == kSqlWLongVarchar);
        // Through ODBC, nvarchar(max) reports code -10 and becomes Memo; varchar(50) reports 12
        // and becomes String of size 50; nvarchar(50) becomes WideString of size 50. A length of 0
        // or less, or above 8000, always gives Memo. Without ODBC, text up to 8000 is WideString
        // until applyDeclaredType refines it.
        if (longType || len <= 0 || len > 8000) {
            d.type = FieldType::Memo;
        } else if (odbc && (t == kSqlChar || t == kSqlVarchar)) {
            d.type = FieldType::String;
            d.size = len;
        } else {
            d.type = FieldType::WideString;
            d.size = len;
        }
        (void)kSqlWChar;
        (void)kSqlWVarchar;
        break;
    }
    default:
        d.type = FieldType::Unknown;
        break;
    }
    return d;
}

// SQLite reports declared types only through its catalogue: the column's declared type, when
// the column comes straight from a table, gives the field's type and size as SQL Server would.
void applyDeclaredType(FieldDef& d, const QString& declared)
{
    // "NVARCHAR(40)" yields WideString of size 40 and "CHAR(10)" yields String of size 10. A
    // column whose type stayed Unknown is not turned into text.
    static const QRegularExpression sized(QStringLiteral("^\\s*(N?)(VAR)?CHAR\\s*\\(\\s*(\\d+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString t = declared.trimmed().toUpper();
    // Date types override whatever value type Qt reported; their size is cleared.
    if (t == QLatin1String("DATETIME") || t == QLatin1String("SMALLDATETIME") ||
        t == QLatin1String("DATETIME2") || t == QLatin1String("TIMESTAMP")) {
        d.type = FieldType::DateTime;
        d.size = 0;
    } else if (t == QLatin1String("DATE")) {
        d.type = FieldType::Date;
        d.size = 0;
    } else if (const auto m = sized.match(t); m.hasMatch() && d.type != FieldType::Unknown) {
        d.type = m.captured(1).isEmpty() ? FieldType::String : FieldType::WideString;
        d.size = m.captured(3).toInt();
    }
}

// SQLite hands dates back as text. A DateTime is tried first as ISO with milliseconds, then with a
// space between date and time. A Date takes the first ten characters. Text that fails both parses,
// and any non-text value, is returned unchanged.
QVariant fromDeclared(const QVariant& v, FieldType type)
{
    if (v.isNull() || v.metaType().id() != QMetaType::QString)
        return v;
    if (type == FieldType::DateTime) {
        QDateTime dt = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return dt.isValid() ? QVariant(dt) : v;
    }
    if (type == FieldType::Date) {
        const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
        return d.isValid() ? QVariant(d) : v;
    }
    return v;
}

// A typed null, such as a null QString, becomes an invalid QVariant, so every NULL in the rows has
// the same form.
QVariant normalise(const QVariant& v)
{
    return v.isNull() ? QVariant() : v;
}

QVariant bindable(const QVariant& v)
{
    // A NULL without a type binds as a NULL text.
    if (!v.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return v;
}

} // namespace

QtSqlSession::QtSqlSession(const QString& connectionName) : name_(connectionName) {}

// The inner block destroys its QSqlDatabase handle before removeDatabase; Qt warns when a
// connection is removed while a handle to it still exists.
QtSqlSession::~QtSqlSession()
{
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase QtSqlSession::database() const
{
    // Passing false keeps an existing connection from being opened again here.
    return QSqlDatabase::database(name_, false);
}

QString QtSqlSession::newConnectionName(const QString& prefix)
{
    // Atomic so that names stay unique across threads; the first name is the prefix followed by 1.
    static QAtomicInt counter;
    return prefix + QString::number(counter.fetchAndAddRelaxed(1) + 1);
}

QString QtSqlSession::errorText(const QSqlError& error)
{
    // The server's text is preferred, then the driver's, then Qt's combined text.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

SqlResultSet QtSqlSession::execute(const QString& sql, const SqlParamList& params, bool wantRows)
{
    QSqlDatabase db = database();
    const bool odbc = db.driverName() == QLatin1String("QODBC");
    QSqlQuery q(db);
    // Forward-only, because the rows are read once, in order.
    q.setForwardOnly(true);
    QVariantList values;
    const QString text = SqlText::toPositional(sql, params, &values);
    bool ok;
    // Without parameters the original text runs directly rather than the converted one.
    if (values.isEmpty()) {
        // Sent as it stands, without preparing (RESTORE and DBCC need a direct execution).
        ok = q.exec(sql);
    } else {
        ok = q.prepare(text);
        if (ok) {
            for (const QVariant& v : values)
                q.addBindValue(bindable(v));
            ok = q.exec();
        }
    }
    if (!ok)
        throw SqlError(errorText(q.lastError()));

    SqlResultSet result;
    // The count comes from the first result.
    result.rowsAffected = q.numRowsAffected();
    bool more = true;
    while (more) {
        // Only the first result set is kept; hasRows stops a later SELECT from appending its
        // columns a second time.
        if (q.isSelect() && wantRows && !result.hasRows) {
            result.hasRows = true;
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i) {
                FieldDef d = fieldDefOf(rec.field(i), odbc);
                // On SQLite, only columns taken straight from a table have a declared type to look
                // up.
                if (!odbc && !rec.field(i).tableName().isEmpty())
                    applyDeclaredType(d, declaredType(rec.field(i).tableName(), d.name));
                result.columns.push_back(d);
            }
            while (q.next()) {
                QVariantList row;
                row.reserve(rec.count());
                for (int i = 0; i < rec.count(); ++i)
                    row.append(fromDeclared(normalise(q.value(i)), result.columns[i].type));
                result.rows.push_back(std::move(row));
            }
            // An error raised while fetching ends the statement too.
            if (q.lastError().isValid())
                throw SqlError(errorText(q.lastError()));
        }
        // Every further result and message is read so that the statement runs to its end.
        more = odbc && q.nextResult();
        if (!more && q.lastError().isValid())
            throw SqlError(errorText(q.lastError()));
    }
    return result;
}

SqlResultSet QtSqlSession::insertRow(const QString& insert, const RowSelect& reselect,
                                     const SqlParamList& params)
{
    // Drivers other than SQLite use the base class's insert-then-reselect path.
    if (database().driverName() != QLatin1String("QSQLITE"))
        return SqlSession::insertRow(insert, reselect, params);
    // RETURNING * gives back the inserted row, including generated values, in the same statement.
    return execute(insert + QStringLiteral(" RETURNING *"), params, true);
}

QString QtSqlSession::declaredType(const QString& table, const QString& column)
{
    auto it = declaredTypes_.find(table.toLower());
    if (it == declaredTypes_.end()) {
        QHash<QString, QString> types;
        QSqlQuery q(database());
        if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(SqlText::quoteIdentifier(table))))
            while (q.next())
                types.insert(q.value(1).toString().toLower(), q.value(2).toString());
        it = declaredTypes_.insert(table.toLower(), types);
    }
    return it->value(column.toLower());
}

QStringList QtSqlSession::primaryKey(const QString& table)
{
    QSqlDatabase db = database();
    QString name = table;
    // SQLite tables have no dbo schema, so "dbo.items" is looked up as "items".
    if (db.driverName() == QLatin1String("QSQLITE") &&
        name.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive))
        name = name.mid(4);
    const QSqlIndex index = db.primaryIndex(name);
    QStringList out;
    for (int i = 0; i < index.count(); ++i)
        out << index.fieldName(i);
    return out;
}

void QtSqlSession::beginTransaction()
{
    QSqlDatabase db = database();
    if (!db.transaction())
        throw SqlError(errorText(db.lastError()));
}

void QtSqlSession::commit()
{
    QSqlDatabase db = database();
    if (!db.commit())
        throw SqlError(errorText(db.lastError()));
}

void QtSqlSession::rollback()
{
    QSqlDatabase db = database();
    if (!db.rollback())
        throw SqlError(errorText(db.lastError()));
}

} // namespace platform
