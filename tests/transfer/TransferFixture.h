/*
 * Gives each transfer test a runtime fixture with the program name merkant, a GlobalFtpLogic wired
 * to a RecordingView, and two loopback servers that tests start on demand. SetUp saves the working
 * directory, points the logic at the view and at ownCode, sets every FTP and web time limit to
 * 5000 ms and only then calls FormCreate. TearDown restores the directory before the base fixture
 * tears down. startHttp and startUpdateServer lay out server files and the settings or global FTP
 * values the logic reads, queue appends records to cdsGlobalFtp, and statusRows and sikeres read
 * cdsMuvelet and cdsGlobalFtp back.
 */
#pragma once

#include "platform/net/LoopbackServer.h"
#include "runtime/Globals.h"
#include "runtime/Log.h"
#include "runtime/RuntimeFixture.h"
#include "transfer/GlobalFtpLogic.h"
#include "transfer/HttpLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The window behind the logic, recording what it was asked to do.
class RecordingView : public TransferView {
public:
    // Counts each repaint, then calls onRefresh if one is set, so a test can sample the display at
    // every repaint, as the progress test does with the percentage text.
    void refresh() override
    {
        ++refreshes;
        if (onRefresh)
            onRefresh();
    }
    // Keeps the modal flag of each show request in order; an empty list means the window was never
    // shown.
    void showWindow(bool modal) override { shows.push_back(modal); }
    void closeWindow() override { ++closes; }
    void destroyWindow() override { ++destroys; }

    int refreshes = 0;
    std::vector<bool> shows;
    int closes = 0;
    int destroys = 0;
    std::function<void()> onRefresh; // the test looks at the display as it is painted
};

// A program named "merkant" of version 1.0.5.12 in a temporary program folder, the transfer
// window's logic, and (on demand) a loopback FTP and HTTP server.
class TransferFixture : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        ProgramName = QStringLiteral("merkant");
        // Saved so that TearDown can restore it, and a change of working directory made during one
        // test does not reach the next.
        savedCwd = QDir::currentPath();
        logic.view = &view;
        // The lambda captures this, so a test may change ownCode after SetUp and the logic sees
        // the new value on its next call.
        logic.ownVersionCode = [this] { return ownCode; };
        // Every limit is 5000 ms, so a stalled exchange ends well inside a test; a test that
        // measures waiting overrides the web values itself.
        logic.ftpTimeoutMs = 5000;
        logic.ftpIdleMs = 5000;
        logic.web.settings.connectMs = 5000;
        logic.web.settings.idleMs = 5000;
        logic.web.settings.runnerIdleMs = 5000;
        // Runs last, after the view, the version source and the limits are in place.
        logic.FormCreate({});
    }
    void TearDown() override
    {
        QDir::setCurrent(savedCwd);
        RuntimeFixture::TearDown();
    }

    // An ASSERT inside a void helper ends only the helper, not the calling test.
    void startFtp() { ASSERT_TRUE(ftp.start()); }
    void startHttp()
    {
        ASSERT_TRUE(http.start());
        // Points the web look-ups at this server through settings.ini under path(), with CRLF line
        // ends.
        writeBytes(path("settings.ini"),
                   QStringLiteral("[Transfer]\r\nWebServer=http://127.0.0.1:%1\r\n")
                       .arg(http.port())
                       .toLatin1());
    }
    // The FTP server with the maker's update folders and the FTP address values pointing at it.
    void startUpdateServer()
    {
        startFtp();
        // With all three globals set, the update uses them directly instead of looking up the
        // address file.
        g_ftpserver = ftpServer();
        g_ftpuser = QStringLiteral("user");
        g_ftppwd = QStringLiteral("pass");
        // The six-digit codes matter: 100512 equals ownCode, 100600 is the newer 200000-byte
        // package, and merkant_vandor carries a different product name.
        put(ftp.path("pub/update/merkant100512.zip"), "own version");
        put(ftp.path("pub/update/merkant100600.zip"), QByteArray(200000, 'n'));
        put(ftp.path("pub/update/merkant_vandor100900.zip"), "other product");
        put(ftp.path("pub/txt/updatetxt_merkant.ini"),
            "[100600]\r\nújdonság\r\n[100512]\r\nrégi\r\n");
    }
    QString ftpServer() const { return QStringLiteral("127.0.0.1:%1").arg(ftp.port()); }

    // Queues one operation record.
    void queue(const QString& op, const QString& file, const QString& serverFolder = {},
               const QString& user = QStringLiteral("user"),
               const QString& pwd = QStringLiteral("pass"), bool hdd = false, bool ftpDel = false,
               const QString& pcFolder = {}, const QString& server = {})
    {
        // Each call appends and posts one record; an empty server defaults to the loopback FTP
        // address, and AZONOSITO is always ADMIN.
        auto& t = logic.cdsGlobalFtp;
        t.append();
        t.fieldByName("MUVELET").setValue(op);
        t.fieldByName("MYFILE").setValue(file);
        t.fieldByName("PCUTVONAL").setValue(pcFolder);
        t.fieldByName("FTPUTVONAL").setValue(serverFolder);
        t.fieldByName("FTPSERVER").setValue(server.isEmpty() ? ftpServer() : server);
        t.fieldByName("FTPUSER").setValue(user);
        t.fieldByName("FTPPWD").setValue(pwd);
        t.fieldByName("AZONOSITO").setValue(QStringLiteral("ADMIN"));
        t.fieldByName("HDDTORLES").setValue(hdd);
        t.fieldByName("FTPTORLES").setValue(ftpDel);
        t.post();
    }

    // The status rows as "JEL|MUVMEGNEV".
    QStringList statusRows()
    {
        QStringList out;
        auto& t = logic.cdsMuvelet;
        for (t.first(); !t.eof(); t.next())
            out << t.fieldByName("JEL").asString() + '|' + t.fieldByName("MUVMEGNEV").asString();
        return out;
    }
    QStringList sikeres()
    {
        QStringList out;
        auto& t = logic.cdsGlobalFtp;
        for (t.first(); !t.eof(); t.next())
            out << t.fieldByName("SIKERES").asString();
        return out;
    }
    // Missing parent folders are made first; the file is closed when f leaves scope.
    static void put(const QString& file, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Matches merkant100512.zip on the update server, so that package counts as the program's own
    // version.
    QString ownCode = QStringLiteral("100512");
    QString savedCwd;
    RecordingView view;
    GlobalFtpLogic logic;
    LoopbackServer ftp{QStringLiteral(MERKANT_FTP_SERVER)};
    LoopbackServer http{QStringLiteral(MERKANT_HTTP_SERVER)};
};
