// Runs against a real SQL Server when MERKANT_TEST_MSSQL names one as "server;login;password"
// (for example "GEP01\\SQLEXPRESSKQ;sa;secret"); skipped otherwise.
#include "platform/sql/MsQuery.h"
#include "platform/sql/OdbcBackend.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Each test builds a new OdbcBackend and a connection aimed at the master database with a 10
// second connect time-out.
class RealServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QStringList parts = qEnvironmentVariable("MERKANT_TEST_MSSQL").split(u';');
        // An unset variable splits into one empty part, so the test is skipped.
        if (parts.size() < 3)
            GTEST_SKIP() << "MERKANT_TEST_MSSQL is not set (\"server;login;password\")";
        backend = std::make_shared<OdbcBackend>();
        conn.setBackend(backend);
        conn.setServer(parts[0]);
        conn.setUsername(parts[1]);
        // Everything after the second ';' is joined back, so a password that itself contains ';'
        // survives: "srv;sa;a;b" gives the password "a;b".
        conn.setPassword(parts.mid(2).join(u';'));
        conn.setDatabase("master");
        conn.setConnectTimeout(10);
        q.setConnection(&conn);
    }
    std::shared_ptr<OdbcBackend> backend;
    MsConnection conn;
    MsQuery q;
};

} // namespace

TEST_F(RealServer, OpensRunsStatementsWithCrAndReadsRows)
{
    conn.open();
    ASSERT_TRUE(conn.connected());
    q.setSQL("CREATE TABLE #t (KOD NVARCHAR(20) NOT NULL, ERTEK INT NULL)");
    q.execSQL();
    // The \r line breaks check that multi-line statement text runs as written.
    q.setSQL("INSERT INTO #t (KOD, ERTEK)\rVALUES (:kod, :ertek)");
    q.setParam("kod", QString::fromUtf8("árvíztűrő"));
    q.setParam("ertek", QVariant());
    q.execSQL();
    // Only kod is given a value although the text also uses :KOD; the test still expects exactly
    // one row back.
    q.setSQL("SELECT KOD, ERTEK\rFROM #t\rWHERE KOD = :kod OR KOD = :KOD");
    q.setParam("kod", QString::fromUtf8("árvíztűrő"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("kod").asString(), QString::fromUtf8("árvíztűrő"));
    // The field reports the declared NVARCHAR(20) length.
    EXPECT_EQ(q.fieldByName("KOD").size(), 20);
    EXPECT_TRUE(q.fieldByName("ERTEK").isNull());
}

TEST_F(RealServer, StatementsWithMessagesRunToTheirEnd)
{
    // Both texts make the server send informational messages; the SELECT between the PRINTs must
    // still deliver its row.
    q.setSQL("DBCC TRACESTATUS(-1)");
    q.execSQL();
    q.setSQL("PRINT 'egy'; SELECT 1 AS A; PRINT 'ketto'");
    q.open();
    EXPECT_EQ(q.fieldByName("A").asInteger(), 1);
}

TEST_F(RealServer, ServerErrorsCarryTheServersText)
{
    q.setSQL("SELECT * FROM nincs_ilyen_tabla");
    try {
        q.open();
        FAIL() << "no error";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.message().contains("nincs_ilyen_tabla")) << e.message().toStdString();
    }
}

TEST_F(RealServer, WrongPasswordIsRefused)
{
    conn.setPassword(conn.password() + "_rossz");
    EXPECT_THROW(conn.open(), SqlError);
    EXPECT_FALSE(conn.connected());
}

TEST_F(RealServer, InsertReadsBackIdentityDefaultAndComputedColumn)
{
    // IDENTITY(10, 1) makes the first ID 10, ORSZAG has a server default and HOSSZ is computed, so
    // the post must read all three back; LEN of "ábc" is 3.
    q.setSQL("CREATE TABLE #u (ID INT IDENTITY(10, 1) PRIMARY KEY, NEV NVARCHAR(20) NOT NULL, "
             "ORSZAG NVARCHAR(20) DEFAULT N'Magyarország', HOSSZ AS LEN(NEV))");
    q.execSQL();
    MsQuery e;
    e.setConnection(&conn);
    e.setSQL("SELECT * FROM #u WHERE NEV <> :nev");
    e.setParam("nev", "x");
    // Turning off read-only and naming ID as the key let this query over a parameterised SELECT
    // append, edit and delete rows.
    e.setReadOnly(false);
    e.setKeyFields({"ID"});
    e.open();
    e.append();
    e.fieldByName("NEV").setAsString("ábc");
    e.post();
    EXPECT_EQ(e.fieldByName("ID").asInteger(), 10);
    EXPECT_EQ(e.fieldByName("ORSZAG").asString(), QString::fromUtf8("Magyarország"));
    EXPECT_EQ(e.fieldByName("HOSSZ").asInteger(), 3);
    e.edit();
    e.fieldByName("NEV").setAsString("de");
    e.post();
    e.deleteRecord();
    q.setSQL("SELECT COUNT(*) AS N FROM #u");
    q.open();
    // A count of 0 shows that the delete found the inserted row by its ID.
    EXPECT_EQ(q.fieldByName("N").asInteger(), 0);
}
