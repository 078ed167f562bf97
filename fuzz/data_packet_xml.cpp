// XML data packets: see TableRoundTrip.h for the invariants.
#include "TableRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::checkTableFile(fuzz::bytes(data, size));
    return 0;
}
