/*
 * Tests the temp-table staging of TMerkantRutinsCore against a scripted SQL server: dropping a
 * temp table, building a create statement from a dataset's fields or from catalogue lookups, and
 * copying rows with parameterised inserts. The fixture registers fake waiter, key and dialog
 * services, then hands the connection and the rules table to the object under test. Each test
 * reads back the statements the scripted backend recorded, in the order they were sent. Globals
 * are reset on both sides of a test, since flags such as SqlDebug are set by tests and would
 * otherwise carry over.
 */
#include "dbutil/MerkantRutinsCore.h"
#include "platform/memtable/MemTable.h"
#include "platform/os/TestSeams.h"
#include "platform/sql/MsQuery.h"
#include "platform/sql/MsTable.h"
#include "platform/sql/SqlText.h"
#include "runtime/Globals.h"
#include "runtime/Services.h"
#include "support/SqlFixture.h"

#include <gtest/gtest.h>

using namespace platform;
using Reply = ScriptedBackend::Reply;

namespace {

// Start of the column catalogue statement sent for each source table; the tests append the table
// name upper-cased and closed by "') ", so dbo.CIKK in a query is looked for as DBO.CIKK.
const QString kCatalogueHead = QStringLiteral(
    "SELECT c.name 'ColumnName', t.Name 'Datatype', c.max_length 'MaxLength', c.precision , "
    "c.scale , c.is_nullable, ISNULL(i.is_primary_key, 0) 'PrimaryKey' FROM sys.columns c INNER "
    "JOIN sys.types t ON c.user_type_id = t.user_type_id LEFT OUTER JOIN sys.index_columns ic ON "
    "ic.object_id = c.object_id AND ic.column_id = c.column_id LEFT OUTER JOIN sys.indexes i ON "
    "ic.object_id = i.object_id AND ic.index_id = i.index_id WHERE c.object_id = OBJECT_ID( '");

QString dropText(const QString& name)
{
    // Expected drop for a name that needs no brackets: the existence check looks only in tempdb,
    // then the drop uses the bare name; names that need brackets are written out in full in their
    // own tests.
    return "IF OBJECT_ID(N'tempdb.." + name + "', N'U') IS NOT NULL DROP TABLE " + name + "; ";
}

// Statements through a scripted server, with the test seams plugged in.
class Staging : public ::testing::Test {
protected:
    // Globals are cleared before the services and wiring are set up, so nothing left by an earlier
    // test is seen by this one.
    void SetUp() override
    {
        ResetGlobals();
        setServices({&waiter, &keys, &dialogs});
        conn.setDialogs(&dialogs);
        rutins.setConnection(&conn);
        rutins.setRules(&rules);
    }
    void TearDown() override
    {
        // Clearing the services matters because they point at members of this fixture, which are
        // destroyed right after TearDown.
        ResetGlobals();
        setServices({});
    }
    // Every statement text the backend recorded since it was made or last cleared, in sending
    // order.
    QStringList texts() const { return server.backend->statementTexts(); }

    FakeWaiter waiter;
    FakeKeys keys;
    FakeDialogs dialogs;
    ScriptedFixture server;
    MsConnection conn;
    MemTable rules;
    // Declared last so it is destroyed first, before the connection and rules table whose
    // addresses it was given in SetUp.
    TMerkantRutinsCore rutins;
};

} // namespace

TEST_F(Staging, DropTempTableLooksInTempdbOnlyAndReturnsTheServersError)
{
    // Starts non-empty to show that a successful drop clears the error text.
    QString error = "régi";
    EXPECT_TRUE(rutins.DropTempTable("#LEKADOEXP", error));
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(texts().size(), 1);
    EXPECT_EQ(texts()[0], "IF OBJECT_ID(N'tempdb..#LEKADOEXP', N'U') IS NOT NULL DROP TABLE "
                          "#LEKADOEXP; ");

    // Only the next statement fails; the returned false and the server's text in error are what
    // the caller sees.
    server.backend->enqueue(Reply::failure("Cannot drop the table"));
    EXPECT_FALSE(rutins.DropTempTable("##GRIDBEALL", error));
    EXPECT_EQ(error, "Cannot drop the table");
}

