#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform {

// A small HTTP client over libcurl: one request at a time, every request ending within its
// time-outs. Failures (no connection, an HTTP error status, a time-out) come back as an answer
// with ok false and an error text; nothing is raised.
class HttpClient {
public:
    struct Answer {
        bool ok = false;
        int status = 0;        // HTTP status, 0 when no answer came
        QByteArray body;       // the answer's body (also of an error status)
        QString error;         // why ok is false
        bool tooLarge = false; // the answer was longer than maxBodyBytes
    };

    int connectTimeoutMs = 10000;
    int idleTimeoutMs = 20000; // no byte for this long ends the request
    QByteArray agent = "Merkant";
    // The longest answer taken; a longer one fails (ok false, tooLarge set) and leaves no body.
    qint64 maxBodyBytes = qint64(256) * 1024 * 1024;
    // Called often during a request; returning false cancels it. The window repaints here.
    std::function<bool()> poll;
    // Bytes received so far and the announced total (-1 when unknown).
    std::function<void(qint64 done, qint64 total)> progress;

    // GET (HTTP/1.1), always from the server (no cache).
    Answer get(const QString& url);
    // POST of body with the content type, over HTTP/1.0 when asked.
    Answer post(const QString& url, const QByteArray& contentType, const QByteArray& body,
                bool http10);

private:
    Answer perform(const QString& url, bool isPost, const QByteArray& contentType,
                   const QByteArray& body, bool http10);
};

} // namespace platform
