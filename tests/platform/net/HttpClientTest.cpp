/*
 * Tests HttpClient against a Python HTTP peer on the loopback, whose served folder holds
 * ver/merkant with a single line of text. The peer writes each request it receives to
 * requests.log, and requests() reads that log back. Results are checked through their ok, status,
 * body, error and tooLarge fields. Tests set the client's idleTimeoutMs, poll and maxBodyBytes
 * before a call.
 */
#include "platform/net/HttpClient.h"
#include "platform/net/LoopbackServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

using platform::HttpClient;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        QDir().mkpath(server.path("ver"));
        QFile f(server.path("ver/merkant"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("merkant010600.zip");
    }
    // Builds a URL on the peer's port. path must start with '/' and may carry a query.
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(path);
    }
    // One entry per request, with the method, target, protocol version, '-' or the content type,
    // and a final number.
    QStringList requests() const
    {
        QFile f(server.path("requests.log"));
        return f.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                   : QStringList();
    }

    LoopbackServer server{QStringLiteral(MERKANT_HTTP_SERVER)};
    HttpClient http;
};

TEST_F(HttpClientTest, GetAndPostReachTheServerAsAsked)
{
    const auto a = http.get(url("/ver.php?program=merkant"));
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "merkant010600.zip");
    // With the fourth argument true, the log shows the request as HTTP/1.0, while the GET above
    // goes as HTTP/1.1.
    const auto p = http.post(url("/ver.php?program=merkant"), "text/xml", QByteArray(), true);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.body, "merkant010600.zip");
    EXPECT_EQ(requests(), QStringList({"GET /ver.php?program=merkant HTTP/1.1 - 0",
                                       "POST /ver.php?program=merkant HTTP/1.0 text/xml 0"}));
}

TEST_F(HttpClientTest, ErrorStatusesAndDeadPeersFail)
{
    // 404 and 500 statuses and a path the peer lacks each give ok false and a non-empty error.
    for (const char* path : {"/status/404", "/status/500", "/nincs.kq"}) {
        SCOPED_TRACE(path);
        const auto a = http.get(url(QString::fromLatin1(path)));
        EXPECT_FALSE(a.ok);
        EXPECT_FALSE(a.error.isEmpty());
    }
    const auto unknown = http.get(QStringLiteral("http://nincs-ilyen-gep.invalid/x"));
    EXPECT_FALSE(unknown.ok);
    // An unresolvable host yields no status at all, 0.
    EXPECT_EQ(unknown.status, 0);
    const auto scheme = http.get(QStringLiteral("file:///etc/passwd"));
    EXPECT_FALSE(scheme.ok); // only web addresses are fetched
}

TEST_F(HttpClientTest, AStallEndsWithinTheIdleLimit)
{
    http.idleTimeoutMs = 1000;
    QElapsedTimer t;
    t.start();
    const auto a = http.get(url("/stall"));
    EXPECT_FALSE(a.ok);
    EXPECT_LT(t.elapsed(), 10000);
}

TEST_F(HttpClientTest, PollCancels)
{
    // poll returning false ends the request against a peer that never answers.
    http.poll = [] { return false; };
    const auto a = http.get(url("/stall"));
    EXPECT_FALSE(a.ok);
}

// An answer past the limit fails with its reason and leaves no body, whether the server
// announces its length or not; an answer of exactly the limit is taken.
TEST_F(HttpClientTest, AnswersPastTheLimitFail)
{
    QFile big(server.path("big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(5000, 'b'));
    big.close();
    QFile exact(server.path("exact.bin"));
    ASSERT_TRUE(exact.open(QIODevice::WriteOnly));
    exact.write(QByteArray(1000, 'e'));
    exact.close();
    // With a limit of 1000, the 5000-byte answer fails and the 1000-byte one passes. The
    // "/nolength" prefix covers the answer whose length is not announced.
    http.maxBodyBytes = 1000;
    for (const char* prefix : {"", "/nolength"}) {
        SCOPED_TRACE(prefix);
        const auto a = http.get(url(QString::fromLatin1(prefix) + "/big.bin"));
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.tooLarge);
        EXPECT_TRUE(a.body.isEmpty());
        EXPECT_EQ(a.error, "The answer is longer than 1000 bytes.");
        const auto e = http.get(url(QString::fromLatin1(prefix) + "/exact.bin"));
        EXPECT_TRUE(e.ok) << e.error.toStdString();
        EXPECT_EQ(e.body.size(), 1000);
    }
}
