// The update process (download and check), the change information download and the HTTP
// look-ups against loopback FTP and HTTP servers.
#include "transfer/TransferFixture.h"

#include "platform/os/Process.h"
#include "platform/text/Cp1250.h"
#include "runtime/Environment.h"
#include "transfer/TransferTables.h"

#include <QElapsedTimer>
#include <cmath>

namespace {

// Every request handed to the shell handler during a test lands here; SetUp clears it and installs
// recordShell, and TearDown removes the handler.
std::vector<ShellRequest> shellRequests;
bool recordShell(const ShellRequest& r)
{
    shellRequests.push_back(r);
    // Returning true reports the hand-over as done, although nothing is opened.
    return true;
}

} // namespace

class UpdateProcess : public TransferFixture {
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        shellRequests.clear();
        SetShellHandler(recordShell);
    }
    void TearDown() override
    {
        SetShellHandler(nullptr);
        TransferFixture::TearDown();
    }
    // Runs one FtpMuvelet pass with /pub/update as the package folder and /pub/txt as the change
    // information folder. In these tests UPDATE passes return false, and CHECKUPDATE returns
    // whether a newer version was found.
    bool update(const QString& mode = "UPDATE", const QString& updateMode = {})
    {
        return logic.single.FtpMuvelet(mode, {}, {}, updateMode, false, "/pub/update", {},
                                       "/pub/txt");
    }
    // Only visible rows are kept, in display order.
    QStringList rowTexts() const
    {
        QStringList out;
        for (const auto& r : logic.display.rows)
            if (r.visible)
                out << r.text;
        return out;
    }
    // One entry per request the loopback HTTP server wrote to requests.log, empty lines dropped.
    QStringList requests() const
    {
        return QString::fromUtf8(readBytes(http.path("requests.log")))
            .split('\n', Qt::SkipEmptyParts);
    }
};

TEST_F(UpdateProcess, DownloadFetchesTheHigherPackageAndTheChangeInformation)
{
    startUpdateServer();
    // A local copy of the own version does not stop the download, because 100600 on the server is
    // above ownCode 100512.
    put(path("merkant100512.zip"), "already here");
    EXPECT_FALSE(update()); // the entry gives a result for the check alone
    EXPECT_EQ(
        rowTexts(),
        QStringList({"1. Kapcsolódás az FTP szerverhez ... OK", "2. Új verzió keresése ... OK",
                     "3. Új verzió letöltése (ez több percig is eltarthat) ... OK",
                     "4. Változási információk letöltése ... OK",
                     "5. FTP kapcsolat bontása ... OK"}));
    // The whole 200000-byte package arrived.
    EXPECT_EQ(readBytes(path("merkant100600.zip")).size(), 200000);
    EXPECT_EQ(readBytes(path("updatetxt_merkant.ini")),
              "[100600]\r\nújdonság\r\n[100512]\r\nrégi\r\n");
    EXPECT_TRUE(dialogs.messages().isEmpty()); // no question, no summary
    EXPECT_EQ(logic.display.caption, "merkant frissítése");
    EXPECT_EQ(logic.display.szazalek, "100 %");
    // The size label ends on the last file fetched, the change information file.
    EXPECT_EQ(logic.display.max, MeretSzoveg(readBytes(path("updatetxt_merkant.ini")).size()));
    EXPECT_FALSE(logic.ftp.Bftp); // freed at the end
    EXPECT_EQ(waiter.waits.back(), 3000);
}

TEST_F(UpdateProcess, TheOwnVersionAsksAndThenFetchesWithoutTheSecondQuestion)
{
    startUpdateServer();
    // With 100600 gone, the highest package on the server is the own version 100512, so the logic
    // asks before fetching it.
    QFile::remove(ftp.path("pub/update/merkant100600.zip"));
    put(path("merkant100512.zip"), "already here");
    // Answer 1 accepts; only one message may appear, so no second question is asked, and the
    // server copy replaces the local one.
    dialogs.answers = {1};
    update();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().startsWith(
        "Ön ennek a programnak a legfrissebb verzióját használja!"));
    EXPECT_EQ(readBytes(path("merkant100512.zip")), "own version");
}

