// The FTP client, the FTP steps, the list runner and the single transfers against a loopback
// FTP server.
#include "transfer/TransferFixture.h"

#include "platform/os/Process.h"
#include "platform/os/StepAbandon.h"
#include "transfer/TBftp.h"
#include "transfer/TransferTables.h"

#include <QElapsedTimer>
#include <QProcess>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

// A waiter whose window-message rounds let the test act (an idle timer ticking while no byte
// moves, for instance).
class PumpingWaiter : public platform::FakeWaiter {
public:
    // Runs the fake's own round and then the test's hook. A test can thus act at every point where
    // the code under test lets window messages through, also in the middle of a transfer.
    void processEvents() override
    {
        FakeWaiter::processEvents();
        if (onEvents)
            onEvents();
    }
    // Empty by default; a round then does only what FakeWaiter does.
    std::function<void()> onEvents;
};

} // namespace

class TransferRunner : public TransferFixture {
protected:
    // Every test starts a loopback FTP server holding two update packages, a readme and two data
    // files, plus an empty "be" folder for uploads. Locally, "ki" holds two .xml files and one
    // .txt, so an "*.xml" mask matches two of the three.
    void SetUp() override
    {
        TransferFixture::SetUp();
        startFtp();
        put(ftp.path("pub/update/merkant100512.zip"), "own version");
        put(ftp.path("pub/update/merkant100600.zip"), "newer version");
        put(ftp.path("pub/update/readme.txt"), "r");
        put(ftp.path("pub/data/a.xml"), "<a/>");
        put(ftp.path("pub/data/b.xml"), "<b/>");
        QDir().mkpath(ftp.path("be"));
        put(path("ki/1.xml"), "1");
        put(path("ki/2.xml"), "2");
        put(path("ki/3.txt"), "3");
    }
    // Counts the log lines that end in the connected event, one per connection made, so a test can
    // tell a reused connection from a reconnection.
    int connects() const
    {
        int n = 0;
        for (const QString& line : LogLines())
            if (line.endsWith("IdftpGlobalFTPConnected"))
                ++n;
        return n;
    }
};

// Drives the client directly. Folder lists carry brackets with "[..]" first, even at the root.
// Directory always ends in a slash, and ChangeDirUp reports false once the climb reaches the root.
TEST_F(TransferRunner, TBftpListsFoldersInBracketsAndClimbsUp)
{
    // The constructor's argument is the timeout that timeoutMs reads back.
    TBftp c(10000);
    EXPECT_EQ(c.timeoutMs(), 10000);
    c.Server = "127.0.0.1";
    c.Port = ftp.port();
    c.UserID = "user";
    c.Password = "pass";
    int newDirs = 0;
    c.OnNewDir = [&](TBftp*) { ++newDirs; };
    ASSERT_TRUE(c.Connect());
    EXPECT_EQ(c.Directory(), "/");
    QStringList subs = c.SubDirs();
    EXPECT_EQ(subs.first(), "[..]");
    subs.sort();
    EXPECT_EQ(subs, QStringList({"[..]", "[be]", "[pub]"}));
    EXPECT_TRUE(c.Files().isEmpty());

    EXPECT_TRUE(c.ChangeDir("/pub/update"));
    EXPECT_EQ(c.Directory(), "/pub/update/");
    QStringList files = c.Files();
    files.sort();
    EXPECT_EQ(files, QStringList({"merkant100512.zip", "merkant100600.zip", "readme.txt"}));
    EXPECT_TRUE(c.ListMask("*.exe").isEmpty());
    EXPECT_EQ(c.SubDirs(), QStringList({"[..]"}));

    EXPECT_TRUE(c.ChangeDirUp()); // /pub/update/ -> /pub
    EXPECT_EQ(c.Directory(), "/pub/");
    EXPECT_FALSE(c.ChangeDirUp()); // /pub/ -> /
    EXPECT_EQ(c.Directory(), "/");
    EXPECT_EQ(newDirs, 3);

    // A refused change still reports true; the folder stays.
    EXPECT_TRUE(c.ChangeDir("nincs"));
    EXPECT_EQ(c.Directory(), "/");

    // A successful fetch overwrites the existing local file. A failed fetch leaves the contents as
    // they were and makes OnGetFile report false.
    put(path("m.zip"), "older");
    bool got = false;
    c.OnGetFile = [&](TBftp*, bool ok) { got = ok; };
    EXPECT_TRUE(c.GetFile("/pub/update/merkant100600.zip", path("m.zip")));
    EXPECT_TRUE(got);
    EXPECT_EQ(readBytes(path("m.zip")), "newer version");
    EXPECT_FALSE(c.GetFile("/pub/update/nincs.zip", path("m.zip")));
    EXPECT_FALSE(got);
    EXPECT_EQ(readBytes(path("m.zip")), "newer version");
}

