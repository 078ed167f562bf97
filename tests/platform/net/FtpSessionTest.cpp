/*
 * Tests FtpSession and the two listing parsers against a Python FTP peer on the loopback, whose
 * served folder the tests fill and inspect directly through server.path(). For the fixture tests,
 * SetUp starts the peer, writes a small tree (two root files, two zips under pub/update,
 * pub/readme and an empty folder) and points the session's options at it. connect() has to come
 * before folder, listing and transfer calls. Downloads are compared byte for byte with pattern(),
 * and failures are checked as FtpError with its reply code and message, and by the absence of
 * partial local files. Some cases start a peer of their own to read its command log or to set
 * short time-outs.
 */
#include "platform/net/FtpSession.h"
#include "platform/net/LoopbackServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include <csignal>
#ifndef _WIN32
#include <sys/resource.h>
#endif

using platform::FtpError;
using platform::FtpSession;

namespace {

// Creates any missing parent folders first, so paths such as pub/update/x.zip can be written into
// a fresh served folder. An open failure fails the test through ASSERT_TRUE, but that only returns
// from this void helper.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives the marker "<missing>" instead of an empty array when the file cannot be opened, so an
// absent file never compares equal to an expected empty content.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Gives fixed, non-constant bytes for large transfers. For example, i = 300 gives 300*7 + 300/251
// = 2100 + 1 = 2101, and 2101 & 0xff = 53. The i/251 term adds one more at every 251st index, so
// the run is not simply the 256-periodic sequence of i*7.
QByteArray pattern(int size)
{
    QByteArray b(size, 0);
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return b;
}

} // namespace

// A listing names only plain entries of the folder: a server's line naming the folder, its
// parent, nothing or a path is left out (a path would make a download land elsewhere), and a
// negative size is unknown.
TEST(FtpListing, OnlyPlainEntriesWithRealSizes)
{
    // Of these eight lines only three survive. "..", ".", the empty name, "../../kint.txt" and
    // "al/mappa" are dropped. The negative size stays an entry with size -1, and the last folder
    // line is kept with isFolder set.
    const QByteArray mlsd = "type=file;size=10; jo.txt\r\n"
                            "type=file;size=5; ..\r\n"
                            "type=file;size=5; .\r\n"
                            "type=file;size=5; \r\n"
                            "type=file;size=5; ../../kint.txt\r\n"
                            "type=dir; al/mappa\r\n"
                            "type=file;size=-7; negativ.txt\r\n"
                            "type=dir;size=0; mappa\r\n";
    // true selects the machine (MLSD) format, and the empty mask keeps every accepted name. The
    // expected order is the order of the input lines.
    const QList<platform::FtpEntry> m = platform::parseFtpListing(mlsd, true, {});
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0].name, "jo.txt");
    EXPECT_EQ(m[0].size, 10);
    EXPECT_EQ(m[1].name, "negativ.txt");
    EXPECT_EQ(m[1].size, -1);
    EXPECT_EQ(m[2].name, "mappa");
    EXPECT_TRUE(m[2].isFolder);

    // In the "ls -l" form the blank inside "jo nev.txt" stays part of the name. The mask "*.txt"
    // admits all three lines, then the line with a path is dropped, which leaves two.
    const QByteArray unix = "-rw-r--r-- 1 u g 12 Jan 01 10:00 jo nev.txt\r\n"
                            "-rw-r--r-- 1 u g 12 Jan 01 10:00 ../kint.txt\r\n"
                            "-rw-r--r-- 1 u g -3 Jan 01 10:00 negativ.txt\r\n";
    const QList<platform::FtpEntry> u =
        platform::parseFtpListing(unix, false, QStringLiteral("*.txt"));
    ASSERT_EQ(u.size(), 2);
    EXPECT_EQ(u[0].name, "jo nev.txt");
    EXPECT_EQ(u[0].size, 12);
    EXPECT_EQ(u[1].name, "negativ.txt");
    EXPECT_EQ(u[1].size, -1);
}

