/*
 * Checks that MsTable turns appends, edits, deletes and cancels into server statements and keeps
 * its own row state in step with them. The SqliteTable tests seed two CIKKTORZS rows, then compare
 * what MsTable shows with what stored() reads straight from the fixture database. The
 * ScriptedTable tests set up a ScriptedFixture whose backend answers the statement texts it is
 * given and records each statement with its parameters, so the exact SQL can be compared. Their
 * MsConnection gets no backend of its own, yet its statements land in s.backend.
 */
#include "platform/sql/MsTable.h"
#include "support/SqlFixture.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class SqliteTable : public ::testing::Test {
protected:
    // Row 2 has a NULL MEGNEV. Ordering by CIKKSZAM puts C1 first, so after open() the current row
    // is CIKK_ID 1; the cancel test relies on this when it edits without locating.
    void SetUp() override
    {
        db.exec("INSERT INTO CIKKTORZS (CIKK_ID, CIKKSZAM, MEGNEV) VALUES (1, 'C1', 'Csavar')");
        db.exec("INSERT INTO CIKKTORZS (CIKK_ID, CIKKSZAM, MEGNEV) VALUES (2, 'C2', NULL)");
        t.setConnection(&conn);
        t.setTableName("dbo.CIKKTORZS");
        t.setOrderFields("CIKKSZAM");
    }
    // Reads the table without going through MsTable, ordered by CIKK_ID so that index 0 is the
    // lowest surviving id: after id 1 is deleted, rows[0] is id 2.
    std::vector<QVariantList> stored()
    {
        return db.rows("SELECT CIKK_ID, CIKKSZAM, MEGNEV FROM CIKKTORZS ORDER BY CIKK_ID");
    }
    SqliteFixture db;
    MsConnection conn;
    MsTable t;
};

} // namespace

TEST_F(SqliteTable, AppendEditDeleteAreWrittenBack)
{
    t.open();
    ASSERT_EQ(t.recordCount(), 2);

    t.append();
    EXPECT_EQ(t.state(), DataSet::State::Insert);
    t.fieldByName("CIKK_ID").setAsInteger(3);
    // Lower case still finds CIKKSZAM, so field lookup ignores case.
    t.fieldByName("cikkszam").setAsString("C3");
    // The single and double quotes must come back unchanged; the scripted tests show that values
    // travel as parameters rather than inside the SQL text.
    t.fieldByName("MEGNEV").setAsString("O'Brien \"anya\"");
    t.post();
    EXPECT_EQ(t.state(), DataSet::State::Browse);
    EXPECT_EQ(t.recordCount(), 3);

    ASSERT_TRUE(t.locate({"CIKKSZAM"}, {"C2"}));
    t.edit();
    t.fieldByName("MEGNEV").setAsString("Anya");
    t.post();

    ASSERT_TRUE(t.locate({"CIKKSZAM"}, {"C1"}));
    t.deleteRecord();
    EXPECT_EQ(t.recordCount(), 2);

    const auto rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1].toString(), "C2");
    EXPECT_EQ(rows[0][2].toString(), "Anya");
    EXPECT_EQ(rows[1][2].toString(), "O'Brien \"anya\"");
}

TEST_F(SqliteTable, CancelAndFailedPostsKeepTheServerUnchanged)
{
    t.open();
    t.edit();
    t.fieldByName("MEGNEV").setAsString("elvetve");
    t.cancel();
    EXPECT_EQ(t.fieldByName("MEGNEV").asString(), "Csavar");

    // A required column left empty: the server refuses, the row stays in insert state.
    t.append();
    t.fieldByName("CIKK_ID").setAsInteger(9);
    EXPECT_THROW(t.post(), SqlError);
    // A failed post keeps the row and its values in Insert state so it can be corrected or
    // cancelled; cancel then drops it and the count returns to 2.
    EXPECT_EQ(t.state(), DataSet::State::Insert);
    t.cancel();
    EXPECT_EQ(t.recordCount(), 2);

    // The row was deleted behind the table's back: the update finds nothing and says so.
    db.exec("DELETE FROM CIKKTORZS WHERE CIKK_ID = 1");
    // The dataset still holds its loaded copy of row 1, so locate succeeds although the database
    // row is gone.
    ASSERT_TRUE(t.locate({"CIKK_ID"}, {1}));
    t.edit();
    t.fieldByName("MEGNEV").setAsString("x");
    EXPECT_THROW(t.post(), SqlError);
    EXPECT_EQ(stored().size(), 1u);

    t.cancel();
    EXPECT_THROW(t.fieldByName("MEGNEV").setAsString("y"), Error); // browse state
}

TEST_F(SqliteTable, EventsRunAfterOpenAfterInsertAndBeforePost)
{
    QStringList events;
    t.afterOpen = [&](DataSet& ds) { events << QString("open %1").arg(ds.recordCount()); };
    t.afterInsert = [&](DataSet& ds) {
        events << "insert";
        // Values set in afterInsert act as defaults: the test never sets MEGNEV itself, yet "alap"
        // is stored.
        ds.fieldByName("MEGNEV").setAsString("alap");
    };
    t.beforePost = [&](DataSet& ds, bool inserting) {
        events << (inserting ? "post insert" : "post edit");
        ds.fieldByName("CIKKSZAM").setAsString(inserting ? "UJ" : "MOD");
    };
    t.open();
    t.append();
    t.fieldByName("CIKK_ID").setAsInteger(5);
    t.post();
    ASSERT_TRUE(t.locate({"CIKK_ID"}, {1}));
    t.edit();
    // An edit posted with no field changed still runs beforePost, and the CIKKSZAM it sets there
    // reaches the database.
    t.post();
    EXPECT_EQ(events, QStringList({"open 2", "insert", "post insert", "post edit"}));
    const auto rows = stored();
    // stored() orders by CIKK_ID, so with ids 1, 2 and 5, rows[0] is the edited row and rows[2]
    // the inserted one.
    EXPECT_EQ(rows[0][1].toString(), "MOD");
    EXPECT_EQ(rows[2][1].toString(), "UJ");
    EXPECT_EQ(rows[2][2].toString(), "alap");
}

