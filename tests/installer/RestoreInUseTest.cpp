// A restore that other sessions keep from the database (server error 3101): the operator may have
// them closed and the restore tried once more; a free database gets exactly the usual statements.
#include "ScriptedWizardFixture.h"
#include "installer/RestoreScript.h"
#include "platform/sql/QtSqlSession.h"
#include "runtime/Config.h"
#include "runtime/Globals.h"

#include <QDir>
#include <QFile>
#include <QSqlError>

using platform::FakeDialogs;

namespace {

// The server text of the failure. It reappears after "Eredeti hiba:" in the wizard's error
// message.
const QString kInUse = "Exclusive access could not be obtained because the database is in use.";

// Before each test the instance and the database both answer, and the wizard stands connected on
// the database page. The dialog records are cleared, so each test sees only its own dialogs.
class RestoreInUseTest : public ScriptedWizardFixture {
protected:
    void SetUp() override
    {
        ScriptedWizardFixture::SetUp();
        openWizard();
        masterAnswers = true;
        dbUp = true;
        wizard->btnTovabbUdvClick();
        ASSERT_EQ(wizard->page(), InstallWizard::tsDb);
        wizard->btnConnectClick();
        ASSERT_TRUE(wizard->DbOnline());
        dialogs.records.clear();
    }

    // The first `times` restore statements fail with these server errors.
    void restoreFails(int times, const QList<int>& errors, const QString& text = kInUse)
    {
        // The counter lives behind a shared_ptr so that every copy of the lambda held by the
        // backend counts the same calls. Once `times` restores have failed, the predicate declines
        // and later restores succeed. With times 2, the first restore and the retry both fail.
        auto left = std::make_shared<int>(times);
        backend->on(
            [left](const QString& t) {
                // The leading blank matches RestoreScript::restore's text. "RESTORE FILELISTONLY"
                // has no leading blank, so the file list still gets the fixture's table.
                if (!t.startsWith(" RESTORE DATABASE") || *left <= 0)
                    return false;
                --*left;
                return true;
            },
            Reply::failure(text, errors));
    }

    QString restoreStatement(const QString& database) const
    {
        // The wizard's folder may lack a trailing separator. RestoreScript::restore joins folder
        // and file name directly, e.g. "C:\m\db\" + "merkant.mdf".
        QString folder = wizard->fields().edtMdf;
        if (!folder.endsWith(QDir::separator()))
            folder += QDir::separator();
        // KQ_Data and KQ_Naplo are the logical names in the fixture's FILELISTONLY table.
        return RestoreScript::restore(database, wizard->fields().edtBak, folder, "KQ_Data",
                                      "KQ_Naplo");
    }

    // The statements of the restore step on the application database's session.
    QStringList restoreStatements(const QString& database) const
    {
        const QStringList all = statementsOn(database);
        // Statements sent on this database's session before the first "USE [master]", such as
        // those of connecting, are dropped. If no restore began, the list is empty.
        const int from = all.indexOf("USE [master]");
        return from < 0 ? QStringList() : all.mid(from);
    }

    QStringList usual(const QString& database) const
    {
        return {"USE [master]", RestoreScript::fileList(wizard->fields().edtBak),
                restoreStatement(database)};
    }