// Lines of real servers' listings: "ls -l" as vsftpd, ProFTPD and pyftpdlib send it (links
// with their targets, devices, names with blanks and Hungarian letters, a missing group, ISO
// dates) and MLSD facts. A link is a file under its own name, of unknown size; devices, pipes
// and sockets are no entries.
TEST(FtpListing, LinesOfRealServers)
{
    // One listing line and what it must yield. machine picks MLSD parsing, and a null name means
    // the line must give no entry, in which case folder and size are not checked.
    struct Case {
        bool machine;
        const char* line;
        const char* name; // nullptr: no entry
        bool folder;
        qint64 size;
    };
    // A link is a file of size -1 under the name before " -> ", whatever its own byte count (17,
    // 6, 9). The double blank after the time keeps one leading blank in the expected name, so only
    // one separator is removed. A line without a group column, an ISO date and the "total" header
    // line are covered as well.
    const Case cases[] = {
        {false, "-rw-r--r--    1 1000     1000       200000 Dec 11 18:02 merkant100600.zip",
         "merkant100600.zip", false, 200000},
        {false,
         "lrwxrwxrwx    1 ftp      ftp            17 Dec 12 09:16 merkant100700.zip -> "
         "merkant100600.zip",
         "merkant100700.zip", false, -1},
        {false, "lrwxrwxrwx 1 ftp ftp 6 Dec 12 09:17 update -> ../upd", "update", false, -1},
        {false, "lrwxrwxrwx 1 u g 9 Dec 12 09:17 új csomag.zip -> a b.zip", "új csomag.zip", false,
         -1},
        {false, "-rw-r--r--   1 ftp ftp      1234 Jan 05  2024 árvíztűrő tükörfúrógép.zip",
         "árvíztűrő tükörfúrógép.zip", false, 1234},
        {false, "-rw-r--r-- 1 ftp ftp 5 Dec 12 09:15  két  szóköz .zip", " két  szóköz .zip", false,
         5},
        {false, "drwxr-xr-x    2 ftp      ftp          4096 Dec 12 09:15 install", "install", true,
         4096},
        {false, "-rw-r--r--    1 ftp        99 Dec 12 09:15 csoport nélkül.txt",
         "csoport nélkül.txt", false, 99},
        {false, "-rw-r--r-- 1 ftp ftp 42 2024-01-05 10:00 iso.txt", "iso.txt", false, 42},
        {false, "crw-rw-rw-    1 root     root       1,   3 Dec 12 09:00 null", nullptr, false, 0},
        {false, "brw-rw----    1 root     disk       8,   0 Dec 12 09:00 sda", nullptr, false, 0},
        {false, "prw-r--r--    1 ftp      ftp             0 Dec 12 09:00 cso", nullptr, false, 0},
        {false, "srwxrwxrwx    1 ftp      ftp             0 Dec 12 09:00 aljzat", nullptr, false,
         0},
        {false, "total 48", nullptr, false, 0},
        {false, "lrwxrwxrwx 1 ftp ftp 2 Dec 12 09:17 .. -> /", nullptr, false, 0},
        {true,
         "type=OS.unix=slink:/pub/update/merkant100600.zip;size=17;modify=20261212091600; "
         "merkant100700.zip",
         "merkant100700.zip", false, -1},
        {true, "type=OS.unix=chr-1/3;modify=20261212090000; null", nullptr, false, 0},
        {true, "type=file;size=1234;modify=20240105000000; árvíztűrő tükörfúrógép.zip",
         "árvíztűrő tükörfúrógép.zip", false, 1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each line gets its own "\r\n" ending, as it would arrive from a server.
        const QList<platform::FtpEntry> e =
            platform::parseFtpListing(QByteArray(c.line) + "\r\n", c.machine, {});
        if (!c.name) {
            // On failure the message shows the unexpected entry's name. value(0) gives a default
            // entry instead of reading past the end.
            EXPECT_TRUE(e.isEmpty()) << e.value(0).name.toStdString();
            continue;
        }
        // A wrong count stops the whole test here, before e[0] is read.
        ASSERT_EQ(e.size(), 1);
        EXPECT_EQ(e[0].name, QString::fromUtf8(c.name));
        EXPECT_EQ(e[0].isFolder, c.folder);
        EXPECT_EQ(e[0].size, c.size);
    }
}

// The plain name list follows the full listing's rule: no empty name, no folder or parent, no
// path; a server that puts the folder before each name gives the name.
TEST(FtpListing, NameListFollowsTheSameRule)
{
    // "..", ".", "sub/", "/" and "sub/.." are dropped, and "/pub/update/merkant100600.zip" is cut
    // to its last part. The empty mask and "*" give the same three names, and "*.zip" leaves out
    // update.txt.
    const QByteArray nlst = "update.txt\r\n..\r\n.\r\nsub/\r\n/\r\nsub/..\r\n"
                            "/pub/update/merkant100600.zip\r\nárvíztűrő.zip\r\n";
    EXPECT_EQ(platform::parseFtpNameList(nlst, {}),
              QStringList({"update.txt", "merkant100600.zip", "árvíztűrő.zip"}));
    EXPECT_EQ(platform::parseFtpNameList(nlst, QStringLiteral("*")),
              QStringList({"update.txt", "merkant100600.zip", "árvíztűrő.zip"}));
    EXPECT_EQ(platform::parseFtpNameList(nlst, QStringLiteral("*.zip")),
              QStringList({"merkant100600.zip", "árvíztűrő.zip"}));
}

// Each test gets a fresh peer, a fresh local temporary folder and a session that is configured but
// not connected. That lets a test still change options, such as passive, before calling connect().
class FtpSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the peer never reports its port, the test ends here, before any file is written.
        ASSERT_TRUE(server.start());
        writeFile(server.path("a.txt"), "alpha");
        writeFile(server.path("b.xml"), "<b/>");
        // 300000 patterned bytes make a truncated or shifted copy show up in the byte-for-byte
        // comparison.
        writeFile(server.path("pub/update/merkant010512.zip"), pattern(300000));
        writeFile(server.path("pub/update/merkant010600.zip"), "new");
        writeFile(server.path("pub/readme"), "r");
        QDir().mkpath(server.path("pub/empty"));
        session.options().host = QStringLiteral("127.0.0.1");
        session.options().port = server.port();
        session.options().user = QStringLiteral("user");
        session.options().password = QStringLiteral("pass");
        // Five-second limits bound every wait on the peer. ServerFaultsFailWithoutPartialFiles
        // lowers them case by case.
        session.options().connectTimeoutMs = 5000;
        session.options().idleTimeoutMs = 5000;
    }

    // A path in the local temporary folder. Downloads go there, and the folder is listed
    // afterwards to prove that no stray file is left.
    QString local(const QString& name) const { return localDir.path() + '/' + name; }
    // Another session with the same options, logged in as the user and in the folder.
    std::unique_ptr<FtpSession> loggedIn(const char* user, const QString& folder)
    {
        // Copies the fixture's options, so host, port and time-outs match, and changes only the
        // user. The tests that loop over "user" and "unix" use this helper to run the same checks
        // under both logins.
        auto s = std::make_unique<FtpSession>();
        s->options() = session.options();
        s->options().user = QString::fromLatin1(user);
        s->connect();
        s->cwd(folder);
        return s;
    }

    // The peer runs the script named by the MERKANT_FTP_SERVER macro.
    LoopbackServer server{QStringLiteral(MERKANT_FTP_SERVER)};
    QTemporaryDir localDir;
    FtpSession session;
};

