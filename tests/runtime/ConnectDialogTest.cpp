/*
 * Drives TfConnectDialog against the data module's connection MSC over a scripted SQL backend,
 * typing into its fields and pressing its buttons through QTest. The fixture first sets the
 * connection to known values with Windows authentication. A successful connect must replace these
 * with the typed server login and open the backend once, while a failure or a cancel must leave
 * them as they were. The backend records each open with its settings and outcome, and the
 * fixture's dialogs service records each message, so tests check both what reached the server and
 * what the operator saw.
 */
#include "support/AppFixture.h"
#include "support/SqlFixture.h"

#include "runtime/uConnectDialog.h"
#include "runtime/uDataModule.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

using platform::Authentication;

// The server's own error text follows this prefix directly in the failure message.
const QString kConnectError =
    QStringLiteral("Hiba az adatbázishoz való kapcsolódás során!\n\rEredeti hiba: ");

// The small data module's connection with a login of its own, on the scripted server.
class ConnectDialog : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // MSC belongs to the data module; the fixture keeps only a pointer to it.
        msc = fDataModule->MSC;
        msc->setServer("GEP\\SQLEXPRESSKQ");
        msc->setDatabase("merkant");
        msc->setUsername("sa");
        msc->setPassword("régi-titok");
        // The module's own login is Windows authentication.
        ASSERT_EQ(msc->authentication(), Authentication::Windows);
    }

    // Replaces a field's text the way an operator does: select all, type over it.
    static void retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        // Ctrl+A selects the whole field and Delete clears it, so the typed text replaces the old
        // value instead of being added to it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    static void typeLogin(TfConnectDialog& dlg)
    {
        // Each typed value differs from the fixture's, so any field the dialog fails to copy back
        // shows up.
        retype(dlg.edtUsername, "kovacs");
        retype(dlg.edtPassword, "uj-titok");
        retype(dlg.edtServer, "SZERVER\\SQL2019");
        retype(dlg.edtDatabase, "pultrix_teszt");
    }

    // Compares against the values set in SetUp, authentication included.
    void expectSettingsUnchanged()
    {
        EXPECT_EQ(msc->server(), "GEP\\SQLEXPRESSKQ");
        EXPECT_EQ(msc->database(), "merkant");
        EXPECT_EQ(msc->username(), "sa");
        EXPECT_EQ(msc->password(), "régi-titok");
        EXPECT_EQ(msc->authentication(), Authentication::Windows);
    }

    ScriptedFixture sql;
    platform::MsConnection* msc = nullptr;
};

TEST_F(ConnectDialog, ShowsCaptionLabelsAndButtonsPrefilledFromTheConnection)
{
    TfConnectDialog dlg(*msc);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowTitle(), "Csatlakozás");

    // Each label names its own field (by buddy), and each field shows the connection's value.
    const struct {
        const char* edit;
        const char* label;
        const char* value;
        QLineEdit::EchoMode echo;
    } fields[] = {
        {"edtUsername", "Felhasználónév", "sa", QLineEdit::Normal},
        {"edtPassword", "Jelszó", "régi-titok", QLineEdit::Password},
        {"edtServer", "Server", "GEP\\SQLEXPRESSKQ", QLineEdit::Normal},
        {"edtDatabase", "Database", "merkant", QLineEdit::Normal},
    };
    // Each field must have exactly one label whose buddy it is; a missing or second label fails
    // the list comparison.
    const auto labels = dlg.findChildren<QLabel*>();
    for (const auto& f : fields) {
        auto* edit = dlg.findChild<QLineEdit*>(f.edit);
        ASSERT_NE(edit, nullptr) << f.edit;
        EXPECT_TRUE(edit->isVisible()) << f.edit;
        EXPECT_EQ(edit->text(), QString::fromUtf8(f.value)) << f.edit;
        EXPECT_EQ(edit->echoMode(), f.echo) << f.edit;
        QStringList captions;
        for (QLabel* l : labels)
            if (l->buddy() == edit)
                captions << l->text();
        EXPECT_EQ(captions, QStringList{QString::fromUtf8(f.label)}) << f.edit;
    }
    // The password is there but never shown.
    EXPECT_FALSE(dlg.edtPassword->displayText().contains("titok"));

    const std::pair<const char*, const char*> buttons[] = {{"btnConnect", "Csatlakozás"},
                                                           {"btnCancel", "Mégse"}};
    for (const auto& [name, caption] : buttons) {
        auto* b = dlg.findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_TRUE(b->isVisible()) << name;
        EXPECT_EQ(b->text(), QString::fromUtf8(caption)) << name;
    }
    // Showing the dialog opens nothing.
    EXPECT_TRUE(sql.backend->opens().empty());
    EXPECT_FALSE(msc->connected());
}

