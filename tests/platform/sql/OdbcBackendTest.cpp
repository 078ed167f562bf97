/*
 * Checks the pieces OdbcBackend uses to reach a SQL Server without needing a live one: splitting a
 * server setting into host, instance and port, building ODBC connection strings per driver,
 * choosing a driver and wording the failure lead. It also checks SqlBrowser's parsing of answer
 * datagrams and its UDP lookup of a named instance's TCP port. The later tests run real lookups
 * and logins against loopback peers, FakeBrowser for one UDP request and LoopbackPeer for TCP
 * connections, each on its own thread because the calls block. Every failure must end within its
 * time-out, name the target and not show the password.
 */
#include "platform/sql/OdbcBackend.h"
#include "platform/sql/SqlBrowser.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;

// The cases show the rules: a backslash separates host and instance, a comma gives the port, a
// leading "tcp:" is dropped, and "." and "(local)" become localhost. Port 0 means none was given.
TEST(OdbcBackend, ServerSettingsSplitIntoHostInstanceAndPort)
{
    struct Case {
        const char* server;
        const char* host;
        const char* instance;
        quint16 port;
    } cases[] = {
        {"GEP01\\SQLEXPRESSKQ", "GEP01", "SQLEXPRESSKQ", 0},
        {"127.0.0.1,1", "127.0.0.1", "", 1},
        {"tcp:db.example,1500", "db.example", "", 1500},
        {".\\SQLEXPRESSKQ", "localhost", "SQLEXPRESSKQ", 0},
        {"(local)", "localhost", "", 0},
        {"GEP01", "GEP01", "", 0},
    };
    for (const auto& c : cases) {
        const auto t = OdbcBackend::parseServer(c.server);
        EXPECT_EQ(t.host, c.host) << c.server;
        EXPECT_EQ(t.instance, c.instance) << c.server;
        EXPECT_EQ(t.port, c.port) << c.server;
    }
}

TEST(OdbcBackend, ConnectionStringQuotesValuesWithBraces)
{
    ConnectionSettings s;
    s.database = "merkant";
    s.username = "sa";
    s.password = "a;b}c=d";
    // Each value sits in braces with any closing brace doubled, so a;b}c=d becomes {a;b}}c=d} and
    // its ';' and '=' do not end the key. FreeTDS gets the host in SERVER and the port as a
    // separate PORT key.
    const QString tds = OdbcBackend::connectionString("FreeTDS", "gep", 1433, s);
    // FreeTDS gets its protocol version fixed, so that it never falls back to TDS 5.0.
    EXPECT_EQ(tds, "DRIVER={FreeTDS};SERVER={gep};PORT=1433;TDS_Version=7.2;ClientCharset=UTF-8;"
                   "DATABASE={merkant};UID={sa};PWD={a;b}}c=d};");
    // Windows authentication replaces UID and PWD with Trusted_Connection=Yes. With a Microsoft
    // driver the port goes into SERVER after a comma instead of into a PORT key.
    s.authentication = Authentication::Windows;
    const QString ms =
        OdbcBackend::connectionString("ODBC Driver 17 for SQL Server", "gep", 50123, s);
    EXPECT_EQ(ms, "DRIVER={ODBC Driver 17 for SQL Server};SERVER={gep,50123};"
                  "DATABASE={merkant};Trusted_Connection=Yes;");
    EXPECT_FALSE(ms.contains("PWD"));
    EXPECT_FALSE(ms.contains("TDS_Version"));
}

// Each of Microsoft's drivers takes the same keys; those from version 18 on encrypt by default and
// check the certificate, which a fresh SQL Server Express signs itself.
TEST(OdbcBackend, ConnectionStringOfEachMicrosoftDriver)
{
    ConnectionSettings s;
    s.database = "merkant";
    s.username = "sa";
    s.password = "x";
    const char* const tail = "DATABASE={merkant};UID={sa};PWD={x};";
    const struct {
        const char* driver;
        const char* extra;
    } cases[] = {
        {"ODBC Driver 18 for SQL Server", "Encrypt=Yes;TrustServerCertificate=Yes;"},
        {"ODBC Driver 19 for SQL Server", "Encrypt=Yes;TrustServerCertificate=Yes;"},
        {"ODBC Driver 17 for SQL Server", ""},
        {"ODBC Driver 11 for SQL Server", ""},
        {"SQL Server Native Client 11.0", ""},
        {"SQL Server", ""},
    };
    // Only extra differs per driver, and it is empty for the drivers before version 18.
    for (const auto& c : cases)
        EXPECT_EQ(OdbcBackend::connectionString(c.driver, "gep", 1433, s),
                  QString("DRIVER={%1};SERVER={gep,1433};%2%3").arg(c.driver, c.extra, tail));
}