TEST_F(FtpSessionTest, LogsInAndKeepsItsOwnFolder)
{
    session.connect();
    EXPECT_TRUE(session.connected());
    // A fresh login starts at the root.
    EXPECT_EQ(session.pwd(), "/");
    // Relative, parent and absolute changes each start from the current folder: /pub/update, then
    // /pub, then /.
    session.cwd(QStringLiteral("pub/update"));
    EXPECT_EQ(session.pwd(), "/pub/update");
    session.cwd(QStringLiteral(".."));
    EXPECT_EQ(session.pwd(), "/pub");
    session.cwd(QStringLiteral("/"));
    EXPECT_EQ(session.pwd(), "/");
    session.disconnect();
    EXPECT_FALSE(session.connected());
}

TEST_F(FtpSessionTest, RefusedFolderChangeCarriesTheRepliesAndKeepsTheFolder)
{
    session.connect();
    session.cwd(QStringLiteral("/pub"));
    // A refused change throws FtpError carrying the 550 code and the reply text. The session stays
    // in /pub rather than being reset.
    try {
        session.cwd(QStringLiteral("nincs"));
        FAIL() << "a missing folder was accepted";
    } catch (const FtpError& e) {
        EXPECT_EQ(e.replyCode(), 550);
        EXPECT_TRUE(e.message().contains(QStringLiteral("550"))) << e.message().toStdString();
    }
    EXPECT_EQ(session.pwd(), "/pub");
}