// ExecuteConnectDialog shows the dialog modally; the operator's typing and the way of confirming
// (the button or Enter in a field) run inside its event loop.
TEST_F(ConnectDialog, ConnectOpensTheConnectionWithTheTypedServerLogin)
{
    const std::pair<const char*, std::function<void(TfConnectDialog&)>> confirms[] = {
        {"button", [](TfConnectDialog& d) { QTest::mouseClick(d.btnConnect, Qt::LeftButton); }},
        {"Enter", [](TfConnectDialog& d) { QTest::keyClick(d.edtDatabase, Qt::Key_Return); }},
    };
    for (const auto& [how, confirm] : confirms) {
        SCOPED_TRACE(how);
        // Resets between the two ways of confirming: the connection is closed, the Windows login
        // is restored and the recorded opens are cleared.
        msc->close();
        msc->setAuthentication(Authentication::Windows);
        sql.backend->clearRecords();
        bool seenModal = false;
        // The zero timer fires only once the modal loop of ExecuteConnectDialog runs, so the
        // typing happens inside it; confirm is copied because a lambda cannot capture a structured
        // binding before C++20.
        QTimer::singleShot(0, [&, confirm = confirm] {
            auto* dlg = qobject_cast<TfConnectDialog*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            seenModal = true;
            typeLogin(*dlg);
            confirm(*dlg);
            if (dlg->isVisible()) // never leave the test hanging in the loop
                dlg->done(-1);
        });
        // The call returns true here, after the typed login has connected.
        EXPECT_TRUE(ExecuteConnectDialog(*msc));
        EXPECT_TRUE(seenModal);

        EXPECT_TRUE(msc->connected());
        EXPECT_EQ(msc->username(), "kovacs");
        EXPECT_EQ(msc->password(), "uj-titok");
        EXPECT_EQ(msc->server(), "SZERVER\\SQL2019");
        EXPECT_EQ(msc->database(), "pultrix_teszt");
        // Typing a username and password turns the login into server authentication.
        EXPECT_EQ(msc->authentication(), Authentication::Server);

        // What the server received.
        ASSERT_EQ(sql.backend->opens().size(), 1u);
        const auto& opened = sql.backend->opens()[0];
        EXPECT_TRUE(opened.succeeded);
        EXPECT_EQ(opened.settings.username, "kovacs");
        EXPECT_EQ(opened.settings.password, "uj-titok");
        EXPECT_EQ(opened.settings.server, "SZERVER\\SQL2019");
        EXPECT_EQ(opened.settings.database, "pultrix_teszt");
        EXPECT_EQ(opened.settings.authentication, Authentication::Server);
        // A successful connect shows no message.
        EXPECT_TRUE(dialogs.records.empty());
    }
}

TEST_F(ConnectDialog, AFailedConnectShowsTheServerTextAndKeepsTheDialogAsTyped)
{
    sql.backend->failOpens("Login failed for user 'kovacs'.");
    keys.shiftHeld = true; // Shift adds the connection diagnostics to the error
    TfConnectDialog dlg(*msc);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    typeLogin(dlg);
    QTest::mouseClick(dlg.btnConnect, Qt::LeftButton);

    EXPECT_TRUE(dlg.isVisible());
    // On failure the dialog stays open and unaccepted, so the operator can correct what was typed.
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(msc->connected());
    const QStringList shown = dialogs.messages();
    ASSERT_FALSE(shown.isEmpty());
    // The first message is the fixed prefix plus the server's text, shown as information.
    EXPECT_EQ(shown[0], kConnectError + "Login failed for user 'kovacs'.");
    EXPECT_EQ(dialogs.records[0].msgKind, platform::MsgKind::Information);
    // The diagnostics name the login but not its password.
    ASSERT_EQ(shown.size(), 2);
    // The mscUsername line shows that the diagnostics carry the typed login.
    EXPECT_TRUE(shown[1].contains("mscUsername: kovacs\r")) << shown[1].toStdString();
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains("titok")) << text.toStdString();

    EXPECT_EQ(dlg.edtUsername->text(), "kovacs");
    EXPECT_EQ(dlg.edtPassword->text(), "uj-titok");
    EXPECT_EQ(dlg.edtServer->text(), "SZERVER\\SQL2019");
    EXPECT_EQ(dlg.edtDatabase->text(), "pultrix_teszt");

    // Once the server accepts the login, the next press connects and closes the dialog.
    sql.backend->failOpens({});
    QTest::mouseClick(dlg.btnConnect, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(msc->connected());
    EXPECT_EQ(msc->username(), "kovacs");
    // Two opens are recorded: the failed one and the successful retry.
    EXPECT_EQ(sql.backend->opens().size(), 2u);
}

// Cancelling leaves the connection's settings as they were before the dialog, even after a
// failed attempt has written the typed login into it.
TEST_F(ConnectDialog, CancelOrEscapeLeavesTheConnectionUnchanged)
{
    const struct {
        const char* name;
        bool failedAttemptFirst;
        std::function<void(TfConnectDialog&)> cancel;
    } cases[] = {
        {"Mégse", false,
         [](TfConnectDialog& d) { QTest::mouseClick(d.btnCancel, Qt::LeftButton); }},
        {"Escape", false, [](TfConnectDialog& d) { QTest::keyClick(d.edtServer, Qt::Key_Escape); }},
        {"Mégse after a failure", true,
         [](TfConnectDialog& d) { QTest::mouseClick(d.btnCancel, Qt::LeftButton); }},
        {"window closed after a failure", true, [](TfConnectDialog& d) { d.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sql.backend->clearRecords();
        // The failed-attempt cases make the first connect fail, which keeps the dialog open until
        // the cancel.
        sql.backend->failOpens(c.failedAttemptFirst ? "Login failed." : "");
        TfConnectDialog dlg(*msc);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        typeLogin(dlg);
        if (c.failedAttemptFirst) {
            QTest::mouseClick(dlg.btnConnect, Qt::LeftButton);
            ASSERT_TRUE(dlg.isVisible());
        }
        c.cancel(dlg);

        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_FALSE(msc->connected());
        // Only the failed attempt reaches the server; a plain cancel opens nothing.
        EXPECT_EQ(sql.backend->opens().size(), c.failedAttemptFirst ? 1u : 0u);
        expectSettingsUnchanged();
    }
}

} // namespace
