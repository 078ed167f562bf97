// SQL Server Browser answers: the port found is a real port the answer announces in decimal.
// The first line of the input is the instance asked for, the rest the answer datagram.
#include "FuzzSupport.h"

#include "platform/sql/SqlBrowser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const qsizetype nl = input.indexOf('\n');
    const QString instance = QString::fromLatin1(nl < 0 ? QByteArray() : input.left(nl));
    const QByteArray datagram = nl < 0 ? input : input.mid(nl + 1);

    const QString answer = platform::SqlBrowser::answerText(datagram);
    if (answer.isNull())
        return 0;
    const quint16 port = platform::SqlBrowser::parseTcpPort(answer, instance);
    if (port != 0)
        FUZZ_CHECK(answer.contains(u';' + QString::number(port)));
    return 0;
}