TEST_F(UpdateProcess, AnAlreadyFetchedPackageAsksBeforeFetchingAgain)
{
    startUpdateServer();
    put(path("merkant100600.zip"), "kept");
    // Answer 2 declines; the local copy stays, and row 3 is marked NO. The code 100600 appears in
    // the question as 1.0.06.00.
    dialogs.answers = {2};
    EXPECT_FALSE(update());
    ASSERT_GE(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first(),
              "Már letöltötte a(z) \"1.0.06.00.\" verziószámú frissítést!\n\rLetölti újra a "
              "frissítést?");
    EXPECT_EQ(readBytes(path("merkant100600.zip")), "kept");
    EXPECT_EQ(logic.display.rows[2].kind, "NO");
}

TEST_F(UpdateProcess, TextUpdateFetchesOnlyTheChangeInformation)
{
    startUpdateServer();
    // txtupdate leaves rows 2 and 3 without a result suffix and fetches only the change
    // information file.
    EXPECT_FALSE(update("UPDATE", "txtupdate"));
    EXPECT_EQ(logic.display.rows[1].text, "2. Új verzió keresése");
    EXPECT_EQ(logic.display.rows[2].text, "3. Új verzió letöltése (ez több percig is eltarthat)");
    EXPECT_EQ(logic.display.rows[3].text, "4. Változási információk letöltése ... OK");
    EXPECT_FALSE(QFileInfo::exists(path("merkant100600.zip")));
    EXPECT_TRUE(QFileInfo::exists(path("updatetxt_merkant.ini")));
}

TEST_F(UpdateProcess, MissingPackagesAndFoldersAreSummarised)
{
    startUpdateServer();
    // quantelo has no package in /pub/update, and /pub/nincs does not exist, so rows 2 and 4 fail
    // and one summary lists both reasons, each after a carriage return.
    EXPECT_FALSE(logic.single.FtpMuvelet("UPDATE", "quantelo", {}, {}, false, "/pub/update", {},
                                         "/pub/nincs"));
    EXPECT_EQ(logic.display.rows[1].kind, "NO");
    EXPECT_EQ(logic.display.rows[3].kind, "NO");
    ASSERT_EQ(dialogs.messages().size(), 1);
    const QString summary = dialogs.messages().first();
    EXPECT_TRUE(
        summary.startsWith("A \"quantelo\" frissítése nem fejeződött be teljesen, mivel: \n\r"));
    EXPECT_TRUE(summary.contains("\rennek a programnak nem érhetők el frissítései!"));
    EXPECT_TRUE(summary.contains("\rNem érhető el a(z) /pub/nincs mappa"));
}

TEST_F(UpdateProcess, AnUnreachableServerFailsRowOne)
{
    // A .invalid host never resolves, so row 1 fails and the later rows keep an empty kind.
    g_ftpserver = "nincs-ilyen-gep.invalid";
    g_ftpuser = "user";
    g_ftppwd = "pass";
    EXPECT_FALSE(update());
    EXPECT_EQ(logic.display.rows[0].text, "1. Kapcsolódás az FTP szerverhez ... HIBA");
    EXPECT_EQ(logic.display.rows[1].kind, "");
}

// A download that breaks off fails and leaves neither a partial file nor a damaged older copy.
TEST_F(UpdateProcess, ABrokenDownloadKeepsTheOlderCopy)
{
    startUpdateServer();
    // A missing server file fails with its full path in FErrors and leaves no local file.
    EXPECT_FALSE(logic.update.FtpFileLetoltes(g_ftpserver, "user", "pass", 0, "/pub/update",
                                              "nincs.zip", path("nincs.zip"), nullptr));
    EXPECT_EQ(logic.FErrors,
              "\rNem találtam meg a frissítési információjkat (/pub/update/nincs.zip)!");
    EXPECT_FALSE(QFileInfo::exists(path("nincs.zip")));

    // An unreachable host is reported in a box dialog naming the host.
    EXPECT_FALSE(logic.update.FtpFileLetoltes("nincs-ilyen-gep.invalid", "user", "pass", 0, "/",
                                              "a", path("a"), nullptr));
    EXPECT_EQ(dialogs.records.back().text, "Host \"nincs-ilyen-gep.invalid\" is not available");
    EXPECT_EQ(dialogs.records.back().kind, platform::FakeDialogs::Kind::Box);

    // The server goes away in the middle of the file.
    put(ftp.path("pub/update/die.zip"), QByteArray(300000, 'd'));
    put(path("die.zip"), "older copy");
    EXPECT_FALSE(logic.update.FtpFileLetoltes(ftpServer(), "user", "pass", 0, "/pub/update",
                                              "die.zip", path("die.zip"), nullptr));
    // The older copy is unchanged, and no partial or temporary die* file remains beside it.
    EXPECT_EQ(readBytes(path("die.zip")), "older copy");
    EXPECT_EQ(QDir(tempDir.path()).entryList({"die*"}, QDir::Files), QStringList({"die.zip"}));
}

