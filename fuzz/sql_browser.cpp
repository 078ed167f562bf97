// SQL Server Browser answers: a port found is one the answer announces after "tcp".
// The first line of the input is the instance asked for, the rest the answer datagram.
#include "FuzzSupport.h"

#include "platform/sql/SqlBrowser.h"

#include <QStringList>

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
    if (port == 0)
        return 0;
    const QStringList t = answer.split(u';');
    bool announced = false;
    for (qsizetype i = 0; i + 1 < t.size() && !announced; ++i) {
        bool ok = false;
        announced = t[i].trimmed().compare(QLatin1String("tcp"), Qt::CaseInsensitive) == 0 &&
                    t[i + 1].trimmed().toUInt(&ok) == port && ok;
    }
    FUZZ_CHECK(announced);
    return 0;
}