TEST_F(FtpSessionTest, ListingsTellFoldersFromFilesAndMasksMatch)
{
    session.connect();
    QStringList folders, files;
    // isFolder decides which list each name goes to. Sorting afterwards makes the check
    // independent of the order the server lists in.
    for (const auto& e : session.list())
        (e.isFolder ? folders : files) << e.name;
    folders.sort();
    files.sort();
    EXPECT_EQ(folders, QStringList({"pub"}));
    EXPECT_EQ(files, QStringList({"a.txt", "b.xml"}));

    session.cwd(QStringLiteral("pub/update"));
    // Each '?' matches exactly one character, so the six digits of both zip names match.
    QStringList zips = session.nlst(QStringLiteral("merkant??????.zip"));
    zips.sort();
    EXPECT_EQ(zips, QStringList({"merkant010512.zip", "merkant010600.zip"}));
    EXPECT_TRUE(session.nlst(QStringLiteral("*.xml")).isEmpty());
    EXPECT_EQ(session.nlst(QStringLiteral("merkant010600.zip")),
              QStringList({"merkant010600.zip"}));
    // An exact name that does not exist throws, while the non-matching mask above gives an empty
    // list.
    EXPECT_THROW(session.nlst(QStringLiteral("nincs.zip")), FtpError);
}

TEST_F(FtpSessionTest, SizeOfKnownAndUnknownFiles)
{
    session.connect();
    // An absolute path works from any current folder.
    EXPECT_EQ(session.size(QStringLiteral("/pub/update/merkant010512.zip")), 300000);
    EXPECT_EQ(session.size(QStringLiteral("nincs.bin")), -1);
    EXPECT_TRUE(session.connected()); // an unknown size does not end the session
    EXPECT_EQ(session.size(QStringLiteral("a.txt")), 5);
}

TEST_F(FtpSessionTest, StoreReplacesAndRetrieveRefusesToOverwrite)
{
    session.connect();
    writeFile(local("up.bin"), pattern(70000));
    // stor takes the local source first and the remote name second; retr takes them in the
    // opposite order.
    session.stor(local("up.bin"), QStringLiteral("/pub/up.bin"));
    EXPECT_EQ(readFile(server.path("pub/up.bin")), pattern(70000));
    writeFile(local("up.bin"), "short"); // a second store replaces, never appends
    session.stor(local("up.bin"), QStringLiteral("/pub/up.bin"));
    EXPECT_EQ(readFile(server.path("pub/up.bin")), "short");

    session.cwd(QStringLiteral("pub/update"));
    session.retr(QStringLiteral("merkant010512.zip"), local("m.zip"));
    EXPECT_EQ(readFile(local("m.zip")), pattern(300000));
    writeFile(local("old.zip"), "old");
    // Without the third argument, retr refuses an existing local target and leaves it as it was.
    // Passing true allows the replacement.
    EXPECT_THROW(session.retr(QStringLiteral("merkant010600.zip"), local("old.zip")), FtpError);
    EXPECT_EQ(readFile(local("old.zip")), "old");
    session.retr(QStringLiteral("merkant010600.zip"), local("old.zip"), true);
    EXPECT_EQ(readFile(local("old.zip")), "new");
}

