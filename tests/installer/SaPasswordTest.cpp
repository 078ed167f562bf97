// The SA password is checked against the server's complexity policy before the setup starts;
// the operator corrects it or goes on anyway.
#include "ScriptedWizardFixture.h"
#include "installer/SaPasswordPolicy.h"

using platform::FakeDialogs;

namespace {

TEST(SaPasswordPolicyTest, WhatAPasswordLacks)
{
    const struct {
        const char* password;
        QStringList lacks; // fragments of the sentence; empty: the password is accepted
    } cases[] = {
        {"Jo-Jelszo1", {}},
        {"Jelszo12", {}},    // eight characters, three kinds
        {"Árvíztűrő1", {}},  // accented letters have a case
        {"Jó jelszó 1", {}}, // a blank is a character of the fourth kind
        {"12345678!a", {}},
        {"Jelszo1", {"legalább 8 karakter hosszú legyen (most 7)"}},
        {"jelszo12", {"(hiányzik: nagybetű, írásjel)"}},
        {"JELSZO!!", {"(hiányzik: kisbetű, számjegy)"}},
        {"éáőű1234", {"(hiányzik: nagybetű, írásjel)"}},
        {"Sajat123", {"ne tartalmazza a(z) \"sa\" bejelentkezési nevet"}},
        {"x-MASA-12", {"ne tartalmazza a(z) \"sa\" bejelentkezési nevet"}},
        {"", {"(most 0)", "(hiányzik: nagybetű, kisbetű, számjegy, írásjel)"}},
    };
    for (const auto& c : cases) {
        const QString password = QString::fromUtf8(c.password);
        const QString said = SaPasswordPolicy::missing(password);
        if (c.lacks.isEmpty()) {
            EXPECT_TRUE(said.isEmpty()) << c.password << ": " << said.toStdString();
            continue;
        }
        EXPECT_TRUE(
            said.startsWith("Az SA jelszó nem felel meg az SQL Server jelszószabályának:\r"))
            << said.toStdString();
        EXPECT_TRUE(said.endsWith('.'));
        for (const QString& fragment : c.lacks)
            EXPECT_TRUE(said.contains(fragment)) << c.password << ": " << said.toStdString();
    }

    // One sentence naming everything that is missing, in order.
    EXPECT_EQ(SaPasswordPolicy::missing("kq"),
              "Az SA jelszó nem felel meg az SQL Server jelszószabályának:\rlegalább 8 karakter "
              "hosszú legyen (most 2),\ra nagybetű, kisbetű, számjegy és írásjel közül legalább "
              "háromféle legyen benne (hiányzik: nagybetű, számjegy, írásjel).");
    // The server takes at most 128 characters.
    EXPECT_TRUE(SaPasswordPolicy::missing(QString("Ab1-").repeated(32)).isEmpty());
    EXPECT_TRUE(SaPasswordPolicy::missing(QString("Ab1-").repeated(32) + "x")
                    .contains("legfeljebb 128 karakter hosszú legyen"));

    EXPECT_TRUE(SaPasswordPolicy::applies("SQL"));
    EXPECT_TRUE(SaPasswordPolicy::applies(" sql "));
    EXPECT_FALSE(SaPasswordPolicy::applies("Windows"));
    EXPECT_FALSE(SaPasswordPolicy::applies(""));
}

class SaPasswordTest : public ScriptedWizardFixture {
protected:
    void SetUp() override
    {
        ScriptedWizardFixture::SetUp();
        openWizard();
        wizard->btnTovabbUdvClick();
        ASSERT_EQ(wizard->page(), InstallWizard::tsMssql);
        dialogs.records.clear();
    }
};

TEST_F(SaPasswordTest, OperatorCorrectsTheWeakPasswordBeforeTheSetupRuns)
{
    wizard->fields().edtSAPWD = "titok";
    dialogs.answers = {2}; // "Nem": correct it
    const int before = wizard->statusLines().size();
    wizard->btnTovabbMssqlClick();
    EXPECT_TRUE(commands.isEmpty());
    ASSERT_EQ(dialogs.records.size(), 1u);
    EXPECT_EQ(dialogs.records[0].text,
              SaPasswordPolicy::missing("titok") + "\rFolytatja a telepítést ezzel a jelszóval?");
    EXPECT_EQ(dialogs.records[0].buttons, "&Igen;&Nem");
    EXPECT_EQ(wizard->statusLines().mid(before),
              QStringList({"A telepítés nem indult el: kérem javítsa az SA jelszót!", ""}));
    EXPECT_EQ(wizard->page(), InstallWizard::tsMssql);

    // Corrected: no question, the setup runs with the new password.
    wizard->fields().edtSAPWD = "Titok-2026";
    dialogs.records.clear();
    wizard->btnTovabbMssqlClick();
    EXPECT_TRUE(dialogs.records.empty());
    ASSERT_EQ(commands.size(), 1);
    EXPECT_TRUE(commands[0].contains(" SAPWD=Titok-2026 "));
}

TEST_F(SaPasswordTest, OperatorGoesOnWithTheWeakPassword)
{
    wizard->fields().edtSAPWD = "titok";
    dialogs.answers = {1};
    wizard->btnTovabbMssqlClick();
    EXPECT_EQ(dialogs.messages().size(), 1);
    ASSERT_EQ(commands.size(), 1);
    EXPECT_TRUE(commands[0].contains(" SAPWD=titok "));
    EXPECT_TRUE(wizard->statusLines().contains("MSSQL telepítés befejezve!"));
}

// Without SQL Server logins (Windows authentication only) the setup takes no SA password.
TEST_F(SaPasswordTest, NoQuestionOutsideMixedMode)
{
    wizard->fields().edtSAPWD = "x";
    wizard->fields().edtSECURITYMODE = "Windows";
    wizard->btnTovabbMssqlClick();
    EXPECT_TRUE(dialogs.records.empty());
    EXPECT_EQ(commands.size(), 1);
}

// An instance that answers needs no setup and no question.
TEST_F(SaPasswordTest, NoQuestionWhenNoSetupRuns)
{
    masterAnswers = true;
    wizard->fields().edtSAPWD = "x";
    wizard->btnTovabbUdvClick();
    dialogs.records.clear();
    wizard->btnTovabbMssqlClick();
    EXPECT_TRUE(dialogs.records.empty());
    EXPECT_TRUE(commands.isEmpty());
}

} // namespace