// st[0] is the open's SELECT, with the dotted name quoted part by part and the order field
// appended. Parameter names follow column positions: PA_KOD is column 1 (p1, k1) and PA_PARAMETER
// column 2 (p2). The update sets only the changed column, and the insert lists only the assigned
// one.
TEST(ScriptedTable, StatementsAreParameterisedAndKeyedByPrimaryKeyOrEveryColumn)
{
    ScriptedFixture s;
    s.backend->on("SELECT * FROM [dbo].[PARAMS] ORDER BY [PA_KOD]",
                  ScriptedBackend::Reply::table({"PA_KOD", "PA_PARAMETER"}, {{"K", QVariant()}}));
    MsConnection c;
    MsTable t;
    t.setConnection(&c);
    t.setTableName("dbo.PARAMS");
    t.setOrderFields("PA_KOD");
    t.open();
    t.edit();
    t.fieldByName("PA_PARAMETER").setAsString("T");
    t.post();
    t.append();
    t.fieldByName("PA_KOD").setAsString("N");
    t.post();

    const auto& st = s.backend->statements();
    ASSERT_EQ(st.size(), 3u);
    // No primary key known: every column identifies the row, a NULL with IS NULL.
    EXPECT_EQ(st[1].text, "UPDATE [dbo].[PARAMS] SET [PA_PARAMETER] = :p2 WHERE [PA_KOD] = :k1 AND "
                          "[PA_PARAMETER] IS NULL");
    EXPECT_EQ(st[1].params, SqlParamList({{"p2", "T"}, {"k1", "K"}}));
    EXPECT_EQ(st[2].text, "INSERT INTO [dbo].[PARAMS] ([PA_KOD]) VALUES (:p1)");
    EXPECT_EQ(st[2].params, SqlParamList({{"p1", "N"}}));
}

// Rows added without their key get the server's key back, so that the same session can edit
// and delete them.
TEST_F(SqliteTable, InsertedRowCanBeEditedAndDeletedWithTheServerAssignedKey)
{
    t.open();
    t.append();
    t.fieldByName("CIKKSZAM").setAsString("C3");
    t.post();
    // CIKK_ID was never set; the 3 comes back from the database as the next id after the seeded 1
    // and 2, and the following edit finds the row by it.
    EXPECT_EQ(t.fieldByName("CIKK_ID").asInteger(), 3);

    t.edit();
    t.fieldByName("MEGNEV").setAsString("Anyacsavar");
    t.post();
    EXPECT_EQ(stored().back(), QVariantList({3, "C3", "Anyacsavar"}));

    t.append();
    t.fieldByName("CIKKSZAM").setAsString("C4");
    t.post();
    // Row 4 is deleted right after its insert, leaving ids 1 to 3 both in the database and in the
    // dataset.
    t.deleteRecord();
    EXPECT_EQ(stored().size(), 3u);
    EXPECT_EQ(t.recordCount(), 3);
}

TEST(ScriptedTable, InsertReadsTheStoredRowBackInTheSameBatch)
{
    ScriptedFixture s;
    // With a registered primary key, updates and deletes name only UF_ID in their WHERE, unlike
    // the PARAMS case.
    s.backend->setPrimaryKey("dbo.UGYFEL", {"UF_ID"});
    s.backend->on("SELECT * FROM [dbo].[UGYFEL]",
                  ScriptedBackend::Reply::table({"UF_ID", "NEV", "ORSZAG"}, {}));
    // Insert and read-back go as one statement joined by a carriage return. Its reply fills the
    // whole new row, including the ORSZAG default, so only four statements are recorded: open,
    // insert, update and delete.
    const QString insert = "INSERT INTO [dbo].[UGYFEL] ([NEV]) VALUES (:p2)\r"
                           "SELECT * FROM [dbo].[UGYFEL] WHERE [UF_ID] = SCOPE_IDENTITY()";
    s.backend->on(insert, ScriptedBackend::Reply::table({"UF_ID", "NEV", "ORSZAG"},
                                                        {{41, "Új Kft.", "Magyarország"}}));
    MsConnection c;
    MsTable t;
    t.setConnection(&c);
    t.setTableName("dbo.UGYFEL");
    t.open();
    t.append();
    t.fieldByName("NEV").setAsString("Új Kft.");
    t.post();
    EXPECT_EQ(t.fieldByName("UF_ID").asInteger(), 41);
    EXPECT_EQ(t.fieldByName("ORSZAG").asString(), "Magyarország"); // the server's default
    t.edit();
    t.fieldByName("NEV").setAsString("Más Kft.");
    t.post();
    t.deleteRecord();

    const auto& st = s.backend->statements();
    ASSERT_EQ(st.size(), 4u);
    EXPECT_EQ(st[1].text, insert);
    EXPECT_EQ(st[2].text, "UPDATE [dbo].[UGYFEL] SET [NEV] = :p2 WHERE [UF_ID] = :k1");
    EXPECT_EQ(st[2].params, SqlParamList({{"p2", "Más Kft."}, {"k1", 41}}));
    EXPECT_EQ(st[3].text, "DELETE FROM [dbo].[UGYFEL] WHERE [UF_ID] = :k1");
    EXPECT_EQ(st[3].params, SqlParamList({{"k1", 41}}));
}
