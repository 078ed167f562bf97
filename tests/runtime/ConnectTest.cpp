/*
 * Tests the connect routines against a scripted SQL backend whose open check rejects any SQL
 * Server login unless the password is "jo". Fake waiter, keys, dialogs and clock services record
 * what the routines show or ask. Each test drives ConnectDB or ConnectFromConfig on the one
 * MsConnection member. It then checks the backend's recorded open attempts, its count of live
 * sessions, the settings each open received and the dialog records. One test swaps in a real ODBC
 * backend so the login timeout is met against a closed local port.
 */
#include "runtime/Connect.h"
#include "platform/os/TestSeams.h"
#include "platform/sql/OdbcBackend.h"
#include "runtime/Globals.h"
#include "runtime/Services.h"
#include "support/SqlFixture.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// The open check returns this text for a rejected login, and the tests expect it verbatim at the
// end of every error dialog, so both uses must stay identical.
const QString kLoginFailed = "Login failed for user 'sa'.";

class ConnectRoutines : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fakes are members, so they live through the whole test body; TearDown clears the
        // services again before the members are destroyed.
        setServices({&waiter, &keys, &dialogs, &clock});
        ResetGlobals();
        // The server accepts only the password "jo" for SQL Server logins.
        sql.backend->setOpenCheck([](const ConnectionSettings& s) {
            // Windows logins pass whatever the password, because only Server authentication is
            // checked; an empty QString lets the open succeed.
            return s.authentication == Authentication::Server && s.password != "jo" ? kLoginFailed
                                                                                    : QString();
        });
    }
    void TearDown() override
    {
        ResetGlobals();
        setServices({});
    }
    // back() on an empty list is undefined, so call this only after at least one connect attempt
    // has reached the backend.
    const ScriptedBackend::OpenAttempt& lastOpen() const { return sql.backend->opens().back(); }

    FakeWaiter waiter;
    FakeKeys keys;
    FakeDialogs dialogs;
    FakeClock clock;
    ScriptedFixture sql;
    MsConnection conn;
};

} // namespace

// Only "AUWINDOWS", matched without regard to case, selects Windows login; empty text, "AUSERVER"
// and even "AUWINDOWS " with a trailing space all give Server login. With Windows login the
// username and password are not passed to the open at all.
TEST_F(ConnectRoutines, AuthenticationTextSelectsTheLogin)
{
    struct Case {
        const char* text;
        Authentication expected;
    } cases[] = {{"AUWINDOWS", Authentication::Windows},
                 {"auWindows", Authentication::Windows},
                 {"AUSERVER", Authentication::Server},
                 {"", Authentication::Server},
                 {"AUWINDOWS ", Authentication::Server}};
    for (const auto& c : cases) {
        ASSERT_TRUE(ConnectDB(conn, "GEP\\SQLEXPRESSKQ", "merkant", c.text, "sa", "jo", false))
            << c.text;
        const ConnectionSettings& s = lastOpen().settings;
        EXPECT_EQ(s.authentication, c.expected) << c.text;
        if (c.expected == Authentication::Windows) {
            EXPECT_TRUE(s.username.isEmpty());
            EXPECT_TRUE(s.password.isEmpty());
        } else {
            EXPECT_EQ(s.username, "sa");
            EXPECT_EQ(s.password, "jo");
        }
        EXPECT_EQ(s.server, "GEP\\SQLEXPRESSKQ");
        EXPECT_EQ(s.database, "merkant");
    }
    // With showErrors false no dialog appears, even for these successful connects.
    EXPECT_TRUE(dialogs.records.empty());
}

// The second call names another database on the same server, so it makes a second open attempt;
// one live session afterwards shows that the old session was closed rather than kept beside the
// new one.
TEST_F(ConnectRoutines, OpenConnectionToAnotherDatabaseIsReopenedOnTheNewOne)
{
    ASSERT_TRUE(ConnectDB(conn, "GEP\\I", "master", "AUSERVER", "sa", "jo", false));
    ASSERT_TRUE(ConnectDB(conn, "GEP\\I", "merkant", "AUSERVER", "sa", "jo", false));
    ASSERT_EQ(sql.backend->opens().size(), 2u);
    EXPECT_EQ(sql.backend->opens()[1].settings.database, "merkant");
    EXPECT_EQ(sql.backend->openSessions(), 1);
    EXPECT_EQ(conn.database(), "merkant");
}

// The held Shift key only adds detail to an error that is already shown; with showErrors false
// nothing appears at all.
TEST_F(ConnectRoutines, WrongPasswordWithoutShowErrorsIsSilentEvenWithShift)
{
    keys.shiftHeld = true;
    EXPECT_FALSE(ConnectDB(conn, "GEP\\I", "merkant", "AUSERVER", "sa", "rossz", false));
    EXPECT_FALSE(conn.connected());
    EXPECT_TRUE(dialogs.records.empty());
}