TEST_F(Staging, AHostileTableNameStaysOneQuotedName)
{
    QString error;
    // The name holds quotes, a semicolon and a comment marker: it is bracketed as one identifier,
    // and inside the N'' literal its single quote is doubled.
    rutins.DropTempTable("#x'); DROP TABLE PARAMS --", error);
    ASSERT_EQ(texts().size(), 1);
    EXPECT_EQ(texts()[0], "IF OBJECT_ID(N'tempdb..[#x''); DROP TABLE PARAMS --]', N'U') IS NOT "
                          "NULL DROP TABLE [#x'); DROP TABLE PARAMS --]; ");

    server.backend->clearRecords();
    MemTable t;
    // A right bracket inside a column name is doubled and a table name with a space is bracketed:
    // A]B becomes [A]]B], #T x becomes [#T x].
    t.addFieldDef("A]B", FieldType::Integer);
    t.createDataSet();
    rutins.CreateTableFromDataSet(&t, "#T x", true);
    EXPECT_EQ(texts().last(), "create table [#T x] ( [A]]B] int  ) ");
}

TEST_F(Staging, MemoryTableFieldsGiveTheirColumnKinds)
{
    MemTable t;
    t.addFieldDef("NEV", FieldType::String, 30);
    t.addFieldDef("ID", FieldType::Integer);
    t.createDataSet();
    // The last argument names the key column, which gets primary key after its type; the drop of
    // the old table is sent before the create.
    rutins.CreateTableFromDataSet(&t, "#T", true, {}, "ID");
    ASSERT_EQ(texts().size(), 2);
    EXPECT_EQ(texts()[0], dropText("#T"));
    EXPECT_EQ(texts()[1], "create table #T ( [NEV] varchar(30)  , [ID] int primary key ) ");

    struct Case {
        FieldType type;
        int size;
        const char* name;
        const char* table;
        const char* column;
    };
    // Floats become numeric(18,8), except CMENNY and HMENNY in #KONSTRTEMP1 and #KONSTRFATEMP,
    // which get numeric(28,15); XMENNY in #KONSTRTEMP and SMENNY in #konstrtemp stay at (18,8).
    // Column names are upper-cased (hmenny gives [HMENNY], s gives [S]), and WideString maps to
    // varchar with its size just like String.
    const Case cases[] = {
        {FieldType::Boolean, 0, "B", "#T", "[B] bit  "},
        {FieldType::Date, 0, "D", "#T", "[D] datetime  "},
        {FieldType::DateTime, 0, "D", "#T", "[D] datetime  "},
        {FieldType::Float, 0, "AR", "#T", "[AR] numeric(18,8)  "},
        {FieldType::Float, 0, "CMENNY", "#KONSTRTEMP1", "[CMENNY] numeric(28,15)  "},
        {FieldType::Float, 0, "hmenny", "#KONSTRFATEMP", "[HMENNY] numeric(28,15)  "},
        {FieldType::Float, 0, "SMENNY", "#konstrtemp", "[SMENNY] numeric(18,8)  "},
        {FieldType::Float, 0, "XMENNY", "#KONSTRTEMP", "[XMENNY] numeric(18,8)  "},
        {FieldType::Integer, 0, "I", "#T", "[I] int  "},
        {FieldType::Memo, 0, "M", "#T", "[M] text  "},
        {FieldType::String, 51, "s", "#T", "[S] varchar(51)  "},
        {FieldType::WideString, 20, "W", "#T", "[W] varchar(20)  "},
    };
    for (const Case& c : cases) {
        MemTable one;
        one.addFieldDef(c.name, c.type, c.size);
        one.createDataSet();
        rutins.CreateTableFromDataSet(&one, c.table, true);
        // Each column text ends in two spaces, so a single integer column gives "create table #T (
        // [I] int  ) ".
        EXPECT_EQ(texts().last(), QString("create table ") + c.table + " ( " + c.column + ") ")
            << c.name << " in " << c.table;
    }
}

