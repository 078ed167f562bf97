// Windows-1250: every byte decodes and encodes back to itself; text that the code page holds
// survives the way back; every other character becomes one byte: its bare letter when it is a
// letter with diacritics whose base letter the page holds (Windows' best fit), else '?'.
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

    // Character by character: a byte of its own, the bare letter, or '?'.
    qsizetype j = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++j) {
        const QChar c = text[i];
        const char byte = encoded[j];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            FUZZ_CHECK(byte == '?');
            ++i;
            continue;
        }
        const QString one(c);
        const QString back = platform::fromCp1250(QByteArray(1, byte));
        if (platform::isCp1250Encodable(one)) {
            FUZZ_CHECK(back == one);
        } else if (byte != '?') {
            FUZZ_CHECK(c.isLetter() && c.decompositionTag() == QChar::Canonical);
            FUZZ_CHECK(back[0].isLetter());
            FUZZ_CHECK(one.normalized(QString::NormalizationForm_D).startsWith(back));
        }
    }
    FUZZ_CHECK(j == encoded.size());
    return 0;
}
