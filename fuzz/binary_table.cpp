// The memory table's binary files: see TableRoundTrip.h for the invariants. The input is tried
// as it is and, so that the fuzzer gets past the checksum, with the checksum of its bytes added.
#include "TableRoundTrip.h"

#include "platform/memtable/BinaryTableFormat.h"

#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    fuzz::checkTableFile(input);
    QByteArray sealed = input;
    const quint64 sum = qToLittleEndian(
        platform::BinaryTableFormat::checksum(input.constData(), input.size()));
    sealed.append(reinterpret_cast<const char*>(&sum), sizeof sum);
    fuzz::checkTableFile(sealed);
    return 0;
}