TEST_F(Staging, AFieldRenamedByTheRulesGetsNoColumn)
{
    rules.addFieldDef("hogy", FieldType::Integer);
    rules.addFieldDef("mit", FieldType::String, 20);
    rules.addFieldDef("mire", FieldType::String, 20);
    rules.createDataSet();
    rules.append();
    // One rule row: hogy 1, mit Á, mire A, so the field ÁR is renamed AR by the rules.
    rules.fieldByName("hogy").setAsInteger(1);
    rules.fieldByName("mit").setAsString("Á");
    rules.fieldByName("mire").setAsString("A");
    rules.post();

    MemTable t;
    t.addFieldDef("ÁR", FieldType::Float);
    t.addFieldDef("NEV", FieldType::String, 10);
    t.createDataSet();
    rutins.CreateTableFromDataSet(&t, "#T", true);
    EXPECT_EQ(texts().last(), "create table #T ( [NEV] varchar(10)  ) ");
    // ÁR got no column after the rename, yet cdsTableField still lists both fields, the renamed
    // one first as AR.
    ASSERT_EQ(rutins.cdsTableField->recordCount(), 2);
    rutins.cdsTableField->first();
    EXPECT_EQ(rutins.cdsTableField->fieldByName("FIELDNAME").asString(), "AR");
}

TEST_F(Staging, ADataSetWithoutAnyColumnIsRefusedBeforeTheServerSeesIt)
{
    MemTable t;
    t.addFieldDef("NEV", FieldType::String, 10);
    t.createDataSet();
    // With false as the third argument this memory table yields no column, so an Error is thrown;
    // the drop had already been sent, but no create follows it.
    EXPECT_THROW(rutins.CreateTableFromDataSet(&t, "#T", false), Error);
    EXPECT_EQ(texts(), QStringList{dropText("#T")});
}

TEST_F(Staging, AServerQueryIsProbedWithTopZeroAndItsParameters)
{
    MsQuery q;
    q.setConnection(&conn);
    q.setSQL("SELECT NEV, AR\rfrom CIKK where CSOP = :CSOP");
    q.setParam("CSOP", 7);
    // The probe replaces the leading SELECT with select TOP(0), keeps the carriage return, and
    // still carries the :CSOP parameter bound to 7.
    server.backend->on(
        "select TOP(0) NEV, AR\rfrom CIKK where CSOP = :CSOP",
        Reply::typedTable({{"nev", FieldType::String, 40}, {"Ar", FieldType::Float}}, {}));
    // The query itself is not open and has no fields: no column, refused.
    EXPECT_THROW(rutins.CreateTableFromDataSet(&q, "#LEKADOEXP", true), Error);
    const auto& st = server.backend->statements();
    // The first statement is the drop, the second the probe.
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(st[1].text, "select TOP(0) NEV, AR\rfrom CIKK where CSOP = :CSOP");
    ASSERT_EQ(st[1].params.size(), 1u);
    EXPECT_EQ(st[1].params[0].second.toInt(), 7);
    // The probe's two columns were recorded in cdsTableField even though the create was refused.
    EXPECT_EQ(rutins.cdsTableField->recordCount(), 2);

    // With the dataset open, its fields find the probe's columns.
    server.backend->clearRecords();
    server.backend->on("SELECT TOP(1) NEV, AR from CIKK ",
                       Reply::typedTable({{"NEV", FieldType::String, 40}, {"AR", FieldType::Float}},
                                         {{"alma", 1.5}}));
    MsQuery open;
    open.setConnection(&conn);
    open.setSQL("SELECT TOP(1) NEV, AR from CIKK ");
    open.open();
    rutins.CreateTableFromDataSet(&open, "#T", true);
    // The statements here are the open itself, the drop and then the probe; a statement that
    // already has a TOP clause is probed as it is.
    EXPECT_EQ(texts()[2], "SELECT TOP(1) NEV, AR from CIKK "); // already limited: unchanged
    // The probe's string size 40 gives varchar(40) and its float gives numeric(18,8).
    EXPECT_EQ(texts().last(), "create table #T ( [NEV] varchar(40)  , [AR] numeric(18,8)  ) ");
}

