/*
 * Sends one HTTP GET or POST through a fresh libcurl handle per request and sorts the outcome into
 * an Answer. get and post both go through perform, which sets no-cache headers, http/https only,
 * up to five redirects, the connect and idle time-outs and the body size limit. A Callbacks value
 * on perform's stack links libcurl's two callbacks to the client: collect appends the received
 * bytes to the answer's body, and onXfer reports progress and asks poll whether to go on. The
 * handle and the header list are freed before the answer is returned.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>

namespace platform {

namespace {

// State that both libcurl callbacks reach through their user pointer, alive only for one perform
// call; last keeps progress from firing twice for the same byte count.
struct Callbacks {
    HttpClient* client;
    const std::function<bool()>* poll;
    const std::function<void(qint64, qint64)>* progress;
    QByteArray* body;
    qint64 limit;
    qint64 last = -1;
    bool tooLarge = false;
};

// Refuses a chunk that would push the body past limit: with limit 100, body 90 and a 20-byte
// chunk, 110 > 100, so nothing is appended and tooLarge is set.
size_t collect(char* data, size_t size, size_t n, void* target)
{
    auto* c = static_cast<Callbacks*>(target);
    if (c->body->size() + static_cast<qint64>(size * n) > c->limit) {
        c->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    c->body->append(data, static_cast<qsizetype>(size * n));
    return size * n;
}

// A total of 0 means libcurl does not know it yet and is passed on as -1; poll runs on every call,
// also when no byte moved.
int onXfer(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t)
{
    auto* c = static_cast<Callbacks*>(self);
    if (*c->progress && dlNow != c->last) {
        c->last = dlNow;
        (*c->progress)(dlNow, dlTotal > 0 ? dlTotal : -1);
    }
    if (*c->poll && !(*c->poll)())
        return 1;
    return 0;
}

} // namespace

HttpClient::Answer HttpClient::get(const QString& url)
{
    return perform(url, false, {}, {}, false);
}

HttpClient::Answer HttpClient::post(const QString& url, const QByteArray& contentType,
                                    const QByteArray& body, bool http10)
{
    return perform(url, true, contentType, body, http10);
}

HttpClient::Answer HttpClient::perform(const QString& url, bool isPost,
                                       const QByteArray& contentType, const QByteArray& body,
                                       bool http10)
{
    Answer a;
    // Global initialisation runs once, on the first request; if it failed, every later request
    // fails as well, without a retry.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    CURL* h = ready ? curl_easy_init() : nullptr;
    if (!h) {
        a.error = QStringLiteral("The HTTP library could not be initialised.");
        return a;
    }
    // Zero-filled so that errors[0] shows whether libcurl wrote a message.
    char errors[CURL_ERROR_SIZE] = {};
    Callbacks cb{this, &poll, &progress, &a.body, maxBodyBytes};
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    if (isPost)
        headers = curl_slist_append(headers, ("Content-Type: " + contentType).constData());
    const QByteArray u = url.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, u.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errors);
    // Keeps libcurl from using signals for its time-outs, which a program with several threads
    // needs.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The idle time-out rounded up to whole seconds, at least 1: 20000 ms gives 20 s, 1500 ms
    // gives 2 s, 0 gives 1 s; a rate under 1 byte/s for that long ends the request.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max(1, (idleTimeoutMs + 999) / 1000)));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &cb);
    // An announced size over the limit fails early with CURLE_FILESIZE_EXCEEDED; collect catches
    // bodies whose size is not announced.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBodyBytes));
    // Without this, libcurl would never call onXfer.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onXfer);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &cb);
    if (isPost) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
        // An explicit size sends the body whole, zero bytes included.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    if (http10)
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    a.status = static_cast<int>(status);
    // Checked first because collect's refusal also shows as a write error; the partial body is
    // dropped.
    if (cb.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        a.tooLarge = true;
        a.body.clear();
        a.error = QStringLiteral("The answer is longer than %1 bytes.").arg(maxBodyBytes);
    } else if (rc != CURLE_OK) {
        a.error = rc == CURLE_ABORTED_BY_CALLBACK
                      ? QStringLiteral("The request was cancelled.")
                      : QString::fromUtf8(errors[0] ? errors : curl_easy_strerror(rc));
    } else if (status >= 400) {
        a.error = QStringLiteral("HTTP error %1").arg(status);
    } else {
        a.ok = true;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(h);
    return a;
}

} // namespace platform
