/*
 * Tests MsQuery, MsCommand and MsConnection against two backends. SqliteFixture runs real SQL on a
 * PARAMS table. ScriptedFixture's backend records every statement with its parameters and
 * database, and answers texts registered with on() or replies queued with enqueue(). The tests
 * cover opening and cursor movement, named parameters, refresh, errors, closing the connection,
 * transactions, showing statements before they are sent, connection failures and command
 * execution.
 */
#include "platform/sql/MsQuery.h"
#include "platform/os/TestSeams.h"
#include "platform/sql/MsCommand.h"
#include "support/SqlFixture.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Row B has a NULL parameter. The connection is only attached here, not opened.
class SqliteQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.exec("INSERT INTO PARAMS (PA_KOD, PA_PARAMETER) VALUES ('A', 'egy')");
        db.exec("INSERT INTO PARAMS (PA_KOD, PA_PARAMETER) VALUES ('B', NULL)");
        db.exec("INSERT INTO PARAMS (PA_KOD, PA_PARAMETER) VALUES ('C', 'három')");
        q.setConnection(&conn);
    }
    SqliteFixture db;
    MsConnection conn;
    MsQuery q;
};

} // namespace

TEST_F(SqliteQuery, OpenReadsRowsWithNamesNullsAndCursor)
{
    // \r line breaks and the dbo. prefix are both accepted; the SqliteBackendTest below shows that
    // plain and dbo names reach one table.
    q.setSQL("SELECT PA_KOD, PA_PARAMETER\rFROM dbo.PARAMS\rORDER BY PA_KOD");
    q.open(); // opens the connection on demand
    EXPECT_TRUE(conn.connected());
    ASSERT_TRUE(q.active());
    EXPECT_EQ(q.fieldNames(), QStringList({"PA_KOD", "PA_PARAMETER"}));
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.fieldByName("PA_KOD").dataType(), FieldType::String);
    EXPECT_EQ(q.fieldByName("PA_KOD").size(), 30);

    QStringList seen;
    // Field lookup ignores case, so "pa_kod" finds PA_KOD.
    for (q.first(); !q.eof(); q.next())
        seen << q.fieldByName("pa_kod").asString() + "=" +
                    (q.fieldByName("PA_PARAMETER").isNull()
                         ? "NULL"
                         : q.fieldByName("PA_PARAMETER").asString());
    EXPECT_EQ(seen, QStringList({"A=egy", "B=NULL", "C=három"}));
    // After next passes the last row, eof is true but recNo stays at the 1-based number of that
    // row.
    EXPECT_EQ(q.recNo(), 3); // Eof keeps the cursor on the last row

    // An unknown field name throws, and so does edit on a query left read-only by default.
    EXPECT_THROW(q.fieldByName("NINCS"), Error);
    EXPECT_THROW(q.edit(), Error); // read-only
}

TEST_F(SqliteQuery, NamedParameterStandingTwiceBindsBothAndValuesStayData)
{
    // :k and :K are one parameter, listed once under its first spelling, and one setParam binds
    // both places. With "A", only row A matches, because no PA_PARAMETER equals "A".
    q.setSQL("SELECT PA_KOD FROM PARAMS WHERE PA_KOD = :k OR PA_PARAMETER = :K ORDER BY PA_KOD");
    EXPECT_EQ(q.paramNames(), QStringList({"k"}));
    q.setParam("k", "A");
    q.open();
    EXPECT_EQ(q.recordCount(), 1);

    // A value full of SQL stays a value.
    q.setSQL("INSERT INTO PARAMS (PA_KOD, PA_PARAMETER) VALUES (:kod, :ertek)");
    q.setParam("kod", "X'); DROP TABLE PARAMS; --");
    // An invalid QVariant is bound as NULL and read back as an invalid value.
    q.setParam("ertek", QVariant());
    q.execSQL();
    const auto rows = db.rows("SELECT PA_KOD, PA_PARAMETER FROM PARAMS WHERE PA_KOD LIKE 'X%'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(), "X'); DROP TABLE PARAMS; --");
    EXPECT_FALSE(rows[0][1].isValid());

    // Setting a name that does not occur in the SQL throws instead of being ignored.
    EXPECT_THROW(q.setParam("nincsilyen", 1), Error);
}

// For an empty result, isEmpty, eof and bof are all true and recNo is 0.
TEST_F(SqliteQuery, EmptyResultRefreshAndErrors)
{
    q.setSQL("SELECT * FROM PARAMS WHERE PA_KOD = 'nincs'");
    q.open();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.recNo(), 0);

    q.setSQL("SELECT * FROM PARAMS");
    q.open();
    // An open query keeps the rows it read. The row inserted afterwards appears only after
    // refresh, so the count goes from 3 to 4.
    db.exec("INSERT INTO PARAMS (PA_KOD) VALUES ('D')");
    EXPECT_EQ(q.recordCount(), 3);
    q.refresh();
    EXPECT_EQ(q.recordCount(), 4);

    // A failing open throws SqlError with the server text, which contains the table name, and
    // leaves the query inactive.
    q.setSQL("SELECT * FROM NINCSILYEN");
    try {
        q.open();
        FAIL() << "no error";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.message().contains("NINCSILYEN")) << e.message().toStdString();
    }
    EXPECT_FALSE(q.active());
}

