#include "platform/text/Cp1250.h"

#include "platform/Error.h"
#include "platform/os/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace platform {

namespace {

// Code points of the bytes 0x80 to 0xFF; bytes below 0x80 are ASCII.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 0x98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // 0xA0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // 0xA8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // 0xB8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // 0xC0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // 0xC8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // 0xD0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // 0xD8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // 0xE0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // 0xE8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // 0xF0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // 0xF8
};

constexpr char kReplacement = '?';

// The byte Windows writes for a character the page lacks: a letter with diacritics outside the
// page becomes its bare letter when the page has that ("õ" -> "o", "ñ" -> "n"); anything else
// becomes the replacement.
char bestFit(char16_t c, const std::array<unsigned char, 0x10000>& table)
{
    const QChar ch(c);
    if (!ch.isLetter() || ch.decompositionTag() != QChar::Canonical)
        return kReplacement;
    const QString base = QString(ch).normalized(QString::NormalizationForm_D);
    if (base.isEmpty() || !base[0].isLetter())
        return kReplacement;
    const unsigned char b = table[base[0].unicode()];
    return b ? static_cast<char>(b) : kReplacement;
}

// Byte of every BMP code point, 0 where the code page has none (NUL itself is handled apart).
struct EncodeTable {
    std::array<unsigned char, 0x10000> bytes{};
    EncodeTable()
    {
        for (int b = 1; b < 0x80; ++b)
            bytes[b] = static_cast<unsigned char>(b);
        for (int i = 0; i < 128; ++i)
            bytes[kHigh[i]] = static_cast<unsigned char>(0x80 + i);
    }
};

const EncodeTable& encodeTable()
{
    static const EncodeTable table;
    return table;
}

// The byte of every BMP code point with best fit resolved ('?' for a lone surrogate, as the
// encoder gives it).
const std::array<char, 0x10000>& resolvedTable()
{
    static const std::array<char, 0x10000> resolved = [] {
        const auto& table = encodeTable().bytes;
        std::array<char, 0x10000> r{};
        for (char32_t c = 1; c < 0x10000; ++c) {
            const unsigned char b = table[c];
            r[c] = b ? static_cast<char>(b) : bestFit(static_cast<char16_t>(c), table);
        }
        return r;
    }();
    return resolved;
}

} // namespace

char cp1250Byte(char16_t c)
{
    return resolvedTable()[c];
}

void appendCp1250(QByteArray& out, const QString& text)
{
    const auto& table = resolvedTable();
    const qsizetype n = text.size();
    const QChar* p = text.constData();
    const qsizetype start = out.size();
    out.resize(start + n);
    char* d = out.data() + start;
    qsizetype j = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && p[i + 1].isLowSurrogate()) {
            d[j++] = kReplacement; // one character outside the page, one replacement
            ++i;
        } else {
            d[j++] = table[c];
        }
    }
    out.resize(start + j);
}

QByteArray toCp1250(const QString& text)
{
    const auto& table = encodeTable().bytes;
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    const QChar* p = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c == 0) {
            out.append('\0');
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && p[i + 1].isLowSurrogate()) {
            out.append(kReplacement); // one character outside the page, one replacement
            ++i;
        } else {
            const unsigned char b = table[c];
            out.append(b ? static_cast<char>(b) : bestFit(c, table));
        }
    }
    return out;
}

QString fromCp1250(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = QChar(b < 0x80 ? char16_t(b) : kHigh[b - 0x80]);
    }
    return out;
}

bool isCp1250Encodable(const QString& text)
{
    const auto& table = encodeTable().bytes;
    for (const QChar c : text) {
        if (c.unicode() != 0 && table[c.unicode()] == 0)
            return false;
    }
    return true;
}

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("A fájl nem olvasható: %1").arg(path));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("A fájl nem olvasható: %1").arg(path));
    return bytes;
}

void writeWholeFile(const QString& path, const QByteArray& bytes, FileSync sync)
{
    const QString why = writeFileAtomically(
        path, [&](QIODevice& out) { return out.write(bytes) == bytes.size(); }, sync);
    if (!why.isEmpty())
        throw Error(QStringLiteral("A fájl nem írható: %1").arg(path));
}

QString readCp1250File(const QString& path)
{
    return fromCp1250(readWholeFile(path));
}

void writeCp1250File(const QString& path, const QString& text, FileSync sync)
{
    writeWholeFile(path, toCp1250(text), sync);
}

} // namespace platform
