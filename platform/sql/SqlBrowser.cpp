/*
 * Finds the TCP port of a named SQL Server instance. The host is resolved to an address, one
 * request datagram goes to the Browser's UDP port, and datagrams are read until one parses as an
 * answer or the deadline passes. answerText strips the answer header and parseTcpPort picks the
 * port out of its records. Each failure is raised as SqlError naming the instance.
 */
#include "platform/sql/SqlBrowser.h"

#include "platform/sql/MsConnection.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QStringList>
#include <QUdpSocket>

namespace platform {

namespace {

// Empty, ".", "(local)" and "localhost" mean this machine, and a literal address is used as it is.
// Otherwise the first IPv4 address of the name wins, then the first address of any kind, and a
// null address when the name does not resolve.
QHostAddress resolve(const QString& host)
{
    const QString h = host.trimmed();
    if (h.isEmpty() || h == QLatin1String(".") ||
        h.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0 ||
        h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QHostAddress(QHostAddress::LocalHost);
    QHostAddress direct;
    if (direct.setAddress(h))
        return direct;
    const QHostInfo info = QHostInfo::fromName(h);
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a;
    return info.addresses().isEmpty() ? QHostAddress() : info.addresses().first();
}

QString instanceLabel(const QString& host, const QString& instance)
{
    return host + u'\\' + instance;
}

} // namespace

quint16 SqlBrowser::parseTcpPort(const QString& answer, const QString& instance)
{
    // Records are separated by ";;"; each is a list of key;value pairs.
    const QStringList records = answer.split(QLatin1String(";;"), Qt::SkipEmptyParts);
    quint16 firstPort = 0;
    for (const QString& record : records) {
        const QStringList t = record.split(u';');
        QString name;
        quint16 port = 0;
        for (int i = 0; i + 1 < t.size(); i += 2) {
            const QString key = t[i].trimmed();
            if (key.compare(QLatin1String("InstanceName"), Qt::CaseInsensitive) == 0)
                name = t[i + 1].trimmed();
            else if (key.compare(QLatin1String("tcp"), Qt::CaseInsensitive) == 0) {
                bool ok = false;
                const uint p = t[i + 1].trimmed().toUInt(&ok);
                port = ok && p <= 65535 ? static_cast<quint16>(p) : 0;
            }
        }
        // A record without a usable tcp entry is skipped, even when it names the instance.
        if (port == 0)
            continue;
        if (name.compare(instance, Qt::CaseInsensitive) == 0)
            return port;
        // A port from a non-matching record is a fallback only when it is the answer's sole
        // record. E.g. one record InstanceName;A;tcp;1500 asked for B gives 1500, while two such
        // records give 0.
        if (firstPort == 0 && records.size() == 1)
            firstPort = port;
    }
    return firstPort;
}

QString SqlBrowser::answerText(const QByteArray& datagram)
{
    if (datagram.size() < 3 || static_cast<unsigned char>(datagram[0]) != 0x05)
        return {};
    // The length is little endian: bytes 0x10 0x00 give 16. mid clips it to the bytes actually
    // present.
    const int length = static_cast<unsigned char>(datagram[1]) |
                       (static_cast<unsigned char>(datagram[2]) << 8);
    const QString text = QString::fromLocal8Bit(datagram.mid(3, length));
    // An empty text comes back as an empty but non-null string, so a caller can tell an empty
    // answer from a non-answer.
    return text.isNull() ? QStringLiteral("") : text;
}

quint16 SqlBrowser::lookupTcpPort(const QString& host, const QString& instance, int timeoutMs,
                                  quint16 browserPort)
{
    const QString label = instanceLabel(host, instance);
    const QHostAddress address = resolve(host);
    if (address.isNull())
        throw SqlError(QStringLiteral("A(z) %1 példány gépe (%2) nem található.").arg(label, host));

    QUdpSocket socket;
    // CLNT_UCAST_INST: 0x04 and the instance name, ended by a zero byte.
    QByteArray request(1, '\x04');
    request += instance.toLocal8Bit();
    request += '\0';
    // A timeout of zero or less falls back to 15 seconds. The deadline covers the whole wait for
    // answers, not each datagram.
    const QDeadlineTimer deadline(timeoutMs > 0 ? timeoutMs : 15000);
    if (socket.writeDatagram(request, address, browserPort) < 0)
        throw SqlError(QStringLiteral("A(z) %1 példány portja nem kérdezhető le: az SQL Server "
                                      "Browser (%2, UDP %3) nem érhető el (%4).")
                           .arg(label, address.toString(), QString::number(browserPort),
                                socket.errorString()));
    while (!deadline.hasExpired()) {
        // waitForReadyRead is given at least 1 ms; when it times out, the loop checks the deadline
        // again.
        if (!socket.hasPendingDatagrams() &&
            !socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))))
            continue;
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            const QString text = answerText(d.data());
            // Datagrams that are not answers are ignored and the wait goes on.
            if (text.isNull())
                continue;
            const quint16 port = parseTcpPort(text, instance);
            // The first answer decides: an answer with no TCP port is an error, not a reason to
            // wait for another datagram.
            if (port == 0)
                throw SqlError(QStringLiteral("A(z) %1 példány nem fogad TCP/IP kapcsolatot "
                                              "(az SQL Server Browser válasza: %2).")
                                   .arg(label, text));
            return port;
        }
    }
    throw SqlError(QStringLiteral("A(z) %1 példány nem érhető el: az SQL Server Browser (%2, UDP "
                                  "%3) nem válaszolt %4 másodpercen belül. Fut a példány és az "
                                  "SQL Server Browser szolgáltatás?")
                       .arg(label, address.toString(), QString::number(browserPort),
                            QString::number((timeoutMs > 0 ? timeoutMs : 15000) / 1000.0)));
}

} // namespace platform