TEST_F(TransferRunner, TwoUploadsToTheSameAccountConnectOnce)
{
    // Both records share the account and the server, so one connection serves them. The last step
    // waits 1500, and with no errors the window closes without a question.
    queue("UPLOAD", path("ki/1.xml"), "/be/");
    queue("UPLOAD", path("ki/2.xml"), "/be/");
    logic.runner.MuveletFuttat({}, false, false, false);
    EXPECT_EQ(statusRows(),
              QStringList({"OK|Kapcsolódás az FTP szerverhez", "OK|Ellenőrzés: " + path("ki/1.xml"),
                           "OK|Feltöltés:1.xml", "OK|Ellenőrzés: " + path("ki/2.xml"),
                           "OK|Feltöltés:2.xml", "OK|Kapcsolat bontása"}));
    EXPECT_EQ(sikeres(), QStringList({"OK", "OK"}));
    EXPECT_EQ(readBytes(ftp.path("be/1.xml")), "1");
    EXPECT_EQ(readBytes(ftp.path("be/2.xml")), "2");
    EXPECT_EQ(connects(), 1);
    EXPECT_EQ(view.closes, 1); // no errors: the window closes without a question
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(waiter.waits.back(), 1500);
    EXPECT_FALSE(logic.ftp.IdftpGlobalFTP.connected());
}

TEST_F(TransferRunner, AUserChangeReconnects)
{
    // The second record names another user. The runner checks that record's file, disconnects,
    // then connects again before sending; the client ends with the second user's options.
    queue("UPLOAD", path("ki/1.xml"), "/be/");
    queue("UPLOAD", path("ki/2.xml"), "/be/", "user2", "pass2");
    logic.runner.MuveletFuttat({}, false, false, false);
    EXPECT_EQ(statusRows(),
              QStringList({"OK|Kapcsolódás az FTP szerverhez", "OK|Ellenőrzés: " + path("ki/1.xml"),
                           "OK|Feltöltés:1.xml", "OK|Ellenőrzés: " + path("ki/2.xml"),
                           "OK|Kapcsolat bontása", "OK|Kapcsolódás az FTP szerverhez",
                           "OK|Feltöltés:2.xml", "OK|Kapcsolat bontása"}));
    EXPECT_EQ(connects(), 2);
    EXPECT_EQ(logic.ftp.IdftpGlobalFTP.options().user, "user2");
}

TEST_F(TransferRunner, AMissingUploadFileFailsOnlyItsRecord)
{
    // The missing file fails only its own check row; the record's SIKERES stays empty and the next
    // record still goes. The closing question offers two buttons, and answer 2 closes the window.
    queue("UPLOAD", path("ki/nincs.xml"), "/be/");
    queue("UPLOAD", path("ki/1.xml"), "/be/");
    dialogs.answers = {2};
    logic.runner.MuveletFuttat({}, false, false, false);
    const QStringList rows = statusRows();
    EXPECT_EQ(rows.mid(0, 3), QStringList({"OK|Kapcsolódás az FTP szerverhez",
                                           "NO|Ellenőrzés: " + path("ki/nincs.xml"),
                                           "OK|Ellenőrzés: " + path("ki/1.xml")}));
    EXPECT_EQ(sikeres(), QStringList({"", "OK"})); // the failed record's outcome stays as queued
    EXPECT_EQ(dialogs.messages(), QStringList({"Megtekinti a hibákat?"}));
    EXPECT_EQ(dialogs.records.back().buttons, "Igen;Nem");
    EXPECT_EQ(view.closes, 1); // "Nem" closes
    // The second status row is the failed check, and its HIBA carries the missing-file message.
    logic.cdsMuvelet.first();
    logic.cdsMuvelet.next();
    EXPECT_EQ(logic.cdsMuvelet.fieldByName("HIBA").asString(),
              "A megadott file (" + path("ki/nincs.xml") + ") nem létezik!");
}

TEST_F(TransferRunner, MaskUploadSendsEveryMatchAndDeletesLocalCopies)
{
    // The sixth argument asks for local deletion. Both .xml files reach the server and are removed
    // locally, the .txt is neither sent nor removed, and the single record reports a single OK.
    queue("UPLOAD", path("ki/*.xml"), "/be/", "user", "pass", true);
    logic.runner.MuveletFuttat({}, false, false, false);
    EXPECT_EQ(readBytes(ftp.path("be/1.xml")), "1");
    EXPECT_EQ(readBytes(ftp.path("be/2.xml")), "2");
    EXPECT_FALSE(QFileInfo::exists(path("ki/1.xml")));
    EXPECT_FALSE(QFileInfo::exists(path("ki/2.xml")));
    EXPECT_TRUE(QFileInfo::exists(path("ki/3.txt")));
    EXPECT_FALSE(QFileInfo::exists(ftp.path("be/3.txt")));
    EXPECT_EQ(sikeres(), QStringList({"OK"}));
}

TEST_F(TransferRunner, AMissingUploadFolderFailsTheSend)
{
    // The server refuses the folder: the refusal is logged once and fails the record. FErrors gets
    // both the runner's text and the server's 550 reply. Answer 1 keeps the window open on inner
    // page 1.
    queue("UPLOAD", path("ki/1.xml"), "/nincs/");
    dialogs.answers = {1};
    logic.runner.MuveletFuttat({}, false, false, false);
    EXPECT_TRUE(LogLines().filter("ChangeDir HIBA /nincs/").size() == 1);
    EXPECT_EQ(sikeres(), QStringList({"NO"}));
    EXPECT_TRUE(logic.FErrors.contains("Hiba lépett fel az FTP-re való feltötés során!"));
    EXPECT_TRUE(logic.FErrors.contains("550"));
    EXPECT_TRUE(QFileInfo::exists(path("ki/1.xml"))); // nothing deleted
    EXPECT_EQ(view.closes, 0);                        // "Igen" keeps the window on the grid
    EXPECT_EQ(logic.display.innerPage, 1);
}