TEST_F(Staging, TablesReadByTheQueryAreLookedUpInTheCatalogue)
{
    // Names after from and join are collected once each, in order of first appearance, whatever
    // the case of the keywords or the line breaks between them.
    EXPECT_EQ(TMerkantRutinsCore::tablesOfQuery(
                  "select * from UGYFEL u \r\njoin CIKK c on 1=1 JOIN UGYFEL x on 1=1"),
              (QStringList{"UGYFEL", "CIKK"}));
    // "select * from A join B" gives only A; B, which ends the text, is not returned.
    EXPECT_EQ(TMerkantRutinsCore::tablesOfQuery("select * from A join B"), QStringList{"A"});
    // A statement without from gives an empty list.
    EXPECT_TRUE(TMerkantRutinsCore::tablesOfQuery("select 1").isEmpty());

    server.backend->on("select * from UGYFEL u join dbo.CIKK c on c.ID = u.ID",
                       Reply::typedTable({{"NEV", FieldType::String, 10},
                                          {"ID", FieldType::Integer},
                                          {"AR", FieldType::Float},
                                          {"X", FieldType::String, 5}},
                                         {}));
    // The catalogue answers by table: nvarchar with MaxLength 100 for nev and int for ID in
    // UGYFEL; NUMERIC for AR and smallint for ID in DBO.CIKK.
    server.backend->on(kCatalogueHead + "UGYFEL') ",
                       Reply::table({"ColumnName", "Datatype", "MaxLength"},
                                    {{"nev", "nvarchar", 100}, {"ID", "int", 4}}));
    server.backend->on(kCatalogueHead + "DBO.CIKK') ",
                       Reply::table({"ColumnName", "Datatype", "MaxLength"},
                                    {{"AR", "NUMERIC", 9}, {"ID", "smallint", 2}}));
    MsQuery q;
    q.setConnection(&conn);
    q.setSQL("select * from UGYFEL u join dbo.CIKK c on c.ID = u.ID");
    q.open();
    // With false as the third argument the column kinds come from the catalogue of the query's
    // tables, and ID is made the key.
    rutins.CreateTableFromDataSet(&q, "#T", false, {}, "ID");
    EXPECT_TRUE(texts().contains(kCatalogueHead + "UGYFEL') "));
    EXPECT_TRUE(texts().contains(kCatalogueHead + "DBO.CIKK') "));
    // The first catalogue row of a name decides; X is in no table and gets no column.
    EXPECT_EQ(texts().last(), "create table #T ( [NEV] varchar(100)  , [ID] int primary key , "
                              "[AR] numeric(18,8)  ) ");
    // The create shows nvarchar 100 as varchar(100), ID typed int from UGYFEL rather than
    // smallint, and NUMERIC as numeric(18,8); cdsTable holds one record for each table looked up,
    // UGYFEL and DBO.CIKK.
    EXPECT_EQ(rutins.cdsTable->recordCount(), 2);
}

TEST_F(Staging, ASourceTableReopensTheQueryEmptyOnIt)
{
    server.backend->on(" select TOP(0) * from dbo.UGYFEL ",
                       Reply::typedTable({{"NEV", FieldType::String, 12}}, {}));
    server.backend->on(
        kCatalogueHead + "DBO.UGYFEL') ",
        Reply::table({"ColumnName", "Datatype", "MaxLength"}, {{"NEV", "varchar", 12}}));
    MsQuery q;
    q.setConnection(&conn);
    q.setSQL("select 1");
    // Naming a source table replaces the query's own statement: the query is rewritten to select
    // TOP(0) * from that table and opened, and it stays that way after the call.
    rutins.CreateTableFromDataSet(&q, "#U", false, "dbo.UGYFEL");
    EXPECT_EQ(q.sql(), " select TOP(0) * from dbo.UGYFEL ");
    EXPECT_TRUE(q.active());
    EXPECT_EQ(texts().last(), "create table #U ( [NEV] varchar(12)  ) ");
}