TEST_F(UpdateProcess, CheckComparesTheWebServersVersion)
{
    startHttp();
    QDir().mkpath(http.path("ver"));
    struct Case {
        const char* answer; // empty: no answer file (the server says "HIBA!")
        bool newer;
    } cases[] = {{"merkant100600.zip", true},   {"merkant100512.zip", false},
                 {"merkant100400.zip0", false}, {"MERKANT100700.ZIP", true},
                 {"merkant0600.zip", true},     {"", false}};
    // Each case replaces the server's answer file ver/merkant and expects the table's verdict
    // against ownCode 100512. The equal code gives false, the upper-case name counts as newer, and
    // an empty answer means no file is there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        QFile::remove(http.path("ver/merkant"));
        if (*c.answer)
            put(http.path("ver/merkant"), c.answer);
        dialogs.records.clear();
        // Row 1 is OK exactly when the check returns true, and no case shows a message.
        EXPECT_EQ(update("CHECKUPDATE"), c.newer);
        EXPECT_EQ(logic.display.rows[0].kind, c.newer ? "OK" : "NO");
        EXPECT_TRUE(dialogs.messages().isEmpty());
    }
    EXPECT_TRUE(view.shows.empty()); // the check runs without showing the window
}

TEST_F(UpdateProcess, AFailedVersionQueryIsNoNewerVersion)
{
    startHttp();
    // The web address has no scheme and points at a path that answers with status 500; the failed
    // query counts as no newer version, and its error is shown once.
    put(path("settings.ini"), QStringLiteral("[Transfer]\r\nWebServer=127.0.0.1:%1/status/500?\r\n")
                                  .arg(http.port())
                                  .toLatin1());
    EXPECT_FALSE(update("CHECKUPDATE"));
    EXPECT_EQ(logic.display.rows[0].kind, "NO");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains("Cannot open URL"));
}

TEST_F(UpdateProcess, WithoutAWebServerTheUserIsToldOnce)
{
    EXPECT_FALSE(update("CHECKUPDATE")); // g_ftp values empty: the address file is looked for
    EXPECT_EQ(dialogs.messages(), QStringList({NoWebServerText}));
    EXPECT_EQ(logic.display.rows[0].kind, "NO");
    // The failed address look-up leaves the server value empty.
    EXPECT_TRUE(g_ftpserver.isEmpty());
    // The runner's HTTP mode says it once for the whole list, then asks about the errors.
    dialogs.records.clear();
    // Answer 2 is given to every later question, including the closing one about errors.
    dialogs.defaultAnswer = 2;
    queue("DOWNLOAD", "lista.xml");
    queue("DOWNLOAD", "masik.xml");
    // GET runs the list in HTTP mode; both records fail, but the notice appears once for the whole
    // list.
    logic.runner.MuveletFuttat("GET", false, false, false);
    EXPECT_EQ(dialogs.messages(), QStringList({NoWebServerText}));
    EXPECT_EQ(statusRows(), QStringList({"NO|Letöltés: lista.xml", "NO|Letöltés: masik.xml"}));
}