TEST_F(TransferRunner, DownloadsAndServerDeletion)
{
    QDir().mkpath(path("be"));
    // The seventh argument asks for deletion on the server and the eighth names the local folder.
    // Both files arrive, and the server copies are removed.
    queue("DOWNLOAD", "*.xml", "/pub/data/", "user", "pass", false, true, path("be"));
    logic.runner.MuveletFuttat({}, false, false, false);
    EXPECT_EQ(readBytes(path("be/a.xml")), "<a/>");
    EXPECT_EQ(readBytes(path("be/b.xml")), "<b/>");
    EXPECT_FALSE(QFileInfo::exists(ftp.path("pub/data/a.xml"))); // no server copy is left
    EXPECT_FALSE(QFileInfo::exists(ftp.path("pub/data/b.xml")));
    EXPECT_EQ(sikeres(), QStringList({"OK"}));
}

// A file the server does not have fails the download, also on a server that lists an unknown
// name as empty (the "unix" account answers NLST as vsftpd does) instead of refusing it.
TEST_F(TransferRunner, ADownloadOfAMissingFileFails)
{
    for (const char* user : {"user", "unix"}) {
        SCOPED_TRACE(user);
        // The table is re-created and FErrors cleared on each pass, so the checks see only that
        // pass's record and errors.
        MuveletTablaLetrehoz(logic.cdsGlobalFtp);
        logic.FErrors.clear();
        QDir().mkpath(path("be"));
        dialogs.defaultAnswer = 2;
        queue("DOWNLOAD", "nincs.xml", "/pub/data/", QString::fromLatin1(user), "pass", false,
              false, path("be"));
        logic.runner.MuveletFuttat({}, false, false, false);
        EXPECT_EQ(sikeres(), QStringList({"NO"}));
        EXPECT_TRUE(logic.FErrors.contains("Hiba lépett fel az FTP-ről való letötés során!"))
            << logic.FErrors.toStdString();
        EXPECT_TRUE(logic.FErrors.contains("nincs.xml")) << logic.FErrors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path("be/nincs.xml")));
    }
}

TEST_F(TransferRunner, ADownloadOntoAnExistingFileFailsUnlessLocalDeletionIsAsked)
{
    put(path("a.xml"), "régi");
    // Without the local-deletion flag, a download onto the existing a.xml fails and keeps the old
    // contents. The same record with the flag set replaces them.
    queue("DOWNLOAD", "a.xml", "/pub/data/");
    dialogs.answers = {2};
    QDir::setCurrent(path("ki")); // the name does not exist here: nothing is moved aside
    logic.runner.MuveletFuttat({}, false, false, false);
    EXPECT_EQ(sikeres(), QStringList({"NO"}));
    EXPECT_EQ(readBytes(path("a.xml")), "régi");
    MuveletTablaLetrehoz(logic.cdsGlobalFtp);
    queue("DOWNLOAD", "a.xml", "/pub/data/", "user", "pass", true);
    logic.runner.MuveletFuttat({}, false, false, false);
    EXPECT_EQ(sikeres(), QStringList({"OK"}));
    EXPECT_EQ(readBytes(path("a.xml")), "<a/>");
}

TEST_F(TransferRunner, AnExistingLocalFileIsMovedAsideOrDeleted)
{
    // Here the current folder holds a.xml, so the old file is renamed before the fetch, with the
    // clock's time appended as two digits each of year, month, day, hour, minute and second. For
    // example, 2026-12-10 09:30:15 gives a261210093015.xml.
    QDir::setCurrent(tempDir.path());
    put(path("a.xml"), "régi");
    clock.current = QDateTime(QDate(2026, 12, 10), QTime(9, 30, 15));
    queue("DOWNLOAD", "a.xml", "/pub/data/");
    logic.runner.MuveletFuttat({}, false, false, false);
    EXPECT_TRUE(statusRows().contains("OK|Átnevezés: a.xml"));
    EXPECT_EQ(readBytes(path("a261210093015.xml")), "régi");
    EXPECT_EQ(readBytes(path("a.xml")), "<a/>");

    // With local deletion asked for, the old b.xml is replaced without a renamed copy, so b.xml is
    // the only b*.xml left.
    MuveletTablaLetrehoz(logic.cdsGlobalFtp);
    put(path("b.xml"), "régi b");
    queue("DOWNLOAD", "b.xml", "/pub/data/", "user", "pass", true);
    logic.runner.MuveletFuttat({}, false, false, false);
    EXPECT_FALSE(statusRows().join(',').contains("Átnevezés: b.xml"));
    EXPECT_EQ(readBytes(path("b.xml")), "<b/>");
    EXPECT_EQ(QDir(tempDir.path()).entryList({"b*.xml"}, QDir::Files), QStringList({"b.xml"}));
}