// The first failure gives one Information message made of the fixed prefix and the server's own
// text. With Shift held the same failure adds a second message listing the settings. The password
// there is always eight asterisks, so its length is hidden too: "rossz" has five letters.
TEST_F(ConnectRoutines, ShowErrorsShowsTheServerTextAndWithShiftTheMaskedSettings)
{
    EXPECT_FALSE(ConnectDB(conn, "GEP\\I", "merkant", "AUSERVER", "sa", "rossz", true));
    ASSERT_EQ(dialogs.records.size(), 1u);
    EXPECT_EQ(dialogs.records[0].text,
              "Hiba az adatbázishoz való kapcsolódás során!\n\rEredeti hiba: " + kLoginFailed);
    EXPECT_EQ(dialogs.records[0].msgKind, MsgKind::Information);

    // Clearing the records makes the two messages of the Shift case land at indexes 0 and 1, with
    // the settings dump second.
    dialogs.records.clear();
    keys.shiftHeld = true;
    EXPECT_FALSE(ConnectDB(conn, "GEP\\I", "merkant", "AUSERVER", "sa", "rossz", true));
    ASSERT_EQ(dialogs.records.size(), 2u);
    EXPECT_EQ(dialogs.records[1].text, "mscAuthentication: AUSERVER\r"
                                       "mscUsername: sa\r"
                                       "mscPassword: ********\r"
                                       "mscDataBase: merkant\r"
                                       "mscServer: GEP\\I\r");
    EXPECT_FALSE(dialogs.records[1].text.contains("rossz"));
}

// ConnectFromConfig takes server, database, authentication text, user and password from Param0 to
// Param4. A failure is reported as an Error box with its own prefix, not as the Information
// message ConnectDB uses.
TEST_F(ConnectRoutines, ConnectFromConfigTakesParamsAndReportsInABox)
{
    Param0 = "GEP\\SQLEXPRESSKQ";
    Param1 = "pultrix";
    Param2 = "AUSERVER";
    Param3 = "kezelo";
    Param4 = "rossz";
    EXPECT_FALSE(ConnectFromConfig(conn));
    ASSERT_EQ(dialogs.records.size(), 1u);
    EXPECT_EQ(dialogs.records[0].kind, FakeDialogs::Kind::Box);
    EXPECT_EQ(dialogs.records[0].boxKind, BoxKind::Error);
    EXPECT_EQ(dialogs.records[0].text, "Sikertelen kapcsolat! Hiba: " + kLoginFailed);

    Param4 = "jo";
    EXPECT_TRUE(ConnectFromConfig(conn));
    const ConnectionSettings& s = lastOpen().settings;
    EXPECT_EQ(s.server, "GEP\\SQLEXPRESSKQ");
    EXPECT_EQ(s.database, "pultrix");
    EXPECT_EQ(s.username, "kezelo");

    // Unchanged values keep the open connection; a changed one reaches the server at once.
    EXPECT_TRUE(ConnectFromConfig(conn));
    // Calling again with the same Params makes no new open attempt, so the count stays at 2.
    EXPECT_EQ(sql.backend->opens().size(), 2u);
    Param1 = "masik";
    EXPECT_TRUE(ConnectFromConfig(conn));
    EXPECT_EQ(sql.backend->opens().size(), 3u);
    EXPECT_EQ(lastOpen().settings.database, "masik");

    // Closing first and then naming lower-case "auwindows" gives a Windows login whose password is
    // left empty.
    conn.close();
    Param2 = "auwindows";
    EXPECT_TRUE(ConnectFromConfig(conn));
    EXPECT_EQ(lastOpen().settings.authentication, Authentication::Windows);
    EXPECT_TRUE(lastOpen().settings.password.isEmpty());
}