// A fetched file takes the place of the local one whole: the folder then holds the new file
// alone, with the old one's rights; what is not a file is not replaced.
TEST_F(FtpSessionTest, AFetchedFileReplacesTheLocalOneAndLeavesNothingElse)
{
    session.connect();
    session.cwd(QStringLiteral("pub/update"));
    const struct {
        const char* what;
        bool folder; // the local name is a folder, not a file
    } cases[] = {{"a file", false}, {"a folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir into;
        const QString target = into.filePath(QStringLiteral("m.zip"));
        // A folder with something inside at the target name cannot be replaced. The plain file
        // gets owner-only rights so the test can check that they carry over.
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/inside")));
        } else {
            writeFile(target, "old");
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        // Records whether retr returned. Only the folder case is expected to throw.
        bool fetched = true;
        try {
            session.retr(QStringLiteral("merkant010512.zip"), target, true);
        } catch (const FtpError&) {
            fetched = false;
        }
        EXPECT_EQ(fetched, !c.folder);
        // Hidden entries are listed too, so a temporary file left beside the target would show up
        // in either case.
        EXPECT_EQ(
            QDir(into.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("m.zip")});
        if (c.folder) {
            EXPECT_TRUE(QFileInfo(target + QStringLiteral("/inside")).isDir());
        } else {
            EXPECT_EQ(readFile(target), pattern(300000));
#ifndef _WIN32
            const QFileDevice::Permissions rights = QFileInfo(target).permissions();
            EXPECT_TRUE(rights.testFlag(QFileDevice::WriteOwner));
            // The owner-only rights set before the fetch carry over to the new file, with no group
            // or other bit.
            EXPECT_FALSE(rights & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                   QFileDevice::ReadOther | QFileDevice::WriteOther));
#endif
        }
    }
}

TEST_F(FtpSessionTest, StoreIntoAMissingFolderFailsWithTheReply)
{
    session.connect();
    writeFile(local("x.xml"), "x");
    try {
        session.stor(local("x.xml"), QStringLiteral("/nincs/x.xml"));
        FAIL();
    } catch (const FtpError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("550"))) << e.message().toStdString();
    }
    // The refused store creates nothing on the server.
    EXPECT_FALSE(QFileInfo::exists(server.path("nincs/x.xml")));
}

TEST_F(FtpSessionTest, DeleteRemovesTheServerCopy)
{
    session.connect();
    session.cwd(QStringLiteral("pub"));
    session.dele(QStringLiteral("readme"));
    EXPECT_FALSE(QFileInfo::exists(server.path("pub/readme")));
    // Deleting the same name again throws, because the server no longer has it.
    EXPECT_THROW(session.dele(QStringLiteral("readme")), FtpError);
}

TEST_F(FtpSessionTest, NamesTravelAsValues)
{
    session.connect();
    writeFile(local("n.txt"), "n");
    // Blanks, '#', '%' and '?' reach the server as parts of the name.
    session.stor(local("n.txt"), QStringLiteral("a b#c%d.txt"));
    EXPECT_EQ(readFile(server.path("a b#c%d.txt")), "n");
    // A line break would start a second command: refused before anything is sent.
    EXPECT_THROW(session.dele(QStringLiteral("a.txt\r\nDELE b.xml")), FtpError);
    EXPECT_THROW(session.cwd(QStringLiteral("pub\nRMD pub")), FtpError);
    // b.xml still exists, so no part of the injected DELE reached the server.
    EXPECT_TRUE(QFileInfo::exists(server.path("b.xml")));
}

TEST_F(FtpSessionTest, ActiveModeTransfers)
{
    // With passive off, the peer opens each data connection back to the client, as in FTP active
    // mode.
    session.options().passive = false;
    session.connect();
    EXPECT_EQ(session.nlst(QStringLiteral("*.txt")), QStringList({"a.txt"}));
    session.retr(QStringLiteral("a.txt"), local("a.txt"));
    EXPECT_EQ(readFile(local("a.txt")), "alpha");
}