TEST_F(UpdateProcess, AddressFileGivesTheThreeValues)
{
    startHttp();
    struct Case {
        const char* content;
        const char* server;
        const char* user;
        const char* pwd;
    } cases[] = {{"ftp.ceg.hu#feltolto#jelszo#x", "ftp.ceg.hu", "feltolto", "jelszo"},
                 {"ftp.ceg.hu#feltolto#jelszo#", "ftp.ceg.hu", "feltolto", ""},
                 {" ftp.ceg.hu#feltolto#jelszo#x \r\n", "ftp.ceg.hu", "feltolto", "jelszo"},
                 {"", "", "", ""}};
    // The expected values are the table's. Surrounding spaces and line ends are trimmed, a text
    // ending in # after the third value gives an empty password, and empty content clears all
    // three values.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        put(http.path("sites/default/files/ftpcimletoltes.kq"), c.content);
        logic.web.LoadFtpAddress();
        EXPECT_EQ(g_ftpserver, c.server);
        EXPECT_EQ(g_ftpuser, c.user);
        EXPECT_EQ(g_ftppwd, c.pwd);
    }
    // The Ctrl diagnostics never show the password.
    keys.ctrlHeld = true;
    put(http.path("sites/default/files/ftpcimletoltes.kq"), "ftp.ceg.hu#feltolto#jelszo#x");
    logic.web.LoadFtpAddress();
    // With Ctrl held, two diagnostics show: the address text with the password masked, then the
    // password value masked.
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages().at(0), "s:ftp.ceg.hu#feltolto#******#x");
    EXPECT_EQ(dialogs.messages().at(1), "g_ftppwd: ******");
    // A missing file leaves empty values.
    keys.ctrlHeld = false;
    QFile::remove(http.path("sites/default/files/ftpcimletoltes.kq"));
    logic.web.LoadFtpAddress();
    EXPECT_TRUE(g_ftpserver.isEmpty());
}

// The diagnostic masks the value that is read as the password, also when the file holds more
// values than three (it used to mask the last one and show the password).
TEST(FtpAddressFile, TheShownTextMasksThePasswordThatIsRead)
{
    const struct {
        const char* text;
        const char* password;
        const char* shown;
    } cases[] = {{"ftp.ceg.hu#feltolto#jelszo#x", "jelszo", "ftp.ceg.hu#feltolto#******#x"},
                 {"a#b#titok#masik#x", "titok", "a#b#*****#masik#x"},
                 {"a#b#titok#masik#", "titok", "a#b#*****#masik#"},
                 {"  a#b#c#\r\n", "", "a#b#*#"},
                 {"a#b", "", "a#b"},
                 {"##", "", "##"}};
    // The shown text is trimmed of surrounding spaces and line ends. A masked value gets one
    // asterisk per character, six for jelszo and five for titok, and the values after it stay
    // readable.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseFtpAddress(QString::fromLatin1(c.text)).password, c.password);
        EXPECT_EQ(MaskedFtpAddress(QString::fromLatin1(c.text)), c.shown);
    }
}

