#pragma once

// Shared pieces of the fuzz targets: an invariant check that stops the run with a report, and
// conversions of the fuzzer's bytes.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken invariant is a finding: report it and abort, so libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                                         \
    do {                                                                                         \
        if (!(cond)) {                                                                           \
            std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #cond, __FILE__, __LINE__);   \
            std::abort();                                                                        \
        }                                                                                        \
    } while (0)

namespace fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A small number taken from the input, for choices that must not depend on its parser.
inline quint32 mix(const QByteArray& b)
{
    quint32 h = 2166136261u;
    for (char c : b)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

} // namespace fuzz
