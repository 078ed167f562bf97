#include "platform/os/FileVersion.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>

#include <string>
#include <vector>
#endif

namespace platform {

namespace {

// The marker that opens a version block, kept masked here so that a program reading versions
// does not carry a marker of its own. Must agree with platform/os/fileversion.cmake.
constexpr unsigned char kMaskedMarker[16] = {
    0x7F ^ 0x5A, 'M' ^ 0x5A, 'R' ^ 0x5A, 'K' ^ 0x5A,  'F' ^ 0x5A, 'I' ^ 0x5A,
    'L' ^ 0x5A,  'E' ^ 0x5A, 'V' ^ 0x5A, 'E' ^ 0x5A,  'R' ^ 0x5A, 'S' ^ 0x5A,
    'I' ^ 0x5A,  'O' ^ 0x5A, 'N' ^ 0x5A, 0x01 ^ 0x5A,
};
constexpr int kMarkerSize = 16;
constexpr int kBlockSize = kMarkerSize + 8 + 2;
constexpr quint16 kCheckXor = 0xA55A;

QByteArray marker()
{
    volatile unsigned char mask = 0x5A; // keeps the compiler from storing the plain marker
    QByteArray m(kMarkerSize, Qt::Uninitialized);
    for (int i = 0; i < kMarkerSize; ++i)
        m[i] = static_cast<char>(kMaskedMarker[i] ^ mask);
    return m;
}

quint16 checkValue(const FileVersion& v)
{
    return static_cast<quint16>(((v.major + v.minor + v.release + v.build) & 0xFFFF) ^ kCheckXor);
}

quint16 readLe16(const char* p)
{
    return static_cast<quint16>(static_cast<unsigned char>(p[0]) |
                                (static_cast<unsigned char>(p[1]) << 8));
}

void appendLe16(QByteArray& out, quint16 v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>(v >> 8));
}

// A version from the block at p (kBlockSize bytes), when its check value agrees.
[[maybe_unused]] std::optional<FileVersion> decodeBlock(const char* p)
{
    const char* q = p + kMarkerSize;
    FileVersion v{readLe16(q), readLe16(q + 2), readLe16(q + 4), readLe16(q + 6)};
    if (readLe16(q + 8) != checkValue(v))
        return std::nullopt;
    return v;
}

#ifndef Q_OS_WIN
std::optional<FileVersion> readEmbeddedBlock(const QString& path)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray mark = marker();
    constexpr qint64 kChunk = 1 << 20;
    QByteArray buffer;
    while (true) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty())
            return std::nullopt;
        buffer.append(chunk);
        for (qsizetype at = buffer.indexOf(mark); at >= 0; at = buffer.indexOf(mark, at + 1)) {
            if (at + kBlockSize > buffer.size())
                break; // completed by the next chunk
            if (auto v = decodeBlock(buffer.constData() + at))
                return v;
        }
        // Keep the tail that may hold the start of a block cut by the chunk border.
        buffer = buffer.right(kBlockSize - 1);
    }
}
#endif

#ifdef Q_OS_WIN
std::optional<FileVersion> readVersionResource(const QString& path)
{
    const std::wstring wpath = path.toStdWString();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(wpath.c_str(), &handle);
    if (size == 0)
        return std::nullopt;
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(wpath.c_str(), 0, size, data.data()))
        return std::nullopt;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT len = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &len) || !info ||
        len < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    return FileVersion{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                       HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS)};
}
#endif

} // namespace

QByteArray fileVersionBlock(const FileVersion& version)
{
    QByteArray out = marker();
    appendLe16(out, version.major);
    appendLe16(out, version.minor);
    appendLe16(out, version.release);
    appendLe16(out, version.build);
    appendLe16(out, checkValue(version));
    return out;
}

std::optional<FileVersion> readFileVersion(const QString& path)
{
#ifdef Q_OS_WIN
    return readVersionResource(path);
#else
    return readEmbeddedBlock(path);
#endif
}

} // namespace platform