    // "\r" is the line break inside the wizard's message texts.
    static QString question(const QString& database)
    {
        return "A(z) " + database +
               " adatbázist más kapcsolatok is használják, ezért a visszaállítás nem kaphat "
               "kizárólagos hozzáférést.\rLezárja a többi kapcsolatot (a folyamatban lévő "
               "munkájuk elvész), és újra megpróbálja a visszaállítást?";
    }
};

TEST_F(RestoreInUseTest, FreeDatabaseGetsExactlyTheUsualStatements)
{
    wizard->btnTovabbDbClick();
    EXPECT_EQ(restoreStatements("merkant"), usual("merkant"));
    EXPECT_TRUE(dialogs.records.empty());
    EXPECT_TRUE(wizard->restored());
}

TEST_F(RestoreInUseTest, OperatorHasTheOtherSessionsClosedAndTheRestoreIsRetriedOnce)
{
    const struct {
        const char* name;
        int failures; // restore statements that fail with 3101
        int answer;   // to the question
        bool retried; // the sessions were closed and the restore sent again
        bool restored;
    } cases[] = {
        {"retrySucceeds", 1, 1, true, true},
        {"retryFailsToo", 2, 1, true, false},
        {"operatorDeclines", 1, 2, false, false},
        {"dialogClosed", 1, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The config file is removed first, so its existence afterwards shows whether this case's
        // restore succeeded.
        QFile::remove(ConfigFilePath());
        backend->clearRecords();
        dialogs.records.clear();
        // Server error 3101 comes first and 3013 second, as the driver reports them. With 2
        // failures and answer 1, the retry fails as well.
        restoreFails(c.failures, {3101, 3013});
        dialogs.answers = {c.answer};
        // Only the status lines added by this case are checked.
        const int before = wizard->statusLines().size();
        wizard->btnRestoreClick();

        QStringList expected = usual("merkant");
        // A retry adds three statements: switch to single-user, restore again, switch back to
        // multi-user.
        if (c.retried)
            expected << RestoreScript::singleUser("merkant") << restoreStatement("merkant")
                     << RestoreScript::multiUser("merkant");
        EXPECT_EQ(restoreStatements("merkant"), expected);
        EXPECT_EQ(RestoreScript::singleUser("merkant"),
                  "ALTER DATABASE [merkant] SET SINGLE_USER WITH ROLLBACK IMMEDIATE");
        EXPECT_EQ(RestoreScript::multiUser("merkant"), "ALTER DATABASE [merkant] SET MULTI_USER");

        QStringList messages = {question("merkant")};
        if (!c.restored)
            messages << "Hiba a RESTORE alatt!\rEredeti hiba: " + kInUse;
        EXPECT_EQ(dialogs.messages(), messages);
        // The question offers Yes/No buttons; answer 0 in the table closes the dialog without
        // choosing either.
        EXPECT_EQ(dialogs.records[0].buttons, "&Igen;&Nem");

        const QStringList lines = wizard->statusLines().mid(before);
        EXPECT_EQ(lines.contains("A(z) merkant adatbázis többi kapcsolatának lezárása ..."),
                  c.retried);
        EXPECT_EQ(lines.contains("A(z) merkant adatbázis visszaállítva!"), c.restored);
        EXPECT_EQ(wizard->restored(), c.restored);
        EXPECT_EQ(QFile::exists(ConfigFilePath()), c.restored);
        // Whatever the retry gave, no session is locked out afterwards.
        if (c.retried)
            EXPECT_EQ(restoreStatements("merkant").last(), RestoreScript::multiUser("merkant"));
    }
}

// Other errors of the restore, and an error text without the server's number, are shown as
// before without any question.
TEST_F(RestoreInUseTest, OtherErrorsAskNothing)
{
    // 3201 without 3101, and an empty number list, both count as other errors.
    for (const QList<int>& errors : {QList<int>{3201, 3013}, QList<int>{}}) {
        backend->clearRecords();
        dialogs.records.clear();
        restoreFails(1, errors, "Cannot open backup device.");
        wizard->btnRestoreClick();
        EXPECT_EQ(restoreStatements("merkant"), usual("merkant"));
        EXPECT_EQ(dialogs.messages(),
                  QStringList{"Hiba a RESTORE alatt!\rEredeti hiba: Cannot open backup device."});
    }
}

TEST_F(RestoreInUseTest, DatabaseNameIsQuotedInTheSessionStatements)
{
    // A "]" in the name must be doubled inside the brackets. Reconnecting puts the session on the
    // new database name.
    wizard->fields().edtDataBase = "x]y";
    wizard->btnConnectClick();
    restoreFails(1, {3101});
    dialogs.answers = {1};
    wizard->btnRestoreClick();
    const QStringList sent = restoreStatements("x]y");
    // Six statements: the usual three, then single-user, restore and multi-user.
    ASSERT_EQ(sent.size(), 6);
    EXPECT_EQ(sent[3], "ALTER DATABASE [x]]y] SET SINGLE_USER WITH ROLLBACK IMMEDIATE");
    EXPECT_EQ(sent[5], "ALTER DATABASE [x]]y] SET MULTI_USER");
    EXPECT_TRUE(dialogs.messages()[0].startsWith("A(z) x]y adatbázist"));
}

// When the single-user switch itself fails, the restore is not sent again.
TEST_F(RestoreInUseTest, FailedSingleUserSwitchStopsTheStep)
{
    restoreFails(1, {3101});
    // When the single-user switch fails, the expected list ends there: the restore is not resent
    // and no multi-user switch is sent.
    backend->on(RestoreScript::singleUser("merkant"),
                Reply::failure("User does not have permission to alter database 'merkant'."));
    dialogs.answers = {1};
    wizard->btnRestoreClick();
    QStringList expected = usual("merkant");
    expected << RestoreScript::singleUser("merkant");
    EXPECT_EQ(restoreStatements("merkant"), expected);
    EXPECT_EQ(dialogs.messages().last(), "Hiba a RESTORE alatt!\rEredeti hiba: User does not have "
                                         "permission to alter database 'merkant'.");
    EXPECT_FALSE(wizard->restored());
}

// The ODBC driver hands the server's numbers over joined with ";" (3101, then 3013 for the
// terminated RESTORE); the wizard looks for 3101 among them.
TEST(ServerErrorNumbers, ReadFromTheDriversNativeCodes)
{
    // Builds a statement error whose native code is the given text and returns the numbers read
    // from it. Both "" and "0" yield no numbers.
    const auto numbers = [](const char* native) {
        return platform::QtSqlSession::serverErrors(
            QSqlError("driver", "db", QSqlError::StatementError, QString::fromLatin1(native)));
    };
    EXPECT_EQ(numbers("3101;3013"), QList<int>({3101, 3013}));
    EXPECT_EQ(numbers("3101"), QList<int>{3101});
    EXPECT_EQ(numbers(""), QList<int>{});
    EXPECT_EQ(numbers("0"), QList<int>{});
}

} // namespace
