/*
 * Tests MsQuery as an editable dataset, through a scripted backend that records each sent
 * statement and a real SQLite database. Once a query is made writable with setReadOnly(false),
 * every post or deleteRecord sends one INSERT, UPDATE or DELETE at once. Names in that statement
 * are bracket-quoted and values are bound as parameters. On an INSERT, the stored row is read back
 * into the dataset. A refused write raises SqlError naming the table and keeps the dataset in its
 * editing state. Edits go through the usual order: setConnection, setSQL, setParam, setReadOnly,
 * setKeyFields, then open.
 */
#include "platform/sql/MsTable.h"
#include "platform/sql/SqlText.h"
#include "support/SqlFixture.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

using Reply = ScriptedBackend::Reply;

// The grid-settings kind of query: one table, a WHERE clause with a parameter, names that need
// quoting ("]" inside a bracketed name, a blank, an apostrophe).
class ScriptedEditableQuery : public ::testing::Test {
protected:
    // The reply is registered before open, because open sends the SELECT and the scripted backend
    // answers by exact text.
    void SetUp() override
    {
        s.backend->on(select, Reply::table({"WG_ID", "ME]ZO", "O'SZLOP"}, {{5, "régi", "x"}}));
        q.setConnection(&c);
        q.setSQL(select);
        q.setParam("kulcs", "fForm");
        q.setReadOnly(false);
        q.setKeyFields({"WG_ID"});
        q.open();
    }
    // Inside brackets "]]" stands for one "]", and the WHERE parameter makes the readback depend
    // on a bound value.
    const QString select = "SELECT * FROM dbo.[GR]]ID 1] WHERE [WG_KEY] = :kulcs";
    ScriptedFixture s;
    MsConnection c;
    MsQuery q;
};

} // namespace

TEST_F(ScriptedEditableQuery, WritesEachChangeAtOnceWithQuotedNamesAndBoundValues)
{
    // updatingTable keeps the FROM text exactly as written; quoting happens only when statements
    // are built.
    EXPECT_EQ(q.updatingTable(), "dbo.[GR]]ID 1]");
    // This drops the SELECT sent by open, so the recorded statements start with the writes.
    s.backend->clearRecords();
    // Only the fields that were set appear in the INSERT, so WG_ID is left to the server.
    // Parameters are numbered by field position (ME]ZO is 2, O'SZLOP is 3). The trailing SELECT,
    // joined with \r, reads the new row back through SCOPE_IDENTITY().
    const QString insert = "INSERT INTO [dbo].[GR]]ID 1] ([ME]]ZO], [O'SZLOP]) VALUES (:p2, :p3)\r"
                           "SELECT * FROM [dbo].[GR]]ID 1] WHERE [WG_ID] = SCOPE_IDENTITY()";
    // The server's answer: the stored row with its identity and a default.
    s.backend->on(insert, Reply::table({"WG_ID", "ME]ZO", "O'SZLOP"}, {{77, "új'); --", "alap"}}));

    q.append();
    q.fieldByName("ME]ZO").setAsString("új'); --");
    q.fieldByName("O'SZLOP").setAsString("y");
    q.post();
    // After the post the fields hold the server's answer, so O'SZLOP becomes "alap" although "y"
    // was sent.
    EXPECT_EQ(q.fieldByName("WG_ID").asInteger(), 77);
    EXPECT_EQ(q.fieldByName("O'SZLOP").asString(), "alap");
    // The original row with WG_ID 5 plus the appended one.
    EXPECT_EQ(q.recordCount(), 2);

    // The UPDATE sets only the changed field and finds the row by key k1, using the value 77 read
    // back from the insert.
    q.edit();
    q.fieldByName("ME]ZO").setAsString("más");
    q.post();
    // A delete needs no post; its statement goes out immediately.
    q.deleteRecord();
    EXPECT_EQ(q.recordCount(), 1);

    const auto& st = s.backend->statements();
    // The insert and its readback travel as one statement text, so three writes make three
    // records.
    ASSERT_EQ(st.size(), 3u);
    EXPECT_EQ(st[0].text, insert);
    EXPECT_EQ(st[0].params, SqlParamList({{"p2", "új'); --"}, {"p3", "y"}}));
    EXPECT_EQ(st[1].text, "UPDATE [dbo].[GR]]ID 1] SET [ME]]ZO] = :p2 WHERE [WG_ID] = :k1");
    EXPECT_EQ(st[1].params, SqlParamList({{"p2", "más"}, {"k1", 77}}));
    EXPECT_EQ(st[2].text, "DELETE FROM [dbo].[GR]]ID 1] WHERE [WG_ID] = :k1");
    EXPECT_EQ(st[2].params, SqlParamList({{"k1", 77}}));
}

