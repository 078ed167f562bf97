#pragma once

#include "platform/memtable/TableData.h"

#include <QByteArray>

namespace platform {

// The memory table's own file format, column by column, little-endian:
//   magic "MKMEMTB\x1A", u32 version (1), u32 field count,
//   per field: u32 name length, UTF-8 name, u8 type code, i32 size, u8 required,
//   u64 row count,
//   per column: one NULL flag byte per row, then the values: i64 (integers, booleans, dates and
//   times as in TableData), f64 (Float, Currency), or for texts and bytes a u32 length per row
//   (UTF-16 units or bytes) followed by all the data,
//   u64 checksum of everything before it.
class BinaryTableFormat {
public:
    static QByteArray write(const TableData& data);
    // Whether the bytes begin with the format's magic.
    static bool recognizes(const QByteArray& bytes);
    // Raises an Error for a damaged, truncated or foreign file.
    static TableData read(const QByteArray& bytes);
    // The checksum that ends a file, over the bytes before it (for tools that build files).
    static quint64 checksum(const char* p, qsizetype n);
};

} // namespace platform
