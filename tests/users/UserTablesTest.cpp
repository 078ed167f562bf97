// The four user tables loaded from SQLite into memory tables: structure, server order, NULLs,
// reloads and a failing table in the middle of the load.
#include "users/UserTables.h"
#include "platform/memtable/MemTable.h"
#include "platform/sql/MsQuery.h"
#include "runtime/RuntimeFixture.h"
#include "support/SqlFixture.h"

// Lets GoogleTest print QString values in failure messages, quoted and converted to UTF-8.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using platform::FieldType;
using platform::MemTable;

namespace {

// Loads through its own connection and scratch query. Members are built in declaration order, so
// the database, connection and query exist before tables receives their addresses.
class UserTablesTest : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        msqTemp.setConnection(&connection);
        // A NULL right name, to check that it comes back as an empty string.
        sql.exec("INSERT INTO JOGOSULTSAG VALUES (1, 'Rendszergazda'), (2, NULL)");
        sql.exec("INSERT INTO PROGRAM VALUES (1, 'SZAMLA'), (2, 'RAKTAR')");
        // Group 30 has NULL name and program, which come back as "" and 0.
        sql.exec("INSERT INTO CSOPORT VALUES (20, 'Pénztár', 1), (10, 'Közös', 0), "
                 "(30, NULL, NULL)");
        // Inserted out of key order: the memory table keeps the order the server returns.
        sql.exec("INSERT INTO FELHASZNALO VALUES (1, 20, 2, 'Béla', 'b', 1), "
                 "(0, 10, 1, 'Anna', NULL, NULL), (1, 20, 1, NULL, 'x', 2)");
    }

    // Rows of a memory table as texts, fields joined with "|".
    static QStringList rows(MemTable& t)
    {
        QStringList out;
        // Walks from the first row to eof, so the table's cursor ends past the last row.
        for (t.first(); !t.eof(); t.next()) {
            QStringList values;
            for (int i = 0; i < t.fieldCount(); ++i)
                values << t.field(i).asString();
            out << values.join('|');
        }
        return out;
    }

    SqliteFixture sql{{QStringLiteral("users_tables.sql")}};
    platform::MsConnection connection;
    platform::MsQuery msqTemp;
    TUserTables tables{&msqTemp, &connection};
};

TEST_F(UserTablesTest, FieldsAreDefinedInTheFamilysOrderAndSizes)
{
    // Every field is checked by name, type and size; integers have size 0.
    tables.JogTablakBetolt();
    const struct {
        MemTable* table;
        std::vector<platform::FieldDef> defs;
    } expected[] = {
        {tables.cdsJog,
         {{"JOG_ID", FieldType::Integer, 0}, {"JOG_NEV", FieldType::WideString, 50}}},
        {tables.cdsProg,
         {{"PROG_ID", FieldType::Integer, 0}, {"PROG_ROVIDNEV", FieldType::WideString, 10}}},
        {tables.cdsCsop,
         {{"CSOP_ID", FieldType::Integer, 0},
          {"CSOP_NEV", FieldType::WideString, 50},
          {"CSOP_PROG_ID", FieldType::Integer, 0}}},
        {tables.cdsFelh,
         {{"FELH_PROG_ID", FieldType::Integer, 0},
          {"FELH_CSOP_ID", FieldType::Integer, 0},
          {"FELH_ID", FieldType::Integer, 0},
          {"FELH_NEV", FieldType::WideString, 50},
          {"FELH_JELSZO", FieldType::WideString, 50},
          {"FELH_JOG_ID", FieldType::Integer, 0}}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.table->objectName().toStdString());
        ASSERT_TRUE(e.table->active());
        ASSERT_EQ(e.table->fieldCount(), static_cast<int>(e.defs.size()));
        for (int i = 0; i < e.table->fieldCount(); ++i) {
            EXPECT_EQ(e.table->field(i).fieldName(), e.defs[i].name);
            EXPECT_EQ(e.table->field(i).dataType(), e.defs[i].type);
            EXPECT_EQ(e.table->field(i).size(), e.defs[i].size);
        }
    }
}

TEST_F(UserTablesTest, RowsKeepTheServersOrderAndNullsBecomeZeroOrEmpty)
{
    tables.JogTablakBetolt();
    EXPECT_EQ(rows(*tables.cdsJog), QStringList({"1|Rendszergazda", "2|"}));
    EXPECT_EQ(rows(*tables.cdsProg), QStringList({"1|SZAMLA", "2|RAKTAR"}));
    // Groups come back sorted by id although inserted 20, 10, 30, while users keep their insertion
    // order: the memory table adds no sort of its own.
    EXPECT_EQ(rows(*tables.cdsCsop), QStringList({"10|Közös|0", "20|Pénztár|1", "30||0"}));
    EXPECT_EQ(rows(*tables.cdsFelh),
              QStringList({"1|20|2|Béla|b|1", "0|10|1|Anna||0", "1|20|1||x|2"}));
    // Not NULL in memory: the values themselves are 0 and "".
    tables.cdsFelh->first();
    tables.cdsFelh->next();
    EXPECT_FALSE(tables.cdsFelh->fieldByName("FELH_JOG_ID").isNull());
    EXPECT_FALSE(tables.cdsFelh->fieldByName("FELH_JELSZO").isNull());
}