TEST_F(UpdateProcess, HttpGetTextModesAndHandOvers)
{
    startHttp();
    QDir().mkpath(http.path("ver"));
    put(http.path("ver/merkant"), "merkant100600.zip \xc5\x91"); // "ő" in UTF-8
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(http.port());
    QString r;
    bool ok = false;
    // INDY mode is logged as a POST with HTTP/1.0 and text/xml, and its answer is decoded as UTF-8
    // into one character.
    logic.web.HttpGetText(base + "/ver.php?program=merkant", "INDY", r, true, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(r, "merkant100600.zip ő");
    // WININET mode is logged as a GET with HTTP/1.1, and its answer bytes are read as code page
    // 1250, so the two UTF-8 bytes become two characters.
    logic.web.HttpGetText(base + "/ver.php?program=merkant", "WININET", r, true, &ok);
    EXPECT_EQ(r, platform::fromCp1250("merkant100600.zip \xc5\x91")); // bytes as the code page
    EXPECT_EQ(requests().mid(0, 2),
              QStringList({"POST /ver.php?program=merkant HTTP/1.0 text/xml 0",
                           "GET /ver.php?program=merkant HTTP/1.1 - 0"}));

    // A failing status clears ok and gives "Cannot open URL". As the 500 case shows, passing false
    // as the fourth argument appends the address to that text.
    logic.web.HttpGetText(base + "/status/404", "WININET", r, true, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(r, "Cannot open URL");
    logic.web.HttpGetText(base + "/status/500", "WININET", r, false, &ok);
    EXPECT_EQ(r, "Cannot open URL " + base + "/status/500");
    // INDY mode also fails on 404, with some non-empty reason.
    logic.web.HttpGetText(base + "/status/404", "INDY", r, true, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(r.isEmpty());

    // This address is handed to the shell rather than fetched: the text is OK, and exactly one
    // shell request carries the address.
    logic.web.HttpGetText("http://ceg.hu/Kezikonyv.Url", "WININET", r, true, &ok);
    EXPECT_EQ(r, "OK");
    ASSERT_EQ(shellRequests.size(), 1u);
    EXPECT_EQ(shellRequests.back().target, "http://ceg.hu/Kezikonyv.Url");

    // Windows XP hands "HTTPS:" addresses to the browser: "OK", but no answer of the server.
    bool handedOver = false;
    logic.web.settings.os = OsVersionInfo{OsVersionInfo::Family::WinNT, 5, 1, 2600, {}};
    // The scheme matches regardless of case. The hand-over gives the text OK but leaves ok false,
    // so a caller can tell that no server answer was read.
    logic.web.HttpGetText("hTTps://127.0.0.1:1/x", "WININET", r, true, &ok, &handedOver);
    EXPECT_EQ(r, "OK");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(shellRequests.size(), 2u);
    keys.ctrlHeld = true; // Ctrl fetches it after all
    logic.web.HttpGetText("https://127.0.0.1:1/x", "WININET", r, true, &ok, &handedOver);
    EXPECT_EQ(r, "Cannot open URL");
    EXPECT_FALSE(handedOver);
    keys.ctrlHeld = false;
    // Windows 7, and any system that is no Windows whatever its release number, fetch it.
    for (const OsVersionInfo& os : {OsVersionInfo{OsVersionInfo::Family::WinNT, 6, 1, 7601, {}},
                                    OsVersionInfo{OsVersionInfo::Family::Other, 5, 15, 0, {}}}) {
        // The trace shows major*100+minor, 601 and 515 here.
        SCOPED_TRACE(os.major * 100 + os.minor);
        logic.web.settings.os = os;
        logic.web.HttpGetText("https://127.0.0.1:1/x", "WININET", r, true, &ok, &handedOver);
        EXPECT_EQ(r, "Cannot open URL");
        EXPECT_FALSE(handedOver);
    }
    // Still two: neither the Ctrl case nor these systems handed anything to the shell.
    EXPECT_EQ(shellRequests.size(), 2u);
}

// The check never takes a query the browser got for a version: on a Linux 5.x kernel it asks
// the server, on Windows XP it reports the query as failed.
TEST_F(UpdateProcess, CheckThroughHttpsNeverTurnsTheBrowserIntoAVersion)
{
    startHttp();
    // An https web address makes the version query use the secure scheme against the plain
    // loopback server.
    put(path("settings.ini"), QStringLiteral("[Transfer]\r\nWebServer=https://127.0.0.1:%1\r\n")
                                  .arg(http.port())
                                  .toLatin1());
    const struct {
        OsVersionInfo os;
        size_t browser; // addresses handed to the browser
    } cases[] = {{{OsVersionInfo::Family::Other, 5, 15, 0, {}}, 0},
                 {{OsVersionInfo::Family::WinNT, 5, 1, 2600, {}}, 1}};
    g_ftpserver = "ftp.ceg.hu"; // the address file is not looked for
    g_ftpuser = "u";
    g_ftppwd = "p";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.browser);
        shellRequests.clear();
        dialogs.records.clear();
        logic.web.settings.os = c.os;
        // The check never reads a version from this address. On the non-Windows system the query
        // fails with "Cannot open URL"; on XP it goes to the browser, and the check reports that
        // hand-over as the failure.
        EXPECT_FALSE(update("CHECKUPDATE"));
        EXPECT_EQ(logic.display.rows[0].kind, "NO");
        EXPECT_EQ(shellRequests.size(), c.browser);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().first().contains(c.browser ? "A címet a böngésző kapta meg"
                                                                  : "Cannot open URL"))
            << dialogs.messages().first().toStdString();
    }
}