// Closing the connection closes the queries using it, and their field list is emptied.
TEST_F(SqliteQuery, ClosingTheConnectionClosesItsQueries)
{
    q.setSQL("SELECT * FROM PARAMS");
    q.open();
    conn.close();
    EXPECT_FALSE(q.active());
    EXPECT_EQ(q.fieldCount(), 0);
}

TEST_F(SqliteQuery, NothingIsInsideATransactionUnlessAsked)
{
    // A second connection sees a write at once.
    q.setSQL("INSERT INTO PARAMS (PA_KOD) VALUES ('T1')");
    // Without startTransaction each statement is committed at once, so a separate read already
    // sees it.
    q.execSQL();
    EXPECT_EQ(db.rows("SELECT * FROM PARAMS WHERE PA_KOD = 'T1'").size(), 1u);

    // Between startTransaction and rollback the insert is undone, so T2 never becomes visible.
    conn.startTransaction();
    q.setSQL("INSERT INTO PARAMS (PA_KOD) VALUES ('T2')");
    q.execSQL();
    conn.rollback();
    EXPECT_TRUE(db.rows("SELECT * FROM PARAMS WHERE PA_KOD = 'T2'").empty());
}

TEST(SqliteBackendTest, PlainAndDboNamesReachTheSameTable)
{
    SqliteFixture db;
    db.exec("INSERT INTO dbo.PARAMS (PA_KOD) VALUES ('Q')");
    EXPECT_EQ(db.rows("SELECT PA_KOD FROM PARAMS").size(), 1u);
    EXPECT_EQ(db.rows("SELECT PA_KOD FROM [dbo].[PARAMS]").size(), 1u);
}

// --- Scripted backend ---------------------------------------------------------------------

TEST(ScriptedQuery, RecordsTextsExactlyWithParametersAndAnswersByTextAndOrder)
{
    ScriptedFixture s;
    // on() answers a statement whose text matches exactly. The queued reply goes to the next
    // statement that no on() rule matches, here the CREATE DATABASE.
    s.backend->on("RESTORE FILELISTONLY FROM DISK = N'x.bak' WITH FILE = 1",
                  ScriptedBackend::Reply::table({"LogicalName", "Type"},
                                                {{"merkant", "D"}, {"merkant_naplo", "L"}}));
    s.backend->enqueue(ScriptedBackend::Reply::failure("Database 'merkant' already exists."));

    MsConnection c;
    c.setDatabase("master");
    MsQuery q;
    q.setConnection(&c);

    q.setSQL("RESTORE FILELISTONLY FROM DISK = N'x.bak' WITH FILE = 1");
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName("logicalname").asString(), "merkant");
    q.next();
    EXPECT_EQ(q.fieldByName("LogicalName").asString(), "merkant_naplo");

    // Texts are sent exactly as given, leading blank and trailing \r included.
    q.setSQL(" CREATE DATABASE [merkant] ON  PRIMARY\r LOG ON \r");
    try {
        q.execSQL();
        FAIL() << "no error";
    } catch (const SqlError& e) {
        EXPECT_EQ(e.message(), "Database 'merkant' already exists.");
    }

    // Parameter names ignore case on setParam. They are recorded in SQL order with the SQL's
    // spelling (a, then b), whatever order they were set in. An unscripted statement simply
    // returns no rows.
    q.setSQL("UPDATE T SET A = :a WHERE B = :b");
    q.setParam("B", 2);
    q.setParam("a", "x");
    q.execSQL(); // nothing scripted: runs without rows

    const auto& st = s.backend->statements();
    ASSERT_EQ(st.size(), 3u);
    EXPECT_EQ(st[1].text, " CREATE DATABASE [merkant] ON  PRIMARY\r LOG ON \r");
    EXPECT_EQ(st[2].params, SqlParamList({{"a", "x"}, {"b", 2}}));
    // Each recorded statement carries the database set on its connection.
    EXPECT_EQ(st[2].database, "master");
}