TEST_F(ScriptedEditableQuery, KeyValuesGivenByTheCallerFindTheStoredRowByValue)
{
    // setUpdatingTable replaces the table parsed from the SQL, and an unqualified name is quoted
    // as a single part.
    q.setUpdatingTable("WWGRIDS");
    // When a key field has a value set by the caller, the readback matches on that value (k1 =
    // "K"). Only the key left unset falls back to SCOPE_IDENTITY().
    q.setKeyFields({"WG_ID", "O'SZLOP"});
    s.backend->clearRecords();
    q.append();
    q.fieldByName("O'SZLOP").setAsString("K");
    q.post();
    ASSERT_EQ(s.backend->statements().size(), 1u);
    EXPECT_EQ(s.backend->statements()[0].text,
              "INSERT INTO [WWGRIDS] ([O'SZLOP]) VALUES (:p3)\r"
              "SELECT * FROM [WWGRIDS] WHERE [O'SZLOP] = :k1 AND [WG_ID] = SCOPE_IDENTITY()");
    EXPECT_EQ(s.backend->statements()[0].params, SqlParamList({{"p3", "K"}, {"k1", "K"}}));
}

TEST_F(ScriptedEditableQuery, RefusedChangesLeaveTheRowAsItWasWithAHungarianMessage)
{
    // While refuse is true, every statement except a SELECT fails. The flag lets the test switch
    // this rule off later without removing it.
    bool refuse = true;
    s.backend->on([&refuse](const QString& t) { return refuse && !t.startsWith("SELECT"); },
                  Reply::failure("Violation of PRIMARY KEY constraint"));
    // Returns the SqlError text, or the fixed string when nothing was thrown, so a missing error
    // shows up as a mismatch.
    auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const SqlError& e) {
            return e.message();
        }
        return QString("nincs hiba");
    };

    q.edit();
    q.fieldByName("ME]ZO").setAsString("más");
    // The message is a fixed prefix, the table name as written in FROM, then the server's own
    // text.
    EXPECT_EQ(message([&] { q.post(); }),
              "A rekord nem módosítható a(z) dbo.[GR]]ID 1] táblában: Violation of PRIMARY KEY "
              "constraint");
    // The row stays in Edit so it can be corrected or cancelled, and cancel restores the old value
    // "régi".
    EXPECT_EQ(q.state(), DataSet::State::Edit);
    q.cancel();
    EXPECT_EQ(q.fieldByName("ME]ZO").asString(), "régi");

    q.append();
    q.fieldByName("ME]ZO").setAsString("új");
    EXPECT_TRUE(message([&] { q.post(); }).startsWith("A rekord nem vehető fel a(z) "));
    // A refused insert stays in Insert state. Cancelling drops the appended row, so the count
    // returns to 1.
    EXPECT_EQ(q.state(), DataSet::State::Insert);
    q.cancel();
    EXPECT_EQ(q.recordCount(), 1);

    EXPECT_TRUE(message([&] { q.deleteRecord(); }).startsWith("A rekord nem törölhető a(z) "));
    EXPECT_EQ(q.recordCount(), 1);
    // A refused delete leaves the original row current.
    EXPECT_EQ(q.fieldByName("WG_ID").asInteger(), 5);

    // A row gone meanwhile: nothing was changed, and that is said, not taken for success.
    refuse = false;
    // A DELETE that affects 0 rows is reported as its own error, and the row is kept.
    s.backend->on([](const QString& t) { return t.startsWith("DELETE"); }, Reply::none(0));
    EXPECT_TRUE(message([&] { q.deleteRecord(); }).startsWith("A törlendő rekord nem található"));
    EXPECT_EQ(q.recordCount(), 1);
}

// A query opened without setReadOnly(false) is read-only. Each change method throws Error before
// anything is sent, so only the opening SELECT is recorded.
TEST(EditableQueryDefaults, QueriesStayReadOnlyUnlessMadeEditable)
{
    ScriptedFixture s;
    s.backend->on("SELECT A FROM T", Reply::table({"A"}, {{1}}));
    MsConnection c;
    MsQuery q;
    q.setConnection(&c);
    q.setSQL("SELECT A FROM T");
    q.open();
    EXPECT_TRUE(q.readOnly());
    for (auto call : {&MsQuery::append, &MsQuery::edit, &MsQuery::deleteRecord}) {
        try {
            (q.*call)();
            ADD_FAILURE() << "a read-only query took a change";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), "A lekérdezés csak olvasható.");
        }
    }
    EXPECT_EQ(s.backend->statements().size(), 1u);
}