TEST_F(FtpSessionTest, ProgressReportsSizeBytesAndEnd)
{
    session.connect();
    // These start values are ones no callback would set, so an unchanged value shows which
    // callback never ran.
    qint64 announced = -2, last = -1;
    int ends = 0, polls = 0;
    // begin gets the file's size, and work gets the byte count so far, which must end at the full
    // 300000. end must run exactly once, and poll returns true throughout, so nothing is
    // cancelled.
    session.progress().begin = [&](qint64 s) { announced = s; };
    session.progress().work = [&](qint64 d) { last = d; };
    session.progress().end = [&] { ++ends; };
    session.progress().poll = [&] {
        ++polls;
        return true;
    };
    session.retr(QStringLiteral("/pub/update/merkant010512.zip"), local("p.zip"));
    EXPECT_EQ(announced, 300000);
    EXPECT_EQ(last, 300000);
    EXPECT_EQ(ends, 1);
    EXPECT_GT(polls, 0);
}

// A download right after the size query of the same file starts without asking the size again,
// and the size told is still what the arrived file is checked against.
TEST_F(FtpSessionTest, ASizeJustAskedIsNotAskedAgainAndStillChecksTheFile)
{
    // sizeCommands counts SIZE lines in the peer's command log over the whole exchange. A count of
    // 1 means retr reused the size just asked; 2 means it asked again for another file.
    const struct {
        const char* what;
        const char* sized; // the file whose size is asked just before
        const char* fetched;
        int sizeCommands; // SIZE commands the server saw for the whole exchange
        bool arrives;
    } cases[] = {
        {"the same file", "pub/update/merkant010512.zip", "pub/update/merkant010512.zip", 1, true},
        {"another file", "a.txt", "pub/update/merkant010512.zip", 2, true},
        {"a file that ends early", "short.bin", "short.bin", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir logDir;
        const QString log = logDir.filePath(QStringLiteral("commands.log"));
        LoopbackServer peer{QStringLiteral(MERKANT_FTP_SERVER)};
        // The log path goes through HostPath, like the folder path the peer is given, and is read
        // only after disconnect().
        peer.setExtraArguments({QStringLiteral("--command-log"), HostPath(log)});
        ASSERT_TRUE(peer.start());
        writeFile(peer.path(QStringLiteral("a.txt")), "alpha");
        writeFile(peer.path(QStringLiteral("pub/update/merkant010512.zip")), pattern(300000));
        writeFile(peer.path(QStringLiteral("short.bin")), pattern(200000));
        FtpSession s;
        s.options() = session.options();
        s.options().port = peer.port();
        s.connect();
        qint64 announced = -2;
        s.progress().begin = [&](qint64 bytes) { announced = bytes; };
        const QString target = local(QStringLiteral("fetched.bin"));
        // The size asked here is what the arrived file is measured against, so it must be positive
        // for the case to test anything.
        const qint64 expected = s.size(QString::fromLatin1(c.sized));
        EXPECT_GT(expected, 0);
        bool arrived = true;
        try {
            s.retr(QString::fromLatin1(c.fetched), target);
        } catch (const FtpError& e) {
            arrived = false;
            EXPECT_TRUE(e.message().contains(QStringLiteral("65536 of 200000 bytes")))
                << e.message().toStdString();
        }
        s.disconnect();
        EXPECT_EQ(arrived, c.arrives);
        if (c.arrives) {
            EXPECT_EQ(announced, 300000);
            EXPECT_EQ(QFileInfo(target).size(), 300000);
        }
        EXPECT_EQ(QFileInfo::exists(target), c.arrives);
        // The local folder holds exactly the target or nothing, so no temporary file from the
        // check remains.
        EXPECT_EQ(QDir(localDir.path()).entryList(QDir::Files).size(), c.arrives ? 1 : 0);
        QFile commands(log);
        ASSERT_TRUE(commands.open(QIODevice::ReadOnly));
        // Login commands are always logged before any SIZE, so a SIZE line is never the first
        // line. Counting with the leading newline therefore catches each one.
        EXPECT_EQ(commands.readAll().count("\nSIZE "), c.sizeCommands);
        // Removed so that the next case starts with no target in the shared local folder.
        QFile::remove(target);
    }
}

TEST_F(FtpSessionTest, CancelFromThePollLeavesNoFile)
{
    writeFile(server.path("stall.bin"), pattern(200000));
    session.connect();
    // cancel() is called from inside the work callback at the first report of data, so the
    // download stops partway.
    session.progress().work = [&](qint64 d) {
        if (d > 0)
            session.cancel();
    };
    EXPECT_THROW(session.retr(QStringLiteral("stall.bin"), local("s.bin")), FtpError);
    EXPECT_FALSE(QFileInfo::exists(local("s.bin")));
    // A cancel ends the connection, not only the transfer.
    EXPECT_FALSE(session.connected());
    EXPECT_TRUE(QDir(localDir.path()).entryList(QDir::Files).isEmpty());
}

// Faults of the server: each ends with an error, within its time-out, leaving no local file.
TEST_F(FtpSessionTest, ServerFaultsFailWithoutPartialFiles)
{
    struct Case {
        const char* file;
        int idleMs;
    };
    // The stall case gets a 1000 ms idle and connect limit so that its wait ends early. The other
    // case keeps five seconds.
    for (const Case c : {Case{"die.bin", 5000}, Case{"stall.bin", 1000}}) {
        SCOPED_TRACE(c.file);
        LoopbackServer peer{QStringLiteral(MERKANT_FTP_SERVER)};
        ASSERT_TRUE(peer.start());
        writeFile(peer.path(c.file), pattern(400000));
        FtpSession s;
        s.options() = session.options();
        s.options().port = peer.port();
        s.options().idleTimeoutMs = c.idleMs;
        s.options().connectTimeoutMs = c.idleMs;
        s.connect();
        QElapsedTimer t;
        t.start();
        EXPECT_THROW(s.retr(QString::fromLatin1(c.file), local(c.file)), FtpError);
        EXPECT_LT(t.elapsed(), 15000);
        EXPECT_FALSE(QFileInfo::exists(local(c.file)));
        EXPECT_TRUE(QDir(localDir.path()).entryList(QDir::Files).isEmpty());
        QElapsedTimer d;
        d.start();
        s.disconnect();
        // disconnect() after a failed transfer must also return within five seconds.
        EXPECT_LT(d.elapsed(), 5000);
    }
}

TEST_F(FtpSessionTest, LoginFaultsFail)
{
    struct Case {
        const char* host;
        const char* password;
        int port;
    };
    // Starts and drops a peer to obtain a port that nothing listens on. If that peer fails to
    // start, port 1 is used instead.
    const int closedPort = [] {
        LoopbackServer gone{QStringLiteral(MERKANT_FTP_SERVER)};
        return gone.start() ? gone.port() : 1; // the port is free again once it stopped
    }();
    // Six faults: a wrong password, an unresolvable name, a closed port, and host strings with
    // '/', with "#@", or empty. Each must throw within ten seconds and leave the session
    // unconnected.
    for (const Case c :
         {Case{"127.0.0.1", "wrong", server.port()}, Case{"nincs-ilyen-gep.invalid", "pass", 21},
          Case{"127.0.0.1", "pass", closedPort}, Case{"bad/host", "pass", 21},
          Case{"127.0.0.1#@example.com", "pass", 21}, Case{"", "pass", 21}}) {
        SCOPED_TRACE(c.host);
        FtpSession s;
        s.options() = session.options();
        s.options().host = QString::fromLatin1(c.host);
        s.options().password = QString::fromLatin1(c.password);
        s.options().port = c.port;
        QElapsedTimer t;
        t.start();
        EXPECT_THROW(s.connect(), FtpError);
        EXPECT_FALSE(s.connected());
        EXPECT_LT(t.elapsed(), 10000);
    }
}

TEST_F(FtpSessionTest, FullDiskLeavesNoPartialFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no per-process file size limit (RLIMIT_FSIZE) to make the "
                    "download fail as on a full disk";
#else
    session.connect();
    writeFile(local("keep.zip"), "older copy");
    // With SIGXFSZ ignored, going over the limit makes the write fail with an error instead of
    // ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit drops, to 100000 bytes, below the 300000 of the download, so the write
    // fails partway. The hard limit stays, which allows the old limit to be restored.
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    try {
        session.retr(QStringLiteral("/pub/update/merkant010512.zip"), local("keep.zip"), true);
    } catch (const FtpError&) {
        failed = true;
    }
    // Restored right after the call, so the checks and later tests run under the old limit.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(failed);
    // The failed replacement leaves the older copy intact and no other file beside it.
    EXPECT_EQ(readFile(local("keep.zip")), "older copy");
    EXPECT_EQ(QDir(localDir.path()).entryList(QDir::Files), QStringList({"keep.zip"}));
#endif
}

TEST_F(FtpSessionTest, OperationsNeedAConnection)
{
    EXPECT_THROW(session.cwd(QStringLiteral("pub")), FtpError);
    EXPECT_THROW(session.nlst(QStringLiteral("*")), FtpError);
    // Without a connection, cwd and nlst throw, but size gives -1 as it does for an unknown file.
    EXPECT_EQ(session.size(QStringLiteral("a.txt")), -1);
}

// A real server's folder with a symbolic link: with the machine listing (MLSD) and with the
// "ls -l" listing of a server without it, the link is a file under its own name, and fetching
// that name gives the linked file.
TEST_F(FtpSessionTest, SymbolicLinksAreFilesUnderTheirOwnNames)
{
#ifdef _WIN32
    GTEST_SKIP()
        << "QFile::link makes a Windows shortcut (a .lnk file) here, not the symbolic link "
           "of the FTP peer's file system (the Linux host's) that the case lists and fetches";
#endif
    // A relative link inside pub/update points at merkant010600.zip, so fetching merkant010700.zip
    // must give "new".
    ASSERT_TRUE(QFile::link(QStringLiteral("merkant010600.zip"),
                            server.path("pub/update/merkant010700.zip")));
    writeFile(server.path("pub/update/árvíztűrő tükörfúrógép.zip"), "hu");
    for (const char* user : {"user", "unix"}) {
        SCOPED_TRACE(user);
        const std::unique_ptr<FtpSession> own = loggedIn(user, QStringLiteral("/pub/update"));
        FtpSession& s = *own;
        QStringList files;
        for (const auto& e : s.list(QStringLiteral("*.zip"))) {
            EXPECT_FALSE(e.isFolder) << e.name.toStdString();
            files << e.name;
        }
        files.sort();
        EXPECT_EQ(files, QStringList({"merkant010512.zip", "merkant010600.zip", "merkant010700.zip",
                                      "árvíztűrő tükörfúrógép.zip"}));
        const QString target = local(QStringLiteral("%1.zip").arg(QString::fromLatin1(user)));
        s.retr(QStringLiteral("merkant010700.zip"), target);
        EXPECT_EQ(readFile(target), "new");
        // true is needed because the target already holds the previous download.
        s.retr(QStringLiteral("árvíztűrő tükörfúrógép.zip"), target, true);
        EXPECT_EQ(readFile(target), "hu");
    }
}

// A plain name the server does not know is an error whether the server refuses it (550) or, as
// vsftpd does, lists it as empty; a mask that matches nothing is an empty answer on both.
TEST_F(FtpSessionTest, AnUnknownPlainNameFailsAlsoWhereTheServerListsItAsEmpty)
{
    for (const char* user : {"user", "unix"}) {
        SCOPED_TRACE(user);
        const std::unique_ptr<FtpSession> own = loggedIn(user, QStringLiteral("/pub/update"));
        FtpSession& s = *own;
        EXPECT_THROW(s.nlst(QStringLiteral("nincs.zip")), FtpError);
        // A mask that matches nothing gives an empty list, not an error, under both logins.
        EXPECT_TRUE(s.nlst(QStringLiteral("*.xml")).isEmpty());
        EXPECT_EQ(s.nlst(QStringLiteral("merkant010600.zip")), QStringList({"merkant010600.zip"}));
        EXPECT_EQ(s.pwd(), "/pub/update"); // the session goes on after the failure
        EXPECT_EQ(s.nlst(QStringLiteral("merkant010512.zip")), QStringList({"merkant010512.zip"}));
    }
}