TEST_F(TransferRunner, PackageDownloadTakesTheHighestVersion)
{
    // The six question marks match both packages. Only the higher version, 100600, is fetched, and
    // since it is newer, no question is asked.
    queue("DOWNLOAD", "merkant??????.zip", "/pub/update/");
    logic.runner.MuveletFuttat({}, false, false, false);
    EXPECT_EQ(statusRows(),
              QStringList({"OK|Kapcsolódás az FTP szerverhez", "OK|Frissítés keresése: merkant",
                           "OK|Letöltés: merkant100600.zip", "OK|Kapcsolat bontása"}));
    EXPECT_EQ(readBytes(path("merkant100600.zip")), "newer version");
    EXPECT_FALSE(QFileInfo::exists(path("merkant100512.zip")));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(TransferRunner, PackageOfTheOwnVersionAsksFirst)
{
    // With only the own version left on the server, the runner asks before fetching. Answer 1
    // fetches the package and reports OK; answer 2 fetches nothing and reports NO. The buttons
    // text is compared exactly, blanks included.
    QFile::remove(ftp.path("pub/update/merkant100600.zip"));
    for (int answer : {2, 1}) {
        SCOPED_TRACE(answer);
        MuveletTablaLetrehoz(logic.cdsGlobalFtp);
        dialogs.records.clear();
        dialogs.answers = {answer};
        queue("DOWNLOAD", "merkant??????.zip", "/pub/update/");
        logic.runner.MuveletFuttat({}, false, false, false);
        ASSERT_FALSE(dialogs.messages().isEmpty());
        EXPECT_EQ(dialogs.messages().first(),
                  "Ön ennek a programnak a legfrissebb verzióját használja!\n\rAz Ön verziója: "
                  "1.0.05.12.\n\rAz FTP-n lévő verzió: 1.0.05.12.\n\r\rFolytatja a letöltést?");
        EXPECT_EQ(dialogs.records.front().buttons, "&Igen; &Nem  ");
        EXPECT_EQ(QFileInfo::exists(path("merkant100512.zip")), answer == 1);
        EXPECT_EQ(sikeres(), QStringList({answer == 1 ? "OK" : "NO"}));
    }
}

TEST_F(TransferRunner, NoPackageGivesNoAndTheMemoLine)
{
    // No name matches the product, so the record fails, and the single mHiba entry ends with the
    // line saying no updates are available.
    queue("DOWNLOAD", "quantelo??????.zip", "/pub/update/");
    dialogs.answers = {2};
    logic.runner.MuveletFuttat({}, false, false, false);
    EXPECT_EQ(sikeres(), QStringList({"NO"}));
    ASSERT_EQ(logic.mHiba.size(), 1);
    EXPECT_TRUE(logic.mHiba.first().endsWith("\rennek a programnak nem érhetők el frissítései!"));
    EXPECT_TRUE(statusRows().contains("NO|Frissítés keresése: quantelo"));
}

TEST_F(TransferRunner, AConnectionErrorSkipsTheNextAttempt)
{
    // Both records on the unresolvable host fail their connection row and keep an empty outcome.
    // The third record, on the working server, still succeeds, and FConnectFailed ends cleared.
    queue("UPLOAD", path("ki/1.xml"), "/be/", "user", "pass", false, false, {},
          "nincs-ilyen-gep.invalid");
    queue("UPLOAD", path("ki/2.xml"), "/be/", "user", "pass", false, false, {},
          "nincs-ilyen-gep.invalid");
    queue("UPLOAD", path("ki/3.txt"), "/be/");
    dialogs.answers = {2};
    logic.runner.MuveletFuttat({}, false, false, false);
    EXPECT_EQ(sikeres(), QStringList({"", "", "OK"}));
    EXPECT_EQ(statusRows().filter("NO|Kapcsolódás az FTP szerverhez").size(), 2);
    // The second record's connection gave up without a try: one error text for it.
    EXPECT_TRUE(logic.mHiba.at(0).contains("Hiba lépett fel az FTP-hez való kapcsolat során!"));
    EXPECT_FALSE(
        logic.mHiba.filter("Hiba a(z) nincs-ilyen-gep.invalid  szerverhez való kapcsolódáskor!")
            .isEmpty());
    EXPECT_EQ(readBytes(ftp.path("be/3.txt")), "3");
    EXPECT_FALSE(logic.ftp.FConnectFailed);
}

TEST_F(TransferRunner, SeparateModeHandsTheListToTheTransferProgram)
{
#ifdef _WIN32
    GTEST_SKIP() << "the stand-in transfer program is a POSIX shell script, which Windows does not "
                    "start as a program; the real GlobalFtp.exe runs the handed-over list in "
                    "TheTransferProgramRunsTheHandedOverList";
#endif
    // A stand-in transfer program: copies the list it was given and notes its rights.
    const QString program = ProgramDir + ListRunner::TransferProgramFile();
    // The script copies the list file it receives as its first argument and writes that file's
    // permission bits, so the hand-over can be checked after the run.
    put(program, ("#!/bin/sh\ncp \"$1\" '" + path("seen.cds") + "'\nstat -c %a \"$1\" > '" +
                  path("mode.txt") + "'\n")
                     .toUtf8());
    QFile::setPermissions(program,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    queue("UPLOAD", path("ki/1.xml"), "/be/", "user", "titkos jelszó");
    // With the second argument true, the list is handed over instead of run here. The copy must
    // carry the password and have mode 600, and the list file in the program folder must be gone
    // afterwards.
    logic.runner.MuveletFuttat({}, true, false, false);
    platform::MemTable seen;
    seen.loadFromFile(path("seen.cds"));
    seen.first();
    EXPECT_EQ(seen.fieldByName("FTPPWD").asString(), "titkos jelszó");
    EXPECT_EQ(readBytes(path("mode.txt")).trimmed(), "600");
    EXPECT_FALSE(QFileInfo::exists(ProgramDir + ListFileName)); // removed after the run
    EXPECT_TRUE(statusRows().isEmpty());                        // nothing ran here
    EXPECT_FALSE(readBytes(path("ki/1.xml")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(ftp.path("be/1.xml")));
}

TEST_F(TransferRunner, ActivationRunsTheListFileOnce)
{
    queue("UPLOAD", path("ki/1.xml"), "/be/");
    // The list saved by one logic is given by path to another at FormCreate. FormActivate runs it
    // and empties the operation table; a second FormActivate adds no status rows.
    const QString file = path("lista/" + ListFileName);
    QDir().mkpath(path("lista"));
    SaveListFile(logic.cdsGlobalFtp, file);
    GlobalFtpLogic other;
    other.view = &view;
    other.FormCreate(file);
    other.FormActivate();
    EXPECT_EQ(readBytes(ftp.path("be/1.xml")), "1");
    EXPECT_EQ(other.cdsGlobalFtp.recordCount(), 0); // emptied at the end
    const int rows = other.cdsMuvelet.recordCount();
    other.FormActivate();
    EXPECT_EQ(other.cdsMuvelet.recordCount(), rows);
}

TEST_F(TransferRunner, SingleUploadShowsItsRowsAndProgress)
{
    g_ftpserver = ftpServer();
    g_ftpuser = "user";
    g_ftppwd = "pass";
    // The progress fields count the upload's 300000 bytes. The single upload removes the local
    // copy, ends with a wait of 2000, and lets window messages through more than five times along
    // the way. No log line may hold the password "pass".
    put(path("ki/nagy.bin"), QByteArray(300000, 'x'));
    logic.single.FtpMuvelet("UPLOAD", {}, path("ki/nagy.bin"), {}, false, {}, "/be/", {});
    EXPECT_EQ(readBytes(ftp.path("be/nagy.bin")).size(), 300000);
    EXPECT_EQ(logic.display.rows[0].text, "1. Kapcsolódás az FTP szerverhez ... OK");
    EXPECT_EQ(logic.display.rows[1].text,
              "2. File feltöltése (ez több percig is eltarthat) ... OK");
    EXPECT_EQ(logic.display.rows[2].text, "3. FTP kapcsolat bontása ... OK");
    EXPECT_EQ(logic.display.rows[1].kind, "OK");
    EXPECT_EQ(logic.display.max, "300000 b");
    EXPECT_EQ(logic.display.szazalek, "100 %");
    EXPECT_EQ(logic.display.caption, path("ki/nagy.bin") + " feltöltése");
    EXPECT_EQ(logic.display.titles, "nagy.bin\n\r feltöltése");
    EXPECT_EQ(view.shows, std::vector<bool>({false}));
    EXPECT_EQ(view.destroys, 1);
    EXPECT_FALSE(QFileInfo::exists(path("ki/nagy.bin"))); // single uploads delete the local copy
    EXPECT_EQ(waiter.waits.back(), 2000);
    EXPECT_GT(waiter.eventRounds, 5); // the window was let repaint during the transfer
    for (const QString& line : LogLines())
        EXPECT_FALSE(line.contains("pass")) << line.toStdString();
}

TEST_F(TransferRunner, FailingSingleUploadReportsRowTwo)
{
    g_ftpserver = ftpServer();
    g_ftpuser = "user";
    g_ftppwd = "pass";
    // The missing server folder marks row 2 as failed and gives one message naming the file; the
    // local file stays.
    logic.single.FtpMuvelet("UPLOAD", {}, path("ki/1.xml"), {}, false, {}, "/nincs/", {});
    EXPECT_EQ(logic.display.rows[1].text,
              "2. File feltöltése (ez több percig is eltarthat) ... HIBA");
    EXPECT_EQ(logic.display.rows[1].kind, "NO");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().startsWith(
        "A \"" + path("ki/1.xml") + "\" feltöltése sikertelen volt, mivel: \n\r\r - "));
    EXPECT_TRUE(QFileInfo::exists(path("ki/1.xml")));
}

TEST_F(TransferRunner, SingleDownloadWithUnknownSizeShowsNoPercentage)
{
    g_ftpserver = ftpServer();
    g_ftpuser = "user";
    g_ftppwd = "pass";
    // The size the server reports is taken before the transfer; with none known there is no
    // total and no percentage, only the bytes.
    logic.ftp.FExpectedSize = -1;
    // OnWorkBegin(-1) with no known size clears the total, so the percentage stays empty and only
    // the byte count shows. The real download afterwards knows its size: "<a/>" is four bytes,
    // hence "4 b".
    logic.ftp.OnWorkBegin(-1);
    EXPECT_EQ(logic.display.barMax, 0);
    EXPECT_EQ(logic.display.max, "");
    logic.ftp.OnWork(5);
    EXPECT_EQ(logic.display.szazalek, "");
    EXPECT_EQ(logic.display.akt, "5 b");
    QDir::setCurrent(path("ki"));
    logic.single.FtpMuvelet("DOWNLOAD", {}, "a.xml", {}, false, "/pub/data/", {}, {});
    EXPECT_EQ(readBytes(path("a.xml")), "<a/>");
    EXPECT_EQ(logic.display.max, "4 b");
    EXPECT_EQ(logic.display.rows[1].text, "2. File letöltése (ez több percig is eltarthat) ... OK");
    EXPECT_EQ(waiter.waits.back(), 3000);
}

TEST_F(TransferRunner, AStalledTransferIsEndedByTheIdleCounter)
{
    put(ftp.path("pub/stall.bin"), QByteArray(400000, 's'));
    PumpingWaiter pump;
    setServices({&pump, &keys, &dialogs, &clock, &timers, &clipboard});
    qint64 seen = -1;
    // Every round of window messages without new bytes stands for a second of silence.
    pump.onEvents = [&] {
        if (timers.timers.empty())
            return;
        // A tick is given only when akt is empty or still equals the count seen in the last round.
        // seen is then set to the number in the first word of akt, for example 12345 from "12345
        // b".
        if (logic.display.akt.isEmpty() || logic.display.akt == QString::number(seen) + " b")
            timers.timers.front()->tick();
        seen = logic.display.akt.section(' ', 0, 0).toLongLong();
    };
    logic.ftpIdleMs = 60000; // the client's own limit is far away: the counter must act
    g_ftpserver = ftpServer();
    g_ftpuser = "user";
    g_ftppwd = "pass";
    // The whole run must end within 30 seconds of real time while the idle counter passes 20. At
    // the end the connection is closed, the partial file is removed and row 2 is marked NO.
    QElapsedTimer t;
    t.start();
    logic.single.FtpMuvelet("DOWNLOAD", {}, "stall.bin", {}, false, "/pub/", {}, {});
    EXPECT_LT(t.elapsed(), 30000);
    EXPECT_GT(logic.ftp.FIdleTime, 20);
    EXPECT_GE(view.closes, 1);
    EXPECT_FALSE(logic.ftp.IdftpGlobalFTP.connected());
    EXPECT_FALSE(QFileInfo::exists(path("stall.bin")));
    EXPECT_EQ(logic.display.rows[1].kind, "NO");
#ifdef _WIN32
    // The user's long time format, as Windows itself writes the same time (under Wine the
    // 12-hour "12:00:21 AM").
    SYSTEMTIME st{};
    st.wYear = 2000;
    st.wMonth = 1;
    st.wDay = 1;
    // FIdleTime is counted in seconds; for example, 21 gives hour 0, minute 0, second 21.
    st.wHour = WORD(logic.ftp.FIdleTime / 3600);
    st.wMinute = WORD(logic.ftp.FIdleTime / 60 % 60);
    st.wSecond = WORD(logic.ftp.FIdleTime % 60);
    wchar_t text[80];
    ASSERT_GT(GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &st, nullptr, text, 80), 0);
    EXPECT_EQ(logic.display.idleText, "TimeOut: " + QString::fromWCharArray(text));
#else
    // Elsewhere the text must show a time from 00:00:20 to 00:00:29.
    EXPECT_TRUE(logic.display.idleText.startsWith("TimeOut: 00:00:2"))
        << logic.display.idleText.toStdString();
#endif
    plugIn();
}

// The real transfer program, copied into the program folder, runs the handed-over list.
TEST_F(TransferRunner, TheTransferProgramRunsTheHandedOverList)
{
    // The built transfer program is copied into the program folder and runs a two-record list: an
    // upload, and a download into "le" with deletion on the server. Afterwards the list file is
    // gone, images/ok.jpg exists, and exactly one log file exists in txt.
    const QString program = ProgramDir + ListRunner::TransferProgramFile();
    ASSERT_TRUE(QFile::copy(QStringLiteral(MERKANT_GLOBALFTP_EXE), program));
    queue("UPLOAD", path("ki/1.xml"), "/be/");
    queue("DOWNLOAD", "a.xml", "/pub/data/", "user", "pass", false, true, path("le"));
    QDir().mkpath(path("le"));
    logic.runner.MuveletFuttat({}, true, false, false);
    EXPECT_EQ(readBytes(ftp.path("be/1.xml")), "1");
    EXPECT_EQ(readBytes(path("le/a.xml")), "<a/>");
    EXPECT_FALSE(QFileInfo::exists(ftp.path("pub/data/a.xml")));
    EXPECT_FALSE(QFileInfo::exists(ProgramDir + ListFileName));
    EXPECT_TRUE(QFileInfo::exists(ProgramDir + "images/ok.jpg"));
    // Its log names the run and never the password.
    const QStringList logs = QDir(ProgramDir + "txt").entryList({"GlobalFtpLog*.txt"});
    ASSERT_EQ(logs.size(), 1);
    const QByteArray log = readBytes(ProgramDir + "txt/" + logs.first());
    EXPECT_TRUE(log.contains("IdftpGlobalFTPConnected"));
    EXPECT_FALSE(log.contains("pass"));
}

TEST_F(TransferRunner, TheTransferProgramRefusesAMissingList)
{
    // Given a list path that does not exist, the program ends with exit code 2 and names the file
    // on its standard error.
    QProcess p;
    p.start(QStringLiteral(MERKANT_GLOBALFTP_EXE), {path("nincs/cdsGlobalFtp.cds")});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().contains("cdsGlobalFtp.cds"));
}