// updatingTable is the text after the first FROM that lies outside string literals and comments.
// It runs up to WHERE, blanks around the dot included. A statement with no FROM gives an empty
// name.
TEST(EditableQueryNames, UpdatingTableComesFromTheFirstFromOutsideLiteralsAndComments)
{
    const struct {
        const char* sql;
        const char* table;
    } cases[] = {
        {"SELECT * FROM WWGRIDS WHERE WG_KEY = :k", "WWGRIDS"},
        {"select a\rfrom dbo.WWGRIDS\rwhere 1 = 1", "dbo.WWGRIDS"},
        {"SELECT 'x FROM Y' AS A /* FROM Z */ FROM [my tab] . [b]]c] WHERE 1=1",
         "[my tab] . [b]]c]"},
        {"SELECT 1", ""},
    };
    for (const auto& c : cases) {
        MsQuery q;
        q.setSQL(c.sql);
        EXPECT_EQ(q.updatingTable(), c.table) << c.sql;
    }
    // quoteQualifiedName brackets each dot-separated part and doubles every "]". Text that does
    // not split cleanly, such as words after a closing bracket or a trailing dot, is bracketed
    // whole. So "x]; DROP..." stays one name.
    const struct {
        const char* name;
        const char* quoted;
    } names[] = {
        {"dbo.UGYFEL", "[dbo].[UGYFEL]"},
        {"[my tab] . [b]]c]", "[my tab].[b]]c]"},
        {"x]; DROP TABLE t; --", "[x]]; DROP TABLE t; --]"},
        {"[a]; DROP TABLE t; --]", "[[a]]; DROP TABLE t; --]]]"},
        {"dbo.", "[dbo.]"},
    };
    for (const auto& n : names)
        EXPECT_EQ(SqlText::quoteQualifiedName(n.name), n.quoted) << n.name;
}

// On real SQLite, the two fixture rows give the new row T_ID 3. AR takes its default of 100 and
// ERTEK is computed as 3 * 100 = 300; all three are read back after the post. Editing MENNY to 4
// gives 400 in the stored row.
TEST(SqliteEditableQuery, RoundTripReadsBackIdentityDefaultsAndComputedValues)
{
    SqliteFixture db;
    db.exec("CREATE TABLE TETEL (T_ID INTEGER PRIMARY KEY, CSOPORT NVARCHAR(10) NOT NULL, "
            "MENNY INT NOT NULL, AR INT DEFAULT 100, ERTEK INT GENERATED ALWAYS AS (MENNY * AR))");
    db.exec("INSERT INTO TETEL (CSOPORT, MENNY) VALUES ('A', 1), ('B', 2)");
    MsConnection c;
    MsQuery q;
    q.setConnection(&c);
    q.setSQL("SELECT * FROM TETEL WHERE CSOPORT = :csop");
    q.setParam("csop", "A");
    q.setReadOnly(false);
    q.open();
    // Only row 'A' passes the parameter filter.
    ASSERT_EQ(q.recordCount(), 1);

    q.append();
    q.fieldByName("CSOPORT").setAsString("A");
    q.fieldByName("MENNY").setAsInteger(3);
    q.post();
    const int id = q.fieldByName("T_ID").asInteger();
    EXPECT_EQ(id, 3);
    EXPECT_EQ(q.fieldByName("AR").asInteger(), 100);
    EXPECT_EQ(q.fieldByName("ERTEK").asInteger(), 300);

    q.edit();
    q.fieldByName("MENNY").setAsInteger(4);
    q.post();
    EXPECT_EQ(db.rows("SELECT MENNY, ERTEK FROM TETEL WHERE T_ID = 3"),
              std::vector<QVariantList>({{4, 400}}));

    // locate moves the current row to T_ID 1, so deleteRecord removes that row and leaves 2 and 3.
    ASSERT_TRUE(q.locate({"T_ID"}, {1}));
    q.deleteRecord();
    EXPECT_EQ(db.rows("SELECT T_ID FROM TETEL ORDER BY T_ID"),
              std::vector<QVariantList>({{2}, {3}}));

    // Refused by the server (NOT NULL): nothing stored, the row waits for a correction.
    q.append();
    q.fieldByName("CSOPORT").setAsString("A");
    // MENNY is NOT NULL and was never set, so the server refuses it. The row stays in Insert, and
    // once MENNY is set the same post succeeds.
    EXPECT_THROW(q.post(), SqlError);
    EXPECT_EQ(q.state(), DataSet::State::Insert);
    q.fieldByName("MENNY").setAsInteger(1);
    q.post();
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM TETEL").at(0).at(0).toInt(), 3);
}
