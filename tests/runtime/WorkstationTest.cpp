/*
 * Tests the workstation helpers on RuntimeFixture's temporary program folder: appending a
 * separator, reading maker workstations from settings.ini, deriving the program name and the
 * program-wide state from an executable path, and the message entry points. The recorded dialogs
 * show which message kind each entry chooses and, for errors, the source object's form and name
 * with the date and time from the fake clock.
 */
#include "RuntimeFixture.h"

#include "platform/os/SystemInfo.h"
#include "runtime/Messages.h"

#include <QDialog>
#include <QObject>
#include <QRegularExpression>

namespace {

using WorkstationTest = RuntimeFixture;

TEST_F(WorkstationTest, AddTrailingSep)
{
    struct Case {
        const char* text;
        const char* sep;
        const char* expected;
    };
    // Rules traced: an empty path stays empty; a path whose last character is already the
    // separator's last character is kept; otherwise the separator is appended, so a path ending in
    // a backslash plus a slash gets both.
    const Case cases[] = {
        {"C:\\prog", "\\", "C:\\prog\\"},
        {"C:\\prog\\", "\\", "C:\\prog\\"},
        {"", "\\", ""},
        {"C:\\prog\\", "/", "C:\\prog\\/"},
        {"a/", "/", "a/"},
        {"a", "//", "a//"}, // a longer separator is compared with the last character only
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf8(c.text);
        AddTrailingSep(text, QString::fromUtf8(c.sep));
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.text << " + " << c.sep;
    }
    QString plain = "prog";
    AddTrailingSep(plain);
    EXPECT_EQ(plain, "prog" + PlatformSep());
}

TEST_F(WorkstationTest, MakerWorkstationsComeFromTheSettingsFile)
{
    EXPECT_FALSE(IsMakerWorkstation("ALFA"));
    // The maker list is comma-separated with spaces allowed after commas; BETA is also listed
    // under Development.
    writeBytes(path("settings.ini"),
               "[Workstations]\r\nMaker=ALFA, BETA,gamma\r\nDevelopment=BETA\r\n");
    struct Case {
        const char* name;
        bool strict;
        bool expected;
    };
    // Without strict, case is ignored and unlisted or empty names fail; with strict, ALFA fails
    // although listed, while Beta, listed under both keys, passes.
    const Case cases[] = {
        {"alfa", false, true},  {"ALFA", true, false},   {"Beta", true, true},
        {"GAMMA", false, true}, {"DELTA", false, false}, {"", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsMakerWorkstation(c.name, c.strict), c.expected) << c.name << c.strict;
    // An empty name falls back to TerminalName, here a computer listed under both keys.
    TerminalName = "beta";
    EXPECT_TRUE(IsMakerWorkstation({}, true));
}

TEST_F(WorkstationTest, ProgramNameDropsAnExtensionOnlyWhenThereIsOne)
{
    // Only the last extension goes, in any case; a name whose only dot is leading or that has no
    // dot is kept whole.
    EXPECT_EQ(ProgramNameFromFile("setup.exe"), "setup");
    EXPECT_EQ(ProgramNameFromFile("MERKANT-INSTALL.EXE"), "MERKANT-INSTALL");
    EXPECT_EQ(ProgramNameFromFile("merkant.v2.exe"), "merkant.v2");
    EXPECT_EQ(ProgramNameFromFile("merkant-install"), "merkant-install");
    EXPECT_EQ(ProgramNameFromFile("abc"), "abc");
    EXPECT_EQ(ProgramNameFromFile(".hidden"), ".hidden");
}

TEST_F(WorkstationTest, ProgramStateFromTheExecutablePath)
{
    QDir(tempDir.path()).mkpath("Prog");
    FillProgramState(path("Prog/merkant-install"));
    EXPECT_EQ(ProgramDir, QDir::toNativeSeparators(path("Prog")) + PlatformSep());
    EXPECT_EQ(ProgramName, ProgramNameFromFile("merkant-install"));
    // The terminal name is the computer name cut to 20 characters.
    EXPECT_EQ(TerminalName, platform::computerName().left(20));
    EXPECT_FALSE(WindowsUserName.isEmpty());
    EXPECT_EQ(TempTablePrefix, "#");

    // This computer listed as a maker's workstation.
    writeBytes(path("Prog/settings.ini"),
               "[Workstations]\r\nMaker=" + platform::computerName().left(20).toUtf8() + "\r\n");
    FillProgramState(path("Prog/merkant-install"));
    EXPECT_EQ(TempTablePrefix, "##");
}

TEST_F(WorkstationTest, MessageEntriesChooseTheKind)
{
    // Answers are consumed in call order, one per dialog, and each entry returns the answer it
    // got.
    dialogs.answers = {2, 1, 0};
    EXPECT_EQ(EMsgShow("Kérdés?", "&Igen;&Nem"), 2);
    EXPECT_EQ(EMsgShow("Kész."), 1);
    // With a null source the error records only its text, with no form or time added.
    EXPECT_EQ(EMsgError(nullptr, "Hiba.", ";x"), 0);
    ASSERT_EQ(dialogs.records.size(), 3u);
    EXPECT_EQ(dialogs.records[0].msgKind, platform::MsgKind::Confirmation);
    EXPECT_EQ(dialogs.records[1].msgKind, platform::MsgKind::Information);
    // With no buttons given the information box records an empty button string.
    EXPECT_EQ(dialogs.records[1].buttons, "");
    EXPECT_EQ(dialogs.records[2].msgKind, platform::MsgKind::Error);
    EXPECT_EQ(dialogs.records[2].text, "Hiba.");
}

TEST_F(WorkstationTest, ErrorMessageNamesItsSourceAndTime)
{
    QObject form;
    form.setObjectName("fMerkantInstall");
    QObject panel(&form);
    panel.setObjectName("pPanel");
    QObject button(&panel);
    button.setObjectName("btnTovabbDb");
    // A fixed clock makes the date in the message predictable.
    clock.current = QDateTime(QDate(2026, 12, 10), QTime(9, 30, 15));
    EMsgError(&button, "Hiba történt.");
    // The head is the text, CRLF, then an opening bracket, form and control names and the locale's
    // short date; the panel between form and button is left out of the name.
    const QString head = "Hiba történt.\r\n( fMerkantInstall.btnTovabbDb - " +
                         QLocale::system().toString(QDate(2026, 12, 10), QLocale::ShortFormat) +
                         " ";
    const QString shown = dialogs.messages().value(0);
    ASSERT_TRUE(shown.startsWith(head)) << shown.toStdString();
    // The long time: hours, minutes and seconds (and a day-half marker where the locale has
    // one), never the time zone's name.
    static const QRegularExpression time(QStringLiteral("^0?9:30:15( ?[AaPp]\\.?[Mm]\\.?)? \\)$"));
    EXPECT_TRUE(time.match(shown.mid(head.size())).hasMatch()) << shown.toStdString();
}

// A control on a dialog names the dialog as its form, even when the dialog's parent is the main
// window.
TEST_F(WorkstationTest, ErrorMessageOfAControlOnADialogNamesTheDialog)
{
    // The dialog's parent is the main window, so the message must name the nearest dialog rather
    // than the top-level ancestor.
    QWidget mainWindow;
    mainWindow.setObjectName("fMerkantInstall");
    QDialog dialog(&mainWindow);
    dialog.setObjectName("fConnect");
    QWidget panel(&dialog);
    panel.setObjectName("pPanel");
    QObject button(&panel);
    button.setObjectName("btnConnect");
    EMsgError(&button, "Hiba.");
    EXPECT_TRUE(dialogs.messages().value(0).startsWith("Hiba.\r\n( fConnect.btnConnect - "))
        << dialogs.messages().value(0).toStdString();
}

} // namespace