// An answer longer than any version or address answer fails with its reason, with or without
// an announced length; the address values stay empty.
TEST_F(UpdateProcess, AnOversizedTextAnswerFails)
{
    startHttp();
    // One byte over HttpTextLimit. The address file is also over the limit, because its fourth
    // value is padded to the limit on top of the first three.
    put(http.path("big.txt"), QByteArray(HttpTextLimit + 1, 'x'));
    put(http.path("sites/default/files/ftpcimletoltes.kq"),
        "ftp.ceg.hu#feltolto#jelszo#" + QByteArray(HttpTextLimit, 'x'));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(http.port());
    // Each prefix is tried in both modes. Then the same prefix becomes the web server, so
    // LoadFtpAddress meets the oversized address file.
    for (const char* prefix : {"", "/nolength"}) {
        SCOPED_TRACE(prefix);
        for (const char* mode : {"WININET", "INDY"}) {
            SCOPED_TRACE(mode);
            QString r;
            bool ok = true;
            logic.web.HttpGetText(base + prefix + "/big.txt", mode, r, true, &ok);
            EXPECT_FALSE(ok);
            EXPECT_EQ(r, QStringLiteral("The answer is longer than %1 bytes.").arg(HttpTextLimit));
        }
        put(path("settings.ini"),
            QStringLiteral("[Transfer]\r\nWebServer=%1%2\r\n").arg(base, prefix).toLatin1());
        // A stale value that the failed address look-up must clear.
        g_ftpserver = "régi";
        logic.web.LoadFtpAddress();
        EXPECT_TRUE(g_ftpserver.isEmpty());
    }
}

// Progress shows a percentage only for a known size of the file being fetched: not before the
// answer's header, not for an answer without a length, never from an earlier file's size.
TEST_F(UpdateProcess, ProgressShowsNoPercentageForAnUnknownSize)
{
    startHttp();
    put(http.path("sites/default/files/download/lista.xml"), QByteArray(300000, 'l'));
    QStringList shown;
    // Collects the percentage text at every repaint.
    view.onRefresh = [&] { shown << logic.display.szazalek; };
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(http.port());
    const struct {
        const char* server;
        qint64 earlier; // FExpectedSize left from an earlier file
        const char* final;
    } cases[] = {{"/nolength", 3, ""}, {"/nolength", 0, ""}, {"", 0, "100 %"}, {"", 7, "100 %"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " " + std::to_string(c.earlier));
        put(path("settings.ini"),
            QStringLiteral("[Transfer]\r\nWebServer=%1%2\r\n").arg(base, c.server).toLatin1());
        QFile::remove(path("lista.xml"));
        // cdsGlobalFtp is prepared afresh before each case queues its single record.
        MuveletTablaLetrehoz(logic.cdsGlobalFtp);
        queue("DOWNLOAD", "lista.xml");
        logic.ftp.FExpectedSize = c.earlier;
        logic.display.szazalek.clear();
        shown.clear();
        logic.runner.MuveletFuttat("GET", false, false, false);
        ASSERT_EQ(readBytes(path("lista.xml")).size(), 300000);
        EXPECT_EQ(logic.display.szazalek, c.final);
        // The current size ends at the full 300000 bytes in every case.
        EXPECT_EQ(logic.display.akt, "300000 b");
        // No sampled text may read nan or inf, and the number before the first space must never
        // exceed 100.
        for (const QString& text : shown) {
            EXPECT_FALSE(text.contains("nan") || text.contains("inf")) << text.toStdString();
            if (!text.isEmpty()) {
                EXPECT_LE(text.section(' ', 0, 0).toDouble(), 100.0) << text.toStdString();
            }
        }
        EXPECT_TRUE(std::isfinite(logic.display.secondBarPercent));
    }
}

