// Windows-1250: every byte decodes and encodes back to itself; text that the code page holds
// survives the way back; other characters become one '?' each.
#include "FuzzSupport.h"

#include "platform/text/Cp1250.h"

#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);

    const QString decoded = platform::fromCp1250(input);
    FUZZ_CHECK(decoded.size() == input.size());
    FUZZ_CHECK(platform::isCp1250Encodable(decoded));
    FUZZ_CHECK(platform::toCp1250(decoded) == input);

    // The same bytes read as UTF-16 text (lone surrogates included).
    const QString text(reinterpret_cast<const QChar*>(input.constData()), input.size() / 2);
    const QByteArray encoded = platform::toCp1250(text);
    FUZZ_CHECK(encoded.size() == text.toUcs4().size());
    if (platform::isCp1250Encodable(text))
        FUZZ_CHECK(platform::fromCp1250(encoded) == text);
    else
        FUZZ_CHECK(encoded.contains('?'));
    return 0;
}
