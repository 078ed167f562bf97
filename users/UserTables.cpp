/*
 * Keeps in-memory copies of four rights tables (rights, programs, groups and users), together with
 * a query for component rights. The constructor creates the tables empty. JogTablakBetolt rebuilds
 * each table and fills it from its database table through the borrowed temporary query. Component
 * rights go to the free KomponensJog on the object's own query. UserTables() gets the object
 * through GlobalRutinsChild, whose factory builds it on the shared routines object's temporary
 * query and that query's connection.
 */
#include "users/UserTables.h"

#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "platform/sql/MsQuery.h"
#include "runtime/Connect.h"
#include "runtime/GlobalRutinsCore.h"
#include "users/KomponensJog.h"

using platform::FieldType;
using platform::MemTable;

namespace {

// Size matters for the text columns; integer columns pass 0.
struct Column {
    const char* name;
    FieldType type;
    int size;
};

// One memory table, its fields and the database table it is loaded from.
struct TableSpec {
    MemTable* table;
    const char* select;
    std::vector<Column> columns;
};

// The object name matches the member name the table is stored in.
MemTable* namedTable(QObject* owner, const char* name)
{
    auto* t = new MemTable(owner);
    t->setObjectName(QString::fromLatin1(name));
    return t;
}

// Back to a table without structure, then created empty with the fields given.
void recreate(MemTable& t, const std::vector<Column>& columns)
{
    t.resetStructure();
    for (const Column& c : columns)
        t.addFieldDef(QString::fromLatin1(c.name), c.type, c.size);
    t.createDataSet();
}

void load(platform::MsQuery& msqTemp, const TableSpec& spec)
{
    MemTable& t = *spec.table;
    // The table is emptied before the query runs, so a query that fails to open leaves it empty
    // rather than holding old rows.
    recreate(t, spec.columns);
    if (!OpenSQL(msqTemp, QString::fromLatin1(spec.select)))
        return;
    // Rows keep the server's order; the table's own filter (if any) applies afterwards.
    while (!msqTemp.eof()) {
        t.append();
        for (const Column& c : spec.columns) {
            const QString name = QString::fromLatin1(c.name);
            const platform::Field& from = msqTemp.fieldByName(name);
            // Only the listed fields are copied from "select *". Integer columns are copied as
            // numbers and every other type as text.
            if (c.type == FieldType::Integer)
                t.fieldByName(name).setAsInteger(from.asInteger());
            else
                t.fieldByName(name).setAsString(from.asString());
        }
        t.post();
        msqTemp.next();
    }
    // The cursor is left on the first row for the callers' iteration and locate.
    t.first();
}

} // namespace

// msqTemp is only stored and is not owned. msqMezoTiltott is a child of this object and runs on
// rightsConnection.
TUserTables::TUserTables(platform::MsQuery* msqTemp, platform::MsConnection* rightsConnection,
                         QObject* parent)
    : QObject(parent), msqTemp_(msqTemp)
{
    setObjectName(QStringLiteral("UserTables"));
    cdsJog = namedTable(this, "cdsJog");
    cdsProg = namedTable(this, "cdsProg");
    cdsCsop = namedTable(this, "cdsCsop");
    cdsFelh = namedTable(this, "cdsFelh");
    msqMezoTiltott = new platform::MsQuery(this);
    msqMezoTiltott->setObjectName(QStringLiteral("msqMezoTiltott"));
    msqMezoTiltott->setConnection(rightsConnection);
}

TUserTables::~TUserTables() = default;

void TUserTables::JogTablakBetolt()
{
    if (!msqTemp_)
        throw platform::Error(
            QStringLiteral("A felhasználói táblák betöltéséhez nincs lekérdezés."));
    // Each spec names its memory table, its source table and the fields kept.
    const TableSpec specs[] = {
        {cdsJog,
         "select * from dbo.JOGOSULTSAG",
         {{"JOG_ID", FieldType::Integer, 0}, {"JOG_NEV", FieldType::WideString, 50}}},
        {cdsProg,
         "select * from dbo.PROGRAM",
         {{"PROG_ID", FieldType::Integer, 0}, {"PROG_ROVIDNEV", FieldType::WideString, 10}}},
        {cdsCsop,
         "select * from dbo.CSOPORT",
         {{"CSOP_ID", FieldType::Integer, 0},
          {"CSOP_NEV", FieldType::WideString, 50},
          {"CSOP_PROG_ID", FieldType::Integer, 0}}},
        {cdsFelh,
         "select * from dbo.FELHASZNALO",
         {{"FELH_PROG_ID", FieldType::Integer, 0},
          {"FELH_CSOP_ID", FieldType::Integer, 0},
          {"FELH_ID", FieldType::Integer, 0},
          {"FELH_NEV", FieldType::WideString, 50},
          {"FELH_JELSZO", FieldType::WideString, 50},
          {"FELH_JOG_ID", FieldType::Integer, 0}}},
    };
    for (const TableSpec& spec : specs)
        load(*msqTemp_, spec);
}

int TUserTables::KomponensJog(const QString& compTip, const QString& comp, const QString& formTip,
                              const QString& form)
{
    // The global scope picks the free function that takes a query, not this member.
    return ::KomponensJog(*msqMezoTiltott, compTip, comp, formTip, form);
}

TUserTables* UserTables()
{
    return GlobalRutinsChild<TUserTables>([](TGlobalRutinsCore* core) {
        return new TUserTables(core->msqTemp, core->msqTemp->connection(), core);
    });
}

void JogTablakBetolt()
{
    TUserTables* tables = UserTables();
    // A null result means the shared routines object does not exist.
    if (!tables)
        throw platform::Error(QStringLiteral("A közös rutinok objektuma nem létezik."));
    tables->JogTablakBetolt();
}