// Per these cases, the highest numbered ODBC Driver wins, with 13.1 ahead of 13, and Native Client
// ranks above plain "SQL Server". FreeTDS loses to "SQL Server" but is taken when it is the only
// one present. Names match without regard to case, yet the canonical spelling is returned, and
// with nothing usable installed the answer is "SQL Server".
TEST(OdbcBackend, PreferredDriverIsTheNewestInstalled)
{
    const struct {
        QStringList installed;
        const char* chosen;
    } cases[] = {
        {{"SQL Server", "ODBC Driver 17 for SQL Server", "ODBC Driver 18 for SQL Server"},
         "ODBC Driver 18 for SQL Server"},
        {{"SQL Server", "ODBC Driver 13 for SQL Server", "ODBC Driver 13.1 for SQL Server"},
         "ODBC Driver 13.1 for SQL Server"},
        {{"Microsoft Access Driver (*.mdb)", "SQL Server Native Client 11.0", "SQL Server"},
         "SQL Server Native Client 11.0"},
        {{"SQL Server", "FreeTDS"}, "SQL Server"},
        {{"sql server"}, "SQL Server"},
        {{"FreeTDS", "PostgreSQL Unicode"}, "FreeTDS"},
        {{"PostgreSQL Unicode"}, "SQL Server"},
        {{}, "SQL Server"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OdbcBackend::preferredDriver(c.installed), c.chosen)
            << c.installed.join(", ").toStdString();
}

// The lead names the host and the instance, or the default instance when none is given. It adds
// the port only when it is known, that is when it is not 0.
TEST(OdbcBackend, FailureSentenceNamesServerInstanceAndKnownPort)
{
    const struct {
        const char* server;
        quint16 port;
        const char* lead;
    } cases[] = {
        {"GEP01\\SQLEXPRESSKQ", 49712,
         "Nem sikerült kapcsolódni a(z) GEP01 kiszolgáló SQLEXPRESSKQ példányához (port: 49712)."},
        {"GEP01", 1433,
         "Nem sikerült kapcsolódni a(z) GEP01 kiszolgáló alapértelmezett példányához (port: "
         "1433)."},
        {"GEP01\\KQ", 0, "Nem sikerült kapcsolódni a(z) GEP01 kiszolgáló KQ példányához."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OdbcBackend::failureLead(OdbcBackend::parseServer(c.server), c.port), c.lead);
}

TEST(OdbcBackend, DriverNameIsASetting)
{
    // The variable takes precedence over the setting, so the expectations would not hold while it
    // is set.
    if (qEnvironmentVariableIsSet("MERKANT_ODBC_DRIVER"))
        GTEST_SKIP() << "MERKANT_ODBC_DRIVER overrides the setting";
    OdbcBackend::setDriverName("Mas Driver");
    EXPECT_EQ(OdbcBackend::driverName(), "Mas Driver");
    // An empty name clears the setting, which falls back to the preferred installed driver on
    // Windows and to FreeTDS elsewhere; it also leaves the process-wide setting cleared for later
    // tests.
    OdbcBackend::setDriverName({});
#ifdef Q_OS_WIN
    const QStringList installed = OdbcBackend::installedDrivers();
    EXPECT_EQ(OdbcBackend::driverName(), OdbcBackend::preferredDriver(installed))
        << installed.join(", ").toStdString();
#else
    EXPECT_EQ(OdbcBackend::driverName(), "FreeTDS");
#endif
}

TEST(SqlBrowser, ParsesTheTcpPortOfTheInstance)
{
    // The port is the value after "tcp" in the entry for the instance asked for.
    EXPECT_EQ(SqlBrowser::parseTcpPort("ServerName;GEP;InstanceName;SQLEXPRESSKQ;IsClustered;No;"
                                       "Version;15.0.2000.5;tcp;49712;;",
                                       "SQLEXPRESSKQ"),
              49712);
    // There are two instances in one answer; the instance name is matched without regard to case,
    // so sqlexpresskq gives 1600, not MAS's 1500.
    EXPECT_EQ(SqlBrowser::parseTcpPort("ServerName;GEP;InstanceName;MAS;IsClustered;No;Version;1;"
                                       "tcp;1500;;ServerName;GEP;InstanceName;SQLEXPRESSKQ;"
                                       "IsClustered;No;Version;1;tcp;1600;;",
                                       "sqlexpresskq"),
              1600);
    // An entry without a tcp value yields 0.
    EXPECT_EQ(SqlBrowser::parseTcpPort("ServerName;GEP;InstanceName;SQLEXPRESSKQ;IsClustered;No;"
                                       "Version;15.0;np;\\\\GEP\\pipe\\sql\\query;;",
                                       "SQLEXPRESSKQ"),
              0);
}

TEST(SqlBrowser, RefusesAPortThatIsNoTcpPort)
{
    // A port beyond 16 bits must not wrap around to one nobody announced (70000 - 65536 = 4464).
    const std::pair<const char*, quint16> cases[] = {
        {"70000", 0}, {"65536", 0}, {"4294967297", 0}, {"-1", 0},
        {"14x33", 0}, {"", 0},      {"65535", 65535},  {" 1433 ", 1433}};
    // Out-of-range, negative, non-numeric or empty values give 0. 65535 is the highest value
    // accepted, and spaces around the number are ignored.
    for (const auto& [port, expected] : cases) {
        SCOPED_TRACE(port);
        EXPECT_EQ(SqlBrowser::parseTcpPort(
                      QStringLiteral("ServerName;GEP;InstanceName;SQLEXPRESS;tcp;%1;;").arg(port),
                      "SQLEXPRESS"),
                  expected);
    }
}

TEST(SqlBrowser, TakesTheTextOfAnAnswerDatagramOnly)
{
    // An answer is a 0x05 byte and a two-byte length, low byte first, as FakeBrowser builds it.
    // The length 7 here cuts "tcp;1433;;tail" to "tcp;143".
    EXPECT_EQ(SqlBrowser::answerText(QByteArray("\x05\x07\x00tcp;1433;;tail", 14)), "tcp;143");
    // A length of 0xffff, beyond the data, takes whatever text is there.
    EXPECT_EQ(SqlBrowser::answerText(QByteArray("\x05\xff\xfftcp;1;;", 10)), "tcp;1;;");
    // A zero length gives an empty but non-null text, whereas a wrong first byte or a datagram
    // shorter than the three-byte header gives a null one, so callers can tell an empty answer
    // from no answer.
    EXPECT_TRUE(SqlBrowser::answerText(QByteArray("\x05\x00\x00", 3)).isEmpty());
    EXPECT_FALSE(SqlBrowser::answerText(QByteArray("\x05\x00\x00", 3)).isNull());
    EXPECT_TRUE(SqlBrowser::answerText(QByteArray("\x04\x03\x00"
                                                  "abc",
                                                  6))
                    .isNull());
    EXPECT_TRUE(SqlBrowser::answerText(QByteArray("\x05\x03", 2)).isNull());
}

namespace {

// A Browser on 127.0.0.1 that answers one request (or stays silent) in a thread of its own,
// since the lookup waits blocking.
class FakeBrowser {
public:
    // The constructor spins until the socket is bound, so port() is valid once it returns. The
    // worker waits up to 5 seconds for one request and stores it; unless silent, it replies with
    // the answer text behind the 0x05 byte and its length, low byte first.
    explicit FakeBrowser(QByteArray answerText, bool silent = false)
    {
        std::atomic<bool> bound{false};
        worker_ = std::thread([this, answerText, silent, &bound] {
            QUdpSocket socket;
            socket.bind(QHostAddress::LocalHost, 0);
            port_ = socket.localPort();
            bound = true;
            if (!socket.waitForReadyRead(5000))
                return;
            const QNetworkDatagram d = socket.receiveDatagram();
            request_ = d.data();
            if (silent)
                return;
            QByteArray reply(1, '\x05');
            reply += char(answerText.size() & 0xff);
            reply += char(answerText.size() >> 8);
            reply += answerText;
            socket.writeDatagram(reply, d.senderAddress(), d.senderPort());
            socket.waitForBytesWritten(1000);
        });
        while (!bound)
            std::this_thread::yield();
    }
    ~FakeBrowser() { join(); }
    void join()
    {
        if (worker_.joinable())
            worker_.join();
    }
    quint16 port() const { return port_; }
    QByteArray request() const { return request_; } // after join()

private:
    std::thread worker_;
    std::atomic<quint16> port_{0};
    QByteArray request_;
};

} // namespace

TEST(SqlBrowser, AsksTheBrowserForTheInstancePort)
{
    FakeBrowser browser("ServerName;GEP;InstanceName;SQLEXPRESSKQ;IsClustered;No;Version;"
                        "15.0.2000.5;tcp;1433;;");
    // The last argument points the lookup at the fake's port; 2000 is the time-out in
    // milliseconds.
    EXPECT_EQ(SqlBrowser::lookupTcpPort("127.0.0.1", "SQLEXPRESSKQ", 2000, browser.port()), 1433);
}

TEST(SqlBrowser, SendsTheUnicastInstanceRequest)
{
    FakeBrowser browser("ServerName;GEP;InstanceName;SQLEXPRESSKQ;tcp;1500;;");
    EXPECT_EQ(SqlBrowser::lookupTcpPort("localhost", "SQLEXPRESSKQ", 2000, browser.port()), 1500);
    browser.join();
    // The expected request is a 0x04 byte, the instance name and a closing zero byte, 14 bytes in
    // all.
    EXPECT_EQ(browser.request(), QByteArray("\x04SQLEXPRESSKQ", 13) + QByteArray(1, '\0'));
}

TEST(SqlBrowser, SilentBrowserFailsWithinTheTimeOutNamingInstanceAndBrowser)
{
    FakeBrowser browser({}, true);
    QElapsedTimer timer;
    timer.start();
    try {
        SqlBrowser::lookupTcpPort("127.0.0.1", "SQLEXPRESSKQ", 400, browser.port());
        FAIL() << "no error";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.message().contains("127.0.0.1\\SQLEXPRESSKQ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("SQL Server Browser")) << e.message().toStdString();
    }
    // With a 400 ms time-out the failure must come well under 3 seconds, although the fake itself
    // would wait 5.
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST(SqlBrowser, AnswerWithoutTcpIsAClearError)
{
    FakeBrowser browser("ServerName;GEP;InstanceName;SQLEXPRESSKQ;np;\\\\GEP\\pipe;;");
    try {
        SqlBrowser::lookupTcpPort("127.0.0.1", "SQLEXPRESSKQ", 2000, browser.port());
        FAIL() << "no error";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.message().contains("TCP/IP")) << e.message().toStdString();
    }
}

namespace {

// One SQL Server login attempt through the backend: the error's text ("" when it opened) and
// how long it took.
struct Attempt {
    QString message;
    qint64 ms = 0;
};
// Logs in as sa with the password titok so that callers can check the message never echoes the
// password. A failed open leaves its text in message; a successful one leaves message empty.
Attempt attemptLogin(OdbcBackend& backend, const QString& server, int timeoutSeconds)
{
    ConnectionSettings s;
    s.server = server;
    s.database = "master";
    s.username = "sa";
    s.password = "titok";
    s.connectTimeout = timeoutSeconds;
    QElapsedTimer timer;
    timer.start();
    Attempt a;
    try {
        backend.open(s);
    } catch (const SqlError& e) {
        a.message = e.message();
    }
    a.ms = timer.elapsed();
    return a;
}

} // namespace

TEST(OdbcBackend, ClosedPortFailsWithinTheLoginTimeOutWithTheDriversText)
{
    // A port that was just free on 127.0.0.1.
    quint16 closed;
    {
        // Listening on port 0 gets a free port; the probe closes at the end of the block, so
        // nothing listens there when the login runs.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closed = probe.serverPort();
    }
    OdbcBackend backend;
    const Attempt a = attemptLogin(backend, QString("127.0.0.1,%1").arg(closed), 3);
    EXPECT_FALSE(a.message.isEmpty());
    EXPECT_FALSE(a.message.contains("titok"));
    // This is the 3 second login time-out plus 2 seconds of slack.
    EXPECT_LT(a.ms, 3000 + 2000);
}

TEST(OdbcBackend, NamedInstanceWithoutBrowserFailsWithinTheTimeOut)
{
    FakeBrowser browser({}, true);
    OdbcBackend backend;
    // Points the backend's instance lookup at the silent fake.
    backend.setBrowserPort(browser.port());
    ConnectionSettings s;
    s.server = "127.0.0.1\\SQLEXPRESSKQ";
    s.connectTimeout = 1;
    QElapsedTimer timer;
    timer.start();
    try {
        backend.open(s);
        FAIL() << "no error";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.message().contains("SQLEXPRESSKQ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("SQL Server Browser")) << e.message().toStdString();
    }
    // The 1 second connect time-out must bound the Browser lookup as well.
    EXPECT_LT(timer.elapsed(), 3000);
}

namespace {

// A TCP peer on 127.0.0.1 that takes every connection and then either stays silent (holding
// it open, reading what comes) or closes it at once; in a thread of its own, since the driver
// waits blocking.
class LoopbackPeer {
public:
    enum class Mode { Silent, CloseAtOnce };
    // The worker polls for connections every 50 ms so that it notices stop_. In Silent mode it
    // keeps every accepted socket and drains what the driver sends; in CloseAtOnce mode it aborts
    // each connection at once. The constructor waits for the listening port before returning.
    explicit LoopbackPeer(Mode mode) : mode_(mode)
    {
        std::atomic<bool> ready{false};
        worker_ = std::thread([this, &ready] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            port_ = server.serverPort();
            ready = true;
            std::vector<QTcpSocket*> held;
            while (!stop_) {
                if (server.waitForNewConnection(50)) {
                    QTcpSocket* s = server.nextPendingConnection();
                    ++connections_;
                    if (mode_ == Mode::CloseAtOnce) {
                        s->abort();
                        delete s;
                    } else {
                        held.push_back(s);
                    }
                }
                for (QTcpSocket* s : held)
                    if (s->waitForReadyRead(0))
                        s->readAll();
            }
            for (QTcpSocket* s : held)
                delete s;
        });
        while (!ready)
            std::this_thread::yield();
    }
    ~LoopbackPeer()
    {
        // Setting stop_ ends the loop within one poll, after which the worker deletes the sockets
        // it held.
        stop_ = true;
        worker_.join();
    }
    quint16 port() const { return port_; }
    int connections() const { return connections_; }

private:
    Mode mode_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<quint16> port_{0};
    // Counts accepted connections so that tests can tell the driver reached the peer at all.
    std::atomic<int> connections_{0};
};

} // namespace

// Every attempt ends within its time-out with a message that names the target, whether the
// server's port stays silent after accepting or drops the connection at once.
TEST(OdbcBackend, SilentOrClosingServerFailsWithinTheTimeOut)
{
    for (const auto mode : {LoopbackPeer::Mode::Silent, LoopbackPeer::Mode::CloseAtOnce}) {
        SCOPED_TRACE(mode == LoopbackPeer::Mode::Silent ? "silent" : "closes at once");
        LoopbackPeer peer(mode);
        OdbcBackend backend;
        const Attempt a = attemptLogin(backend, QString("127.0.0.1,%1").arg(peer.port()), 2);
        const QString& message = a.message;
        // This is the 2 second time-out plus 1.5 seconds of slack.
        EXPECT_LT(a.ms, 2000 + 1500);
        EXPECT_GE(peer.connections(), 1);
        // The port is given after a comma, so the lead names the default instance and that port.
        EXPECT_TRUE(message.startsWith("Nem sikerült kapcsolódni a(z) 127.0.0.1 kiszolgáló "
                                       "alapértelmezett példányához (port: " +
                                       QString::number(peer.port()) + ")."))
            << message.toStdString();
        EXPECT_FALSE(message.contains("titok"));
    }
}

// A named instance: the Browser's answer leads to a port that stays silent; the lookup and the
// login share the one time-out, and the message names the port the Browser gave.
TEST(OdbcBackend, SilentInstancePortFoundThroughTheBrowserFailsWithinTheTimeOut)
{
    LoopbackPeer peer(LoopbackPeer::Mode::Silent);
    FakeBrowser browser("ServerName;GEP;InstanceName;SQLEXPRESSKQ;IsClustered;No;Version;"
                        "15.0.2000.5;tcp;" +
                        QByteArray::number(peer.port()) + ";;");
    OdbcBackend backend;
    backend.setBrowserPort(browser.port());
    // The port comes only from the Browser answer, so it shows up in the lead only if the lookup
    // finished before the login timed out.
    const Attempt a = attemptLogin(backend, "127.0.0.1\\SQLEXPRESSKQ", 2);
    EXPECT_TRUE(
        a.message.startsWith(QString("Nem sikerült kapcsolódni a(z) 127.0.0.1 kiszolgáló "
                                     "SQLEXPRESSKQ példányához (port: %1). A meghajtó üzenete: ")
                                 .arg(peer.port())))
        << a.message.toStdString();
    EXPECT_LT(a.ms, 2000 + 1500);
}