// OpenSQL returns true only when rows came and leaves the query on the first row. An empty result
// returns false, and a failing statement throws SqlError instead of returning false.
TEST_F(ConnectRoutines, OpenSqlTellsWhetherRowsCameAndStandsOnTheFirst)
{
    sql.backend->on("SELECT NEV FROM FELHASZNALO",
                    ScriptedBackend::Reply::table({"NEV"}, {{"Anna"}, {"Béla"}}));
    sql.backend->on("SELECT NEV FROM URES", ScriptedBackend::Reply::table({"NEV"}, {}));
    sql.backend->on("SELECT HIBA", ScriptedBackend::Reply::failure("Invalid column name 'HIBA'."));
    ASSERT_TRUE(ConnectDB(conn, "GEP\\I", "merkant", "AUWINDOWS", "", "", false));
    MsQuery msqTemp;
    msqTemp.setConnection(&conn);

    EXPECT_TRUE(OpenSQL(msqTemp, "SELECT NEV FROM FELHASZNALO"));
    EXPECT_EQ(msqTemp.fieldByName("NEV").asString(), "Anna");
    msqTemp.next(); // the caller walks on
    // Reopening after next() starts again from record 1, the first row.
    EXPECT_TRUE(OpenSQL(msqTemp, "SELECT NEV FROM FELHASZNALO"));
    EXPECT_EQ(msqTemp.recNo(), 1);

    EXPECT_FALSE(OpenSQL(msqTemp, "SELECT NEV FROM URES"));
    EXPECT_THROW(OpenSQL(msqTemp, "SELECT HIBA"), SqlError);
}

TEST_F(ConnectRoutines, OdbcClosedPortFailsWithinTheLoginTimeOutWithTheDriversMessage)
{
    // Port 0 lets the system pick a free port; the probe is destroyed at the end of the block, so
    // nothing listens there when the driver connects.
    quint16 closed;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closed = probe.serverPort();
    }
    conn.setBackend(std::make_shared<OdbcBackend>());
    // A 3-second login timeout against the 5000 ms bound below leaves 2 seconds for driver
    // start-up and the dialog.
    conn.setConnectTimeout(3);
    QElapsedTimer timer;
    timer.start();
    // The server is written as "host,port", the form the driver reads for an explicit port.
    EXPECT_FALSE(ConnectDB(conn, QString("127.0.0.1,%1").arg(closed), "master", "AUSERVER", "sa",
                           "titok", true));
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_EQ(dialogs.messages().size(), 1);
    const QString prefix = "Hiba az adatbázishoz való kapcsolódás során!\n\rEredeti hiba: ";
    const QString text = dialogs.messages()[0];
    // The family's sentence, then ours naming the target, then the driver's own text.
    const QString lead = QString("Nem sikerült kapcsolódni a(z) 127.0.0.1 kiszolgáló "
                                 "alapértelmezett példányához (port: %1). A meghajtó üzenete: ")
                             .arg(closed);
    ASSERT_TRUE(text.startsWith(prefix + lead)) << text.toStdString();
    // The message must run on past the fixed lead, so the driver's own text is not empty.
    EXPECT_GT(text.size(), (prefix + lead).size());
    // The password must not leak into the message.
    EXPECT_FALSE(text.contains("titok"));
}

// ConnectFromConfig after a change of one setting: the second open reaches the new target and
// statements run there; the old session is gone.
TEST_F(ConnectRoutines, ChangedServerDatabaseOrLoginReconnectsToTheNewTarget)
{
    // Each case names a setting, changes it and then checks that the second open received the new
    // value.
    const struct {
        const char* what;
        std::function<void()> change;
        std::function<bool(const ConnectionSettings&)> reached;
    } cases[] = {
        {"database", [] { Param1 = "masik"; },
         [](const ConnectionSettings& s) { return s.database == "masik"; }},
        {"server", [] { Param0 = "MASGEP\\SQLEXPRESSKQ"; },
         [](const ConnectionSettings& s) { return s.server == "MASGEP\\SQLEXPRESSKQ"; }},
        {"login", [] { Param3 = "masik"; },
         [](const ConnectionSettings& s) { return s.username == "masik"; }},
        {"authentication", [] { Param2 = "AUWINDOWS"; },
         [](const ConnectionSettings& s) { return s.authentication == Authentication::Windows; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Closing and clearing the records starts each case with no session and an empty open
        // list, so the counts below are per case. The Params are then reset to the same accepted
        // login.
        conn.close();
        sql.backend->clearRecords();
        Param0 = "GEP\\SQLEXPRESSKQ";
        Param1 = "merkant";
        Param2 = "AUSERVER";
        Param3 = "sa";
        Param4 = "jo";
        ASSERT_TRUE(ConnectFromConfig(conn));
        MsQuery q;
        q.setConnection(&conn);
        q.setSQL("SELECT 1");
        q.open();

        c.change();
        ASSERT_TRUE(ConnectFromConfig(conn));
        // The query opened on the old session is inactive once the reconnect has closed that
        // session.
        EXPECT_FALSE(q.active()); // the old session's results are gone with it
        ASSERT_EQ(sql.backend->opens().size(), 2u);
        EXPECT_TRUE(c.reached(lastOpen().settings));
        EXPECT_EQ(sql.backend->openSessions(), 1);
        q.execSQL();
        // The statement ran on the session of the newest open, not on the old one.
        EXPECT_EQ(sql.backend->statements().back().session, lastOpen().session);
    }
}