TEST_F(Staging, CreatingTheSameTableTwiceDropsTheOldOneFirst)
{
    MemTable t;
    t.addFieldDef("ID", FieldType::Integer);
    t.createDataSet();
    // Each call sends its own drop before its create, so the second create of #T never meets the
    // first table.
    rutins.CreateTableFromDataSet(&t, "#T", true);
    rutins.CreateTableFromDataSet(&t, "#T", true);
    EXPECT_EQ(texts(), (QStringList{dropText("#T"), "create table #T ( [ID] int  ) ",
                                    dropText("#T"), "create table #T ( [ID] int  ) "}));
}

TEST_F(Staging, CtrlWithTheDebugFlagShowsTheCreateStatement)
{
    MemTable t;
    t.addFieldDef("ID", FieldType::Integer);
    t.createDataSet();
    keys.ctrlHeld = true;
    // Ctrl alone shows nothing; the statement dialog appears only when SqlDebug is set as well.
    rutins.CreateTableFromDataSet(&t, "#T", true);
    EXPECT_TRUE(dialogs.texts(FakeDialogs::Kind::Statement).isEmpty());
    SqlDebug = true;
    rutins.CreateTableFromDataSet(&t, "#T", true);
    EXPECT_EQ(dialogs.texts(FakeDialogs::Kind::Statement),
              QStringList{"create table #T ( [ID] int  ) "});
    // The execute query's debug flag is off again after the statement was shown.
    EXPECT_FALSE(rutins.msqExecute->debug());
}

TEST_F(Staging, CopyRowsToTableBindsEachRowAndGoesOnAfterAFailure)
{
    MemTable t;
    t.addFieldDef("ID", FieldType::Integer);
    t.addFieldDef("AR", FieldType::Float);
    t.addFieldDef("NAP", FieldType::Date);
    t.addFieldDef("NEV", FieldType::String, 10);
    t.createDataSet();
    // Row two has only an ID; its other fields are NULL and stay unbound in its insert.
    const QVariantList rows[] = {{1, 2.5, QDate(2026, 12, 10), "a"},
                                 {2, QVariant(), QVariant(), QVariant()},
                                 {3, 1.0, QDate(2027, 1, 2), "c"}};
    for (const auto& r : rows) {
        t.append();
        for (int i = 0; i < 4; ++i)
            t.field(i).setValue(r[i]);
        t.post();
    }
    // Replies are consumed in order: the first insert succeeds and the second fails; the third
    // meets no queued reply and succeeds, as the count of 2 shows.
    server.backend->enqueue(Reply::none());
    server.backend->enqueue(Reply::failure("constraint"));
    FakeProgress progress;
    // The return value counts the inserts that succeeded: rows 1 and 3.
    EXPECT_EQ(rutins.CopyRowsToTable(&t, "#LEKADOEXP", &progress), 2);
    const auto& st = server.backend->statements();
    ASSERT_EQ(st.size(), 3u);
    EXPECT_EQ(st[0].text, "insert into #LEKADOEXP (ID, AR, NAP, NEV ) values ( :ID, :AR, :NAP, "
                          ":NEV ) ");
    EXPECT_EQ(SqlText::valueOf(st[0].params, "ID").toLongLong(), 1);
    EXPECT_DOUBLE_EQ(SqlText::valueOf(st[0].params, "AR").toDouble(), 2.5);
    // A Date value is bound as yyyymmdd text, so 2026-12-10 becomes 20261210.
    EXPECT_EQ(SqlText::valueOf(st[0].params, "NAP").toString(), "20261210");
    EXPECT_EQ(SqlText::valueOf(st[0].params, "NEV").toString(), "a");
    for (const char* name : {"AR", "NAP", "NEV"})
        EXPECT_FALSE(SqlText::valueOf(st[1].params, name).isValid()) << name;
    // The failure is reported once with the 1-based row number, and the copy then goes on to row
    // 3.
    EXPECT_EQ(dialogs.messages(), QStringList{"Hiba a(z) 2.sor másolásakor!"});
    EXPECT_EQ(progress.max, 3);
    // Progress is set to the row count, moved to 0 before the first row and one step after each
    // row.
    EXPECT_EQ(progress.positions, (std::vector<int>{0, 1, 2, 3}));

    server.backend->clearRecords();
    t.setRecNo(2);
    // With the field list "id" and true, only the current record, number 2 with ID 2, is inserted,
    // the column keeping the list's lower-case spelling; it returns 1.
    EXPECT_EQ(rutins.CopyRowsToTable(&t, "T", nullptr, "id", true), 1);
    ASSERT_EQ(texts().size(), 1);
    EXPECT_EQ(texts()[0], "insert into T (id ) values ( :id ) ");
    EXPECT_EQ(SqlText::valueOf(server.backend->statements()[0].params, "id").toLongLong(), 2);

    // With Ctrl held each insert is shown before it is sent.
    keys.ctrlHeld = true;
    rutins.CopyRowsToTable(&t, "T", nullptr, "id", true);
    EXPECT_EQ(dialogs.texts(FakeDialogs::Kind::Statement),
              QStringList{"insert into T (id ) values ( :id ) "});
    EXPECT_FALSE(rutins.msqExecute->debug());
}