TEST_F(UserTablesTest, ReloadingReplacesTheRowsInsteadOfAddingToThem)
{
    tables.JogTablakBetolt();
    // Loading twice still gives three users, not six.
    tables.JogTablakBetolt();
    EXPECT_EQ(tables.cdsFelh->recordCount(), 3);
    sql.exec("DELETE FROM FELHASZNALO WHERE FELH_ID = 2");
    sql.exec("UPDATE PROGRAM SET PROG_ROVIDNEV = 'PULTRIX' WHERE PROG_ID = 2");
    tables.JogTablakBetolt();
    EXPECT_EQ(tables.cdsFelh->recordCount(), 2);
    // An update made in the database between loads shows in the next load.
    EXPECT_EQ(rows(*tables.cdsProg), QStringList({"1|SZAMLA", "2|PULTRIX"}));
}

TEST_F(UserTablesTest, AFilterLeftOnTheUserTableStillAppliesAfterAReload)
{
    tables.JogTablakBetolt();
    tables.cdsFelh->setFilter("FELH_CSOP_ID=20");
    tables.cdsFelh->setFiltered(true);
    tables.JogTablakBetolt();
    // Group 20 has two users; the filter set before the reload still holds those two.
    EXPECT_EQ(tables.cdsFelh->recordCount(), 2);
    tables.cdsFelh->setFiltered(false);
    EXPECT_EQ(tables.cdsFelh->recordCount(), 3);
}

TEST_F(UserTablesTest, EmptyDatabaseTablesGiveOpenEmptyMemoryTables)
{
    tables.JogTablakBetolt();
    for (const char* t : {"JOGOSULTSAG", "PROGRAM", "CSOPORT", "FELHASZNALO"})
        sql.exec(QStringLiteral("DELETE FROM ") + t);
    tables.JogTablakBetolt();
    for (MemTable* t : {tables.cdsJog, tables.cdsProg, tables.cdsCsop, tables.cdsFelh}) {
        EXPECT_TRUE(t->active()) << t->objectName().toStdString();
        // Empty database tables still leave every memory table open, with no rows.
        EXPECT_TRUE(t->isEmpty()) << t->objectName().toStdString();
    }
}

TEST_F(UserTablesTest, AFailingTableKeepsTheEarlierOnesNewItselfEmptyAndTheLaterOnesAsTheyWere)
{
    // The tables load in this order: rights, programs, groups, users; the failure at groups
    // decides what each table holds afterwards.
    tables.JogTablakBetolt();
    sql.exec("INSERT INTO JOGOSULTSAG VALUES (3, 'Vendég')");
    sql.exec("INSERT INTO PROGRAM VALUES (3, 'PULTRIX')");
    sql.exec("DROP TABLE CSOPORT");
    sql.exec("DELETE FROM FELHASZNALO");

    EXPECT_THROW(tables.JogTablakBetolt(), platform::Error);
    // The two tables before the failure hold the newly added third rows.
    EXPECT_EQ(tables.cdsJog->recordCount(), 3);
    EXPECT_EQ(tables.cdsProg->recordCount(), 3);
    EXPECT_TRUE(tables.cdsCsop->active());
    EXPECT_TRUE(tables.cdsCsop->isEmpty());
    // The failing table is open and empty but keeps its three fields.
    EXPECT_EQ(tables.cdsCsop->fieldCount(), 3);
    EXPECT_EQ(tables.cdsFelh->recordCount(), 3); // not reached: the previous rows
}

TEST_F(UserTablesTest, TheTablesLoadThroughTheScratchQueryWithTheFamilysSelects)
{
    auto scripted = std::make_shared<platform::ScriptedBackend>();
    // Records the statements instead of running them on SQLite.
    connection.setBackend(scripted);
    tables.JogTablakBetolt();
    EXPECT_EQ(scripted->statementTexts(),
              QStringList({"select * from dbo.JOGOSULTSAG", "select * from dbo.PROGRAM",
                           "select * from dbo.CSOPORT", "select * from dbo.FELHASZNALO"}));
    // The scratch query is left holding the last select.
    EXPECT_EQ(msqTemp.sql(), "select * from dbo.FELHASZNALO");
}

TEST_F(UserTablesTest, WithoutTheSharedRoutinesObjectThereAreNoSharedTables)
{
    // This fixture has no shared routines object, so UserTables() returns null and the free
    // JogTablakBetolt throws platform::Error.
    EXPECT_EQ(UserTables(), nullptr);
    EXPECT_THROW(JogTablakBetolt(), platform::Error);
}

} // namespace