// A name from the server is a name, never a mask: a listing holding "*" or "*.zip" fails its
// record with the reason, fetches nothing and deletes no local file.
TEST_F(TransferRunner, ServerNamesWithWildcardsFailTheRecordAndDeleteNothing)
{
#ifdef _WIN32
    GTEST_SKIP() << "the test program itself writes the FTP peer's files named \"*\" and "
                    "\"*.zip\", which Windows file names do not allow";
#endif
    // The server folder holds files named literally "*" and "*.zip" next to x.zip. The three local
    // files must survive every pass.
    put(ftp.path("pub/w/*"), "star");
    put(ftp.path("pub/w/*.zip"), "star zip");
    put(ftp.path("pub/w/x.zip"), "x");
    put(path("le/a.txt"), "a");
    put(path("le/b.zip"), "b");
    put(path("le/x.zip"), "régi x");
    dialogs.defaultAnswer = 2;
    // For both masks the listing holds a wildcard name, so the record fails with the invalid-name
    // error. It fetches and deletes nothing, even with local deletion asked for, and x.zip stays
    // on the server.
    for (const char* mask : {"*", "*.zip"}) {
        SCOPED_TRACE(mask);
        MuveletTablaLetrehoz(logic.cdsGlobalFtp);
        queue("DOWNLOAD", mask, "/pub/w/", "user", "pass", true, false, path("le"));
        logic.runner.MuveletFuttat({}, false, false, false);
        EXPECT_EQ(sikeres(), QStringList({"NO"}));
        EXPECT_TRUE(logic.FErrors.contains("A szerver érvénytelen fájlnevet adott: \"*"))
            << logic.FErrors.toStdString();
        EXPECT_EQ(readBytes(path("le/a.txt")), "a");
        EXPECT_EQ(readBytes(path("le/b.zip")), "b");
        EXPECT_EQ(readBytes(path("le/x.zip")), "régi x"); // nothing fetched either
        EXPECT_EQ(QDir(path("le")).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }
    EXPECT_TRUE(QFileInfo::exists(ftp.path("pub/w/x.zip")));
}

// With local deletion asked for, the local copy goes only when the new file arrived whole: a
// fetch that breaks off leaves it, in the list runner and in the single download.
TEST_F(TransferRunner, ABrokenDownloadKeepsTheLocalCopy)
{
    // Each pass runs its own loopback server: one pass goes through the single download, the other
    // through a list record with local deletion. In both, the older copy stays and no second die*
    // file is left.
    for (const bool single : {false, true}) {
        SCOPED_TRACE(single ? "single download" : "list record");
        LoopbackServer peer{QStringLiteral(MERKANT_FTP_SERVER)};
        ASSERT_TRUE(peer.start());
        put(peer.path("pub/die.bin"), QByteArray(300000, 'd')); // the server ends mid-file
        put(path("die.bin"), "older copy");
        dialogs.defaultAnswer = 2;
        if (single) {
            g_ftpserver = QStringLiteral("127.0.0.1:%1").arg(peer.port());
            g_ftpuser = "user";
            g_ftppwd = "pass";
            QDir::setCurrent(path("ki")); // nothing of that name to move aside here
            logic.single.FtpMuvelet("DOWNLOAD", {}, "die.bin", {}, false, "/pub/", {}, {});
            EXPECT_EQ(logic.display.rows[1].kind, "NO");
        } else {
            QDir::setCurrent(tempDir.path()); // the record names the local file itself
            MuveletTablaLetrehoz(logic.cdsGlobalFtp);
            queue("DOWNLOAD", "die.bin", "/pub/", "user", "pass", true, false, {},
                  QStringLiteral("127.0.0.1:%1").arg(peer.port()));
            logic.runner.MuveletFuttat({}, false, false, false);
            EXPECT_EQ(sikeres(), QStringList({"NO"}));
        }
        EXPECT_EQ(readBytes(path("die.bin")), "older copy");
        EXPECT_EQ(QDir(tempDir.path()).entryList({"die*"}, QDir::Files), QStringList({"die.bin"}));
    }
}

// A connection that breaks during a transfer stops the idle counter and says so; the window the
// operator kept open for the errors stays open however long it waits.
TEST_F(TransferRunner, ALostConnectionStopsTheIdleCounter)
{
    LoopbackServer peer{QStringLiteral(MERKANT_FTP_SERVER)};
    ASSERT_TRUE(peer.start());
    put(peer.path("pub/die.bin"), QByteArray(300000, 'd'));
    queue("DOWNLOAD", "die.bin", "/pub/", "user", "pass", false, false, path("le"),
          QStringLiteral("127.0.0.1:%1").arg(peer.port()));
    QDir().mkpath(path("le"));
    // After the break, the runner's single idle timer is stopped, and both the idle text and the
    // last status row's HIBA say that the connection was lost. Thirty ticks afterwards close
    // nothing.
    dialogs.answers = {1}; // "Megtekinti a hibákat?": yes, the window stays
    logic.runner.MuveletFuttat({}, false, false, false);
    ASSERT_EQ(timers.timers.size(), 1u);
    EXPECT_FALSE(timers.timers.front()->isActive());
    EXPECT_EQ(logic.display.idleText, "Megszakadt a kapcsolat az FTP szerverrel!");
    EXPECT_TRUE(LogLines().filter("IdftpGlobalFTPDisconnected").size() >= 1);
    logic.cdsMuvelet.last();
    EXPECT_TRUE(logic.cdsMuvelet.fieldByName("HIBA").asString().contains(
        "Megszakadt a kapcsolat az FTP szerverrel!"));
    for (int second = 0; second < 30; ++second)
        timers.timers.front()->tick();
    EXPECT_EQ(view.closes, 0);
    EXPECT_EQ(logic.display.innerPage, 1);
}

// A list file that cannot be read as an operation list is reported; nothing runs and the
// operation table stays usable.
TEST_F(TransferRunner, AnUnreadableListFileRunsNothing)
{
    const QString file = path("lista/" + ListFileName);
    platform::MemTable foreign; // a table of another structure
    StatuszTablaLetrehoz(foreign);
    foreign.append();
    foreign.fieldByName("JEL").setValue(QStringLiteral("OK"));
    foreign.post();
    // Three contents are tried: text that is no table, an empty file, and a binary table of the
    // status structure. Each gives one load-error message. Both tables stay empty, the operation
    // table keeps its MUVELET field, and the second FormActivate returns true.
    const QByteArray contents[] = {"sérült lista", QByteArray(),
                                   foreign.saveToBytes(platform::MemTable::FileFormat::Binary)};
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.left(20).toStdString());
        put(file, content);
        dialogs.records.clear();
        GlobalFtpLogic other;
        other.view = &view;
        other.FormCreate(file);
        EXPECT_FALSE(other.FormActivate());
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().first().startsWith(
            "Hiba a(z) \"" + file + "\" műveleti lista betöltése során!\rEredeti hiba: "))
            << dialogs.messages().first().toStdString();
        EXPECT_EQ(other.cdsMuvelet.recordCount(), 0);
        EXPECT_EQ(other.cdsGlobalFtp.recordCount(), 0);
        EXPECT_NE(other.cdsGlobalFtp.findField("MUVELET"), nullptr);
        EXPECT_TRUE(other.FormActivate()); // the file is not read a second time
    }
}