TEST(ScriptedQuery, StatementDisplayShowsEachTextBeforeItIsSent)
{
    ScriptedFixture s;
    // Records how many statements were already sent when each text is shown. 1 and 2 prove that
    // every text is displayed before its own statement goes out, the first undisplayed execSQL
    // being statement 0.
    struct Display : FakeDialogs {
        std::vector<size_t> sentBefore;
        std::shared_ptr<ScriptedBackend> backend;
        void showStatement(const QString& text) override
        {
            sentBefore.push_back(backend->statements().size());
            FakeDialogs::showStatement(text);
        }
    } dialogs;
    dialogs.backend = s.backend;

    MsConnection c;
    c.setDialogs(&dialogs);
    MsQuery q;
    q.setConnection(&c);
    q.setSQL("USE [master]");
    q.execSQL();
    // Statement display is off until setDebug(true).
    EXPECT_TRUE(dialogs.records.empty()); // display off

    q.setDebug(true);
    q.execSQL();
    q.setSQL(" USE [merkant]\r");
    q.execSQL();
    EXPECT_EQ(dialogs.texts(FakeDialogs::Kind::Statement),
              QStringList({"USE [master]", " USE [merkant]\r"}));
    EXPECT_EQ(dialogs.sentBefore, (std::vector<size_t>{1, 2}));
}

TEST(ScriptedConnection, OpenFailureCarriesTheServerTextAndLeavesItClosed)
{
    ScriptedFixture s;
    // The open check returns the server's error text, or an empty string to accept the login.
    s.backend->setOpenCheck([](const ConnectionSettings& cs) {
        return cs.password == "jo" ? QString() : QString("Login failed for user 'sa'.");
    });
    MsConnection c;
    c.setUsername("sa");
    c.setPassword("rossz");
    try {
        c.open();
        FAIL() << "no error";
    } catch (const SqlError& e) {
        EXPECT_EQ(e.message(), "Login failed for user 'sa'.");
    }
    EXPECT_FALSE(c.connected());
    c.setPassword("jo");
    c.open();
    // opens() counts the failed attempt and the successful one, so it is 2. The repeated open adds
    // neither an attempt nor a session.
    c.open(); // opening an open connection does nothing
    EXPECT_TRUE(c.connected());
    EXPECT_EQ(s.backend->opens().size(), 2u);
    EXPECT_EQ(s.backend->openSessions(), 1);
    c.close();
    EXPECT_EQ(s.backend->openSessions(), 0);
}

TEST(ScriptedCommand, ExecutesOnDemandWithoutTimeOut)
{
    ScriptedFixture s;
    MsConnection c;
    MsCommand cmd;
    cmd.setConnection(&c);
    cmd.setCommandText("DBCC TRACEON (1222, -1)");
    // A command has a timeout of 0 and sends nothing until execute. Each execute sends the text
    // again.
    EXPECT_EQ(cmd.commandTimeout(), 0);
    EXPECT_TRUE(s.backend->statements().empty());
    cmd.execute();
    cmd.execute();
    EXPECT_EQ(s.backend->statementTexts(),
              QStringList({"DBCC TRACEON (1222, -1)", "DBCC TRACEON (1222, -1)"}));

    MsCommand orphan;
    orphan.setCommandText("SELECT 1");
    // Executing without a connection throws SqlError.
    EXPECT_THROW(orphan.execute(), SqlError);
}

TEST(ScriptedCommand, BindsNamedParametersAsAQueryDoes)
{
    ScriptedFixture s;
    MsConnection c;
    const QString text = "DELETE FROM T WHERE A = :kod OR B = :Kod OR C = :nev";
    MsCommand cmd;
    cmd.setConnection(&c);
    cmd.setCommandText(text);
    // setParam accepts a leading colon and any case. :kod and :Kod are one parameter, so two
    // distinct names are recorded, in text order. The unset :nev is sent as NULL, just as a query
    // would bind it.
    cmd.setParam(":KOD", 7);
    EXPECT_EQ(cmd.param("kod"), QVariant(7));
    EXPECT_THROW(cmd.setParam("nincs", 1), Error);
    cmd.execute();
    MsQuery q;
    q.setConnection(&c);
    q.setSQL(text);
    q.setParam(":KOD", 7);
    q.execSQL();

    const auto& st = s.backend->statements();
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(st[0].text, text);
    EXPECT_EQ(st[0].params, st[1].params);
    ASSERT_EQ(st[0].params.size(), 2u);
    EXPECT_EQ(st[0].params[0].first, "kod");
    EXPECT_EQ(st[0].params[0].second, QVariant(7));
    EXPECT_FALSE(st[0].params[1].second.isValid()); // "nev" was not set: NULL

    // A new text forgets the old values.
    cmd.setCommandText("DELETE FROM T WHERE A = :kod");
    EXPECT_FALSE(cmd.param("kod").isValid());
}