TEST_F(UpdateProcess, HttpModeOfTheRunnerFetchesPackagesIntoTheProgramFolder)
{
    startHttp();
    QDir().mkpath(http.path("ver"));
    put(http.path("ver/merkant"), "merkant100600.zip");
    // quantelo's answer is a relative path leading two folders up. The download is refused as an
    // invalid name, and nothing is written there.
    put(http.path("ver/quantelo"), "../../kiszokes.zip");
    put(http.path("sites/default/files/download/merkant100600.zip"), "package");
    put(http.path("sites/default/files/download/lista.xml"), "<lista/>");
    // The six ? are filled from the server's ver answer, so this record fetches merkant100600.zip.
    queue("DOWNLOAD", "merkant??????.zip");
    queue("DOWNLOAD", "lista.xml");
    queue("DOWNLOAD", "quantelo??????.zip");
    // No such file exists on the server.
    queue("DOWNLOAD", "nincs.ini");
    logic.runner.MuveletFuttat("GET", false, false, false);
    EXPECT_EQ(readBytes(path("merkant100600.zip")), "package");
    EXPECT_EQ(readBytes(path("lista.xml")), "<lista/>");
    EXPECT_EQ(statusRows(),
              QStringList({"OK|Letöltés: merkant100600.zip", "OK|Letöltés: lista.xml",
                           "NO|Letöltés: ../../kiszokes.zip", "NO|Letöltés: nincs.ini"}));
    EXPECT_FALSE(QFileInfo::exists(tempDir.path() + "/../../kiszokes.zip"));
    // One message per failed record, in list order.
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages().at(0), "Hiba a \"../../kiszokes.zip\" fájl letöltés során!\r"
                                        "Eredeti hiba: A szerver érvénytelen fájlnevet adott.");
    EXPECT_TRUE(dialogs.messages().at(1).startsWith(
        "Hiba a \"nincs.ini\" fájl letöltés során!\rEredeti hiba: "));
    EXPECT_EQ(sikeres(), QStringList({"", "", "", ""})); // this mode writes no outcome
}

// The look-ups and the runner's HTTP mode each wait for a silent server as long as the web
// settings give them: a server that stops answering ends the request after that request's own
// limit, however far away the other one is.
TEST_F(UpdateProcess, EachHttpRequestWaitsForASilentServerAsLongAsItsOwnSetting)
{
    startHttp();
    const QString stalling = QStringLiteral("127.0.0.1:%1/stall?").arg(http.port());
    put(path("settings.ini"), QStringLiteral("[Transfer]\r\nWebServer=%1\r\n").arg(stalling).toLatin1());
    // Each pass gives its own kind of request 300 ms and the other kind 60000 ms. Finishing under
    // 20000 ms shows the request ended on its own short limit, not on the other setting.
    const int shortMs = 300, longMs = 60000;
    for (const bool runner : {true, false}) {
        SCOPED_TRACE(runner ? "list runner, HTTP mode" : "look-up");
        logic.web.settings.idleMs = runner ? longMs : shortMs;
        logic.web.settings.runnerIdleMs = runner ? shortMs : longMs;
        QElapsedTimer t;
        t.start();
        if (runner) {
            MuveletTablaLetrehoz(logic.cdsGlobalFtp);
            queue("DOWNLOAD", "lista.xml");
            logic.runner.MuveletFuttat("GET", false, false, false);
            EXPECT_EQ(statusRows(), QStringList({"NO|Letöltés: lista.xml"}));
            EXPECT_FALSE(QFileInfo::exists(path("lista.xml")));
        } else {
            QString r;
            bool ok = true;
            logic.web.HttpGetText("http://" + stalling, "WININET", r, true, &ok);
            EXPECT_FALSE(ok);
        }
        EXPECT_LT(t.elapsed(), 20000);
    }
}

TEST_F(UpdateProcess, HttpModeSkipsAPackageThatIsNotNewer)
{
    startHttp();
    QDir().mkpath(http.path("ver"));
    // The server offers the own version 100512, so without Ctrl the record is skipped and writes
    // no status row.
    put(http.path("ver/merkant"), "merkant100512.zip");
    queue("DOWNLOAD", "merkant??????.zip");
    logic.runner.MuveletFuttat("GET", false, false, false);
    EXPECT_TRUE(statusRows().isEmpty());
    keys.ctrlHeld = true; // Ctrl forces the download
    // With Ctrl the download is tried and fails; the server holds no such package under download.
    logic.runner.MuveletFuttat("GET", false, false, false);
    EXPECT_EQ(statusRows(), QStringList({"NO|Letöltés: merkant100512.zip"}));
}

