// The connection layer through the real driver path (Qt's ODBC driver, the driver manager and the
// FreeTDS driver) against a TDS stand-in on loopback: what reaches the server byte for byte, and
// what comes back.
#include "platform/sql/MsConnection.h"
#include "platform/sql/MsQuery.h"
#include "platform/sql/MsTable.h"
#include "platform/sql/OdbcBackend.h"
#include "support/TdsStandIn.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace platform;

// gtest finds this overload for QString arguments, so a failed comparison prints the text in
// quotes instead of raw object bytes.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The server is built with this password. Tests that send another one set it back before
// reconnecting.
const QString kPassword = QStringLiteral("Titok-123");

// Each test gets a fresh server on loopback, a connection aimed at that server's port, and a query
// on that connection. The test scripts the server's answers first, then runs statements through
// the query or the connection.
class TdsDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the server did not start, an ASSERT failure here ends SetUp and the test body is not
        // run, so the server's own errors are reported instead of a failed login.
        ASSERT_TRUE(server.running()) << server.errors().toStdString();
        connection.setBackend(std::make_shared<OdbcBackend>());
        // The "host,port" form points the driver at the loopback address and the port the server
        // listens on.
        connection.setServer("127.0.0.1," + QString::number(server.port()));
        connection.setDatabase("merkant");
        connection.setUsername("sa");
        connection.setPassword(kPassword);
        // The time-out is in seconds. The delayed-login test sets 2 and expects the open to fail
        // within 10 000 ms.
        connection.setConnectTimeout(5);
        query.setConnection(&connection);
    }
    void TearDown() override
    {
        // The query is closed before the connection it runs on.
        query.close();
        connection.close();
        // Every test must leave the server with no statement outside its script and no error of
        // its own.
        EXPECT_EQ(server.unexpected(), QStringList{});
        EXPECT_EQ(server.errors(), "");
    }

    // The single statement the server received, apart from the driver's own.
    TdsStandIn::Statement only()
    {
        const auto all = server.statements();
        EXPECT_EQ(all.size(), 1u);
        // When nothing arrived, the count check above has already failed. An empty Statement is
        // returned, so the caller's checks fail without indexing an empty list.
        return all.empty() ? TdsStandIn::Statement{} : all.front();
    }

    // Members are built in declaration order, so the server exists and has its port before SetUp
    // runs. They are destroyed in reverse order: query, then connection, then server.
    TdsStandIn server{"sa", kPassword};
    MsConnection connection;
    MsQuery query;
};

