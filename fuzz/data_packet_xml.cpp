// XML data packets: see TableRoundTrip.h for the invariants. Besides them, a packet whose rows
// the direct scanner takes must read the same through the document tree.
#include "TableRoundTrip.h"

#include "platform/memtable/BinaryTableFormat.h"
#include "platform/memtable/DataPacketXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using platform::BinaryTableFormat;
    using platform::DataPacketXml;
    const QByteArray file = fuzz::bytes(data, size);
    if (const std::optional<platform::TableData> direct = DataPacketXml::readDirectly(file)) {
        platform::TableData tree;
        try {
            tree = DataPacketXml::readTree(file);
        } catch (const platform::Error& e) {
            std::fprintf(stderr, "the tree refused: %s\n", e.message().toUtf8().constData());
            FUZZ_CHECK(!"the tree reads what the scanner read");
        }
        FUZZ_CHECK(BinaryTableFormat::write(*direct) == BinaryTableFormat::write(tree));
    }
    fuzz::checkTableFile(file);
    return 0;
}
