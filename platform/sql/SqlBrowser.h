#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// Asks the SQL Server Browser of a host for the TCP port of a named instance, with the SQL Server
// Resolution Protocol: one UDP datagram to the Browser's port, one answer awaited.
class SqlBrowser {
public:
    static constexpr quint16 kDefaultPort = 1434;

    // The instance's TCP port. Raises SqlError naming the instance and the Browser when no answer
    // arrives within timeoutMs, or when the answer offers no TCP port.
    static quint16 lookupTcpPort(const QString& host, const QString& instance, int timeoutMs,
                                 quint16 browserPort = kDefaultPort);

    // The "tcp" port of an answer's text ("ServerName;X;InstanceName;Y;...;tcp;1433;;"), for the
    // named instance when the answer lists several; 0 when there is none.
    // A port that is not a number from 1 to 65535 makes the record offer none.
    static quint16 parseTcpPort(const QString& answer, const QString& instance);

    // The text of an answer datagram (SVR_RESP: 0x05, the length in two bytes, little endian,
    // then the text); a null QString when the datagram is not an answer.
    static QString answerText(const QByteArray& datagram);
};

} // namespace platform