TEST_F(TdsDriverTest, TextWithCarriageReturnsAndHungarianLettersArrivesByteForByte)
{
    // Carriage-return line breaks, a quoted identifier with accented letters and an N'' literal:
    // any change to newlines or encoding shows up.
    const QString text = "SELECT KOD, NEV\rFROM dbo.\"ÜGYFÉL\"\rWHERE NEV = N'árvíztűrő'";
    server.setScript({TdsStandIn::exact(
        text, {TdsStandIn::rows({{"KOD", "int"}, {"NEV", "nvarchar"}},
                                {QJsonArray{1, "Őrség Kft."}, QJsonArray{2, QJsonValue()}})})});
    query.setSQL(text);
    query.open();
    const TdsStandIn::Statement s = only();
    // The expected bytes are the QString's own UTF-16 code units, two bytes each, compared with
    // the bytes the server recorded.
    EXPECT_EQ(s.utf16, QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
    ASSERT_EQ(query.recordCount(), 2);
    query.first();
    EXPECT_EQ(query.fieldByName("KOD").asInteger(), 1);
    EXPECT_EQ(query.fieldByName("NEV").asString(), "Őrség Kft.");
    query.next();
    // The second row's NEV goes out as a JSON null and must come back as a null field, not as an
    // empty string.
    EXPECT_TRUE(query.fieldByName("NEV").isNull());
}

TEST_F(TdsDriverTest, NamedParametersAreBoundThroughTheDriver)
{
    // This value is 6004 characters long, nearly all of them outside ASCII.
    const QString longText = QString("ő").repeated(6000) + "vége";
    const QDateTime when(QDate(2026, 12, 11), QTime(14, 35, 20));
    // matching takes a pattern, and the answer is one affected row.
    server.setScript({TdsStandIn::matching("UPDATE T SET .*", {TdsStandIn::rowCount(1)})});
    query.setSQL("UPDATE T SET A = :NEV, B = :NAP, C = :URES, D = :HOSSZU\rWHERE A = :NEV OR "
                 "E = :SZAM");
    // The value itself contains ':x', which must reach the server untouched and not be read as a
    // parameter.
    query.setParam("NEV", QStringLiteral("Tűzoltó ':x'"));
    query.setParam("NAP", when);
    // An invalid QVariant is bound as NULL, which is checked at value(2).
    query.setParam("URES", QVariant());
    query.setParam("HOSSZU", longText);
    query.setParam("SZAM", 42);
    query.execSQL();

    const TdsStandIn::Statement s = only();
    // The driver sends the statement with positional markers and one value per marker: the
    // repeated name is bound at both places.
    EXPECT_EQ(s.text, "UPDATE T SET A = @P1, B = @P2, C = @P3, D = @P4\rWHERE A = @P5 OR E = @P6");
    ASSERT_EQ(s.params.size(), 6);
    // value(i) reads the "value" field the server recorded for the i-th marker.
    auto value = [&](int i) { return s.params[i].toObject().value("value"); };
    EXPECT_EQ(value(0).toString(), "Tűzoltó ':x'");
    EXPECT_EQ(value(4).toString(), "Tűzoltó ':x'");
    // The check uses startsWith because the server's text may carry fractional seconds after the
    // whole seconds.
    EXPECT_TRUE(value(1).toString().startsWith("2026-12-11 14:35:20")) << value(1).toString().toStdString();
    EXPECT_TRUE(value(2).isNull());
    EXPECT_EQ(value(3).toString(), longText);
    EXPECT_EQ(value(5).toInt(), 42);
}

TEST_F(TdsDriverTest, ValuesOfEveryColumnTypeComeBack)
{
    // There is one column per type. The first row holds values and the second holds only nulls.
    // The numeric value is given as text.
    server.setScript({TdsStandIn::exact(
        "SELECT * FROM MINDEN",
        {TdsStandIn::rows({{"I", "int"},
                           {"B", "bigint"},
                           {"BIT", "bit"},
                           {"F", "float"},
                           {"N", "numeric"},
                           {"D", "datetime"},
                           {"NV", "nvarchar"},
                           {"V", "varchar"},
                           {"NT", "ntext"},
                           {"T", "text"}},
                          {QJsonArray{-7, 9007199254740993.0, true, 2.5, "-1234.5678",
                                      "2026-03-28 14:15:16.000", "Ő ű", "árvíztűrő",
                                      QString("ű").repeated(5000), "tükörfúrógép"},
                           QJsonArray{QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue(),
                                      QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue(),
                                      QJsonValue(), QJsonValue()}})})});
    query.setSQL("SELECT * FROM MINDEN");
    query.open();
    ASSERT_EQ(query.recordCount(), 2);
    query.first();
    EXPECT_EQ(query.fieldByName("I").asInteger(), -7);
    EXPECT_EQ(query.fieldByName("BIT").asBoolean(), true);
    EXPECT_DOUBLE_EQ(query.fieldByName("F").asFloat(), 2.5);
    // EXPECT_DOUBLE_EQ allows a few units in the last place, since -1234.5678 is not exact in
    // binary.
    EXPECT_DOUBLE_EQ(query.fieldByName("N").asFloat(), -1234.5678);
    EXPECT_EQ(query.fieldByName("D").asDateTime(),
              QDateTime(QDate(2026, 3, 28), QTime(14, 15, 16)));
    EXPECT_EQ(query.fieldByName("NV").asString(), "Ő ű");
    EXPECT_EQ(query.fieldByName("V").asString(), "árvíztűrő");
    // The 5000-character ntext value must arrive whole.
    EXPECT_EQ(query.fieldByName("NT").asString(), QString("ű").repeated(5000));
    EXPECT_EQ(query.fieldByName("T").asString(), "tükörfúrógép");
    query.next();
    for (const char* name : {"I", "B", "BIT", "F", "N", "D", "NV", "V", "NT", "T"})
        EXPECT_TRUE(query.fieldByName(name).isNull()) << name;
}

// A statement that returns messages, counts and several result sets is read to its end: the
// first result set is the query's, and the connection is free for the next statement.
TEST_F(TdsDriverTest, StatementWithSeveralResultsIsReadToItsEnd)
{
    // The first entry mixes messages, two result sets and a row count. The second entry only
    // passes if the connection takes a new statement after all of those.
    server.setScript(
        {TdsStandIn::exact("EXEC TOBB",
                           {TdsStandIn::message(5701, "Changed database context to 'master'."),
                            TdsStandIn::rows({{"LogicalName", "nvarchar"}},
                                             {QJsonArray{"merkant_Data"}, QJsonArray{"merkant_Log"}}),
                            TdsStandIn::rowCount(3),
                            TdsStandIn::rows({{"X", "int"}}, {QJsonArray{9}}),
                            TdsStandIn::message(4035, "Processed 3 pages.")}),
         TdsStandIn::exact("SELECT 1 AS A", {TdsStandIn::rows({{"A", "int"}}, {QJsonArray{1}})})});
    query.setSQL("EXEC TOBB");
    query.open();
    // Two rows means the query holds the first result set, not the later one with a single row.
    ASSERT_EQ(query.recordCount(), 2);
    query.first();
    EXPECT_EQ(query.fieldByName("LogicalName").asString(), "merkant_Data");
    query.close();
    query.setSQL("SELECT 1 AS A");
    query.open();
    EXPECT_EQ(query.fieldByName("A").asInteger(), 1);
}

TEST_F(TdsDriverTest, ServerErrorsCarryTheServersText)
{
    // The server answers with error number 3101 at severity 16, plus its text.
    server.setScript({TdsStandIn::exact(
        "RESTORE DATABASE [merkant]",
        {TdsStandIn::error(3101, 16,
                           "Exclusive access could not be obtained because the database is in "
                           "use.")})});
    query.setSQL("RESTORE DATABASE [merkant]");
    // The try/FAIL form is used instead of EXPECT_THROW so the exception's text can be checked.
    try {
        query.execSQL();
        FAIL() << "no error";
    } catch (const SqlError& e) {
        EXPECT_TRUE(QString(e.what()).contains("Exclusive access could not be obtained"))
            << e.what();
    }
}

TEST_F(TdsDriverTest, WrongPasswordAndMissingDatabaseAreRefusedWithTheServersText)
{
    connection.setPassword("rossz");
    try {
        connection.open();
        FAIL() << "opened with a wrong password";
    } catch (const SqlError& e) {
        EXPECT_TRUE(QString(e.what()).contains("Login failed for user 'sa'")) << e.what();
    }
    // A refused login leaves the connection closed.
    EXPECT_FALSE(connection.connected());

    // The server now lists only "master" as a database, so the login succeeds but opening
    // "merkant" fails.
    server.setScript({}, {{"databases", QJsonArray{"master"}}});
    connection.setPassword(kPassword);
    try {
        connection.open();
        FAIL() << "opened a missing database";
    } catch (const SqlError& e) {
        EXPECT_TRUE(QString(e.what()).contains("Cannot open database \"merkant\"")) << e.what();
    }
}

// A server that takes the login but delays its answer beyond the connection time-out: the open
// fails within the time-out (plus the driver's own slack) instead of hanging.
TEST_F(TdsDriverTest, DelayedLoginEndsWithinTheTimeOut)
{
    // The server takes the login and holds back its answer far longer than the time-out set next.
    server.setScript({}, {{"login_delay", 30}});
    connection.setConnectTimeout(2);
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(connection.open(), SqlError);
    // The 10 000 ms bound leaves the driver's own slack on top of the 2-second time-out.
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_FALSE(connection.connected());
}

} // namespace