TEST_F(UpdateProcess, AFailedVersionQueryEndsTheHttpRun)
{
    startHttp();
    put(http.path("sites/default/files/download/lista.xml"), "<lista/>");
    put(path("settings.ini"), QStringLiteral("[Transfer]\r\nWebServer=127.0.0.1:%1/status/500?\r\n")
                                  .arg(http.port())
                                  .toLatin1());
    queue("DOWNLOAD", "lista.xml");         // no version query for a plain name
    queue("DOWNLOAD", "merkant??????.zip"); // its version query fails
    queue("DOWNLOAD", "lista.xml");         // never run
    dialogs.defaultAnswer = 2;
    logic.runner.MuveletFuttat("GET", false, false, false);
    // The run stops at the failed version query. Only that record is marked NO, the third stays
    // untouched, and the closing question about errors is asked.
    EXPECT_EQ(sikeres(), QStringList({"", "NO", ""}));
    EXPECT_EQ(statusRows().size(), 1);
    EXPECT_EQ(statusRows().first().left(3), "NO|"); // the last row carries the failure
    EXPECT_EQ(dialogs.messages().last(), "Megtekinti a hibákat?");
}

// The newest package of the update folder is a symbolic link on a server without the machine
// listing ("ls -l" lines): it is found under its own name and fetched through the link.
TEST_F(UpdateProcess, ANewestPackageThatIsALinkIsFetched)
{
#ifdef _WIN32
    GTEST_SKIP() << "QFile::link makes a Windows shortcut (a .lnk file) here, not the symbolic link "
                    "of the FTP peer's file system (the Linux host's) that the case lists and fetches";
#endif
    startUpdateServer();
    g_ftpuser = "unix";
    // A relative link named 100700 that points at the 100600 package. As the newest code it is
    // chosen and fetched through the link under its own name, 200000 bytes, while the 100600 file
    // itself is not fetched.
    ASSERT_TRUE(QFile::link("merkant100600.zip", ftp.path("pub/update/merkant100700.zip")));
    update();
    EXPECT_EQ(logic.update.chosen.name, "merkant100700.zip");
    EXPECT_EQ(readBytes(path("merkant100700.zip")).size(), 200000);
    EXPECT_FALSE(QFileInfo::exists(path("merkant100600.zip")));
    EXPECT_EQ(logic.display.rows[2].kind, "OK");
}

// Each look-up object keeps the settings it was given and its own notice: one window's system
// setting and its "told once" state never reach another's.
TEST_F(UpdateProcess, LookUpsKeepTheirOwnSettingsAndNotice)
{
    // Two separate look-ups, apart from the fixture's logic, each with its own system setting.
    HttpLookup xp, seven;
    xp.settings.os = OsVersionInfo{OsVersionInfo::Family::WinNT, 5, 1, 2600, {}};
    seven.settings.os = OsVersionInfo{OsVersionInfo::Family::WinNT, 6, 1, 7601, {}};
    QString r;
    bool ok = true, handedOver = false;
    xp.HttpGetText("https://127.0.0.1:1/x", "WININET", r, true, &ok, &handedOver);
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(r, "OK");
    seven.HttpGetText("https://127.0.0.1:1/x", "WININET", r, true, &ok, &handedOver);
    EXPECT_FALSE(handedOver);
    EXPECT_EQ(r, "Cannot open URL");
    // Only the XP object handed the address to the shell.
    EXPECT_EQ(shellRequests.size(), 1u);

    // The notice shows once per object until reset: two calls on xp and one on seven give two
    // messages, and after the reset xp shows it again.
    xp.TellNoWebServer();
    xp.TellNoWebServer();
    seven.TellNoWebServer();
    EXPECT_EQ(dialogs.messages(), QStringList({NoWebServerText, NoWebServerText}));
    xp.ResetNoWebServerNotice();
    xp.TellNoWebServer();
    EXPECT_EQ(dialogs.messages().size(), 3);
}