// The list file carries passwords: it goes also when the operator abandons the wait for the
// transfer program.
TEST_F(TransferRunner, AnAbandonedHandOverRemovesTheListFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "the stand-in transfer program is a POSIX shell script, which Windows does not "
                    "start as a program; the real GlobalFtp.exe runs the handed-over list in "
                    "TheTransferProgramRunsTheHandedOverList";
#endif
    const QString program = ProgramDir + ListRunner::TransferProgramFile();
    // The script only sleeps for five seconds. Every message round notes whether the list file
    // exists and requests that the step be abandoned, so MuveletFuttat throws StepAbandoned during
    // the wait.
    put(program, "#!/bin/sh\nexec sleep 5\n");
    QFile::setPermissions(program,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    PumpingWaiter pump;
    setServices({&pump, &keys, &dialogs, &clock, &timers, &clipboard});
    bool sawList = false;
    pump.onEvents = [&] {
        sawList = sawList || QFileInfo::exists(ProgramDir + ListFileName);
        platform::RequestStepAbandon();
    };
    queue("UPLOAD", path("ki/1.xml"), "/be/", "user", "titkos jelszó");
    EXPECT_THROW(logic.runner.MuveletFuttat({}, true, false, false), platform::StepAbandoned);
    // The abandon request is cleared before the remaining checks. The list file must have existed
    // during the wait and be gone afterwards.
    platform::ClearStepAbandon();
    plugIn();
    EXPECT_TRUE(sawList);
    EXPECT_FALSE(QFileInfo::exists(ProgramDir + ListFileName));
}

// A mask sends ordinary files only: hidden ones and entries that are no plain file stay, also
// when the local copies are deleted after the upload, and the deletion takes exactly the file
// that was sent (a local name may hold "*" itself).
TEST_F(TransferRunner, MaskUploadsLeaveHiddenAndSystemFiles)
{
#ifdef _WIN32
    GTEST_SKIP() << "the case needs files named \"*\" and \"*.xml\" (and a symbolic link), "
                    "which Windows file names do not allow";
#endif
    // The local folder also gets a hidden .xml, a file named "*.xml" and a dangling link named
    // torott.xml. The mask sends 1.xml, 2.xml and "*.xml" only, deletes exactly those three, and
    // keeps the hidden file and the link.
    put(path("ki/.rejtett.xml"), "hidden");
    put(path("ki/*.xml"), "star");
    ASSERT_TRUE(QFile::link(path("ki/nincs-cel"), path("ki/torott.xml"))); // a dangling link
    queue("UPLOAD", path("ki/*.xml"), "/be/", "user", "pass", true);
    logic.runner.MuveletFuttat({}, false, false, false);
    EXPECT_EQ(sikeres(), QStringList({"OK"}));
    QStringList sent = QDir(ftp.path("be")).entryList(QDir::Files | QDir::Hidden | QDir::System);
    sent.sort();
    EXPECT_EQ(sent, QStringList({"*.xml", "1.xml", "2.xml"}));
    EXPECT_EQ(readBytes(path("ki/.rejtett.xml")), "hidden");
    EXPECT_TRUE(QFileInfo(path("ki/torott.xml")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path("ki/*.xml")));
    EXPECT_FALSE(QFileInfo::exists(path("ki/1.xml")));
    // Only hidden files matching: the record fails its check instead of sending nothing.
    MuveletTablaLetrehoz(logic.cdsGlobalFtp);
    dialogs.defaultAnswer = 2;
    queue("UPLOAD", path("ki/.rej*"), "/be/");
    logic.runner.MuveletFuttat({}, false, false, false);
    EXPECT_TRUE(statusRows().contains("NO|Ellenőrzés: " + path("ki/.rej*")));
}