TEST_F(Staging, FieldNamesThatCannotBeParametersAreQuotedAndNumbered)
{
    // A numbered parameter never takes the name of a field: a field may be called P1.
    struct Case {
        QStringList fields;
        const char* text;
        QStringList params; // the parameter bound to each field, in field order
    };
    // A B cannot be a parameter, so it is bracketed and bound as P1. In the second case P1 is a
    // field, and PP1 is passed over as well since the field pp1 has that name apart from case, so
    // the numbered name grows to PPP1.
    const Case cases[] = {
        {{"A B", "C"}, "insert into T ([A B], C ) values ( :P1, :C ) ", {"P1", "C"}},
        {{"A B", "P1", "pp1"},
         "insert into T ([A B], P1, pp1 ) values ( :PPP1, :P1, :pp1 ) ",
         {"PPP1", "P1", "pp1"}},
    };
    for (const Case& c : cases) {
        server.backend->clearRecords();
        MemTable t;
        for (const QString& f : c.fields)
            t.addFieldDef(f, FieldType::Integer);
        t.createDataSet();
        t.append();
        for (int i = 0; i < t.fieldCount(); ++i)
            t.field(i).setAsInteger(4 + i);
        t.post();
        rutins.CopyRowsToTable(&t, "T");
        ASSERT_EQ(texts().size(), 1);
        EXPECT_EQ(texts()[0], c.text);
        const auto& params = server.backend->statements()[0].params;
        for (int i = 0; i < c.params.size(); ++i)
            EXPECT_EQ(SqlText::valueOf(params, c.params[i]).toLongLong(), 4 + i) << c.text;
    }
}

TEST_F(Staging, ANameThatNeedsBracketsIsLookedForAsTheDropNamesIt)
{
    QString error;
    // A space or a right bracket makes the name bracketed in the tempdb lookup as well, so the
    // existence check and the drop name the same table.
    rutins.DropTempTable("##GRID BEALL", error);
    rutins.DropTempTable("#T]x", error);
    EXPECT_EQ(texts(), (QStringList{"IF OBJECT_ID(N'tempdb..[##GRID BEALL]', N'U') IS NOT NULL "
                                    "DROP TABLE [##GRID BEALL]; ",
                                    "IF OBJECT_ID(N'tempdb..[#T]]x]', N'U') IS NOT NULL DROP "
                                    "TABLE [#T]]x]; "}));
}