namespace {

// A row added through an editable table on SQL Server: the insert and the read-back of the
// server's identity value go in one statement through the driver, so that the new row can be
// edited and deleted at once by its key.
TEST_F(TdsDriverTest, EditableTableReadsBackTheServersKeyThroughTheDriver)
{
    // An editable table on "dbo.UGYFEL" whose rows are found by UF_ID.
    MsTable table;
    table.setConnection(&connection);
    table.setTableName("dbo.UGYFEL");
    table.setKeyFields({"UF_ID"});
    const auto columns = std::vector<std::pair<QString, QString>>{{"UF_ID", "int"},
                                                                  {"NEV", "nvarchar"},
                                                                  {"KATEGORIA", "nvarchar"}};
    // The script answers in order: the opening select with no rows, the insert with a count and
    // the read-back row, the update, and the delete.
    server.setScript(
        {TdsStandIn::exact("SELECT * FROM [dbo].[UGYFEL]", {TdsStandIn::rows(columns, {})}),
         TdsStandIn::matching("INSERT INTO .*", {TdsStandIn::rowCount(1),
                                                 TdsStandIn::rows(columns, {QJsonArray{
                                                                               41, "Őz Bt.",
                                                                               "ALAP"}})}),
         TdsStandIn::matching("UPDATE .*", {TdsStandIn::rowCount(1)}),
         TdsStandIn::matching("DELETE .*", {TdsStandIn::rowCount(1)})});
    table.open();
    table.append();
    table.fieldByName("NEV").setValue(QStringLiteral("Őz Bt."));
    // The insert sends only NEV, the one field set. The key and KATEGORIA come from the server's
    // row in the same answer, as checked below.
    table.post();
    EXPECT_EQ(table.fieldByName("UF_ID").asInteger(), 41);
    EXPECT_EQ(table.fieldByName("KATEGORIA").asString(), "ALAP");
    table.edit();
    table.fieldByName("NEV").setValue(QStringLiteral("Őz és Társa Bt."));
    table.post();
    // The delete uses the key 41 the server gave the row, and leaves the table with no records.
    table.deleteRecord();

    // The table name is bracket-quoted part by part. The insert and its SCOPE_IDENTITY() read-back
    // are one text joined by "\r".
    EXPECT_EQ(server.texts(),
              QStringList({"SELECT * FROM [dbo].[UGYFEL]",
                           "INSERT INTO [dbo].[UGYFEL] ([NEV]) VALUES (@P1)\rSELECT * FROM "
                           "[dbo].[UGYFEL] WHERE [UF_ID] = SCOPE_IDENTITY()",
                           "UPDATE [dbo].[UGYFEL] SET [NEV] = @P1 WHERE [UF_ID] = @P2",
                           "DELETE FROM [dbo].[UGYFEL] WHERE [UF_ID] = @P1"}));
    const auto sent = server.statements();
    ASSERT_EQ(sent.size(), 4u);
    // The insert's single parameter is the NEV value set before post.
    EXPECT_EQ(sent[1].params[0].toObject().value("value").toString(), "Őz Bt.");
    // The edit and the delete find the row by the key the server gave it.
    EXPECT_EQ(sent[2].params[1].toObject().value("value").toInt(), 41);
    EXPECT_EQ(sent[3].params[0].toObject().value("value").toInt(), 41);
    EXPECT_EQ(table.recordCount(), 0);
}

} // namespace
