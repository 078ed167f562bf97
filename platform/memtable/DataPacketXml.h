#pragma once

#include "platform/memtable/TableData.h"

#include <QByteArray>
#include <optional>

namespace platform {

// The client-dataset XML data packet:
//   <DATAPACKET Version="2.0"><METADATA><FIELDS>
//     <FIELD attrname="NEV" fieldtype="string" WIDTH="50"/> ...
//   </FIELDS><PARAMS/></METADATA><ROWDATA><ROW NEV="..." .../></ROWDATA></DATAPACKET>
// Field types: string (WIDTH in characters), string.uni (WIDTH in bytes), bin.hex with SUBTYPE
// Text (memo) or Binary, i2, i4, i8, r8 (SUBTYPE Money for currency), boolean, date, time,
// dateTime, SQLdateTime. Values: numbers with a decimal point, TRUE/FALSE, dates "yyyyMMdd",
// times "hh:mm:sszzz", date-times "yyyyMMddThh:mm:sszzz", bytes in hexadecimal. A NULL value has
// no attribute. Written as UTF-8.
class DataPacketXml {
public:
    static QByteArray write(const TableData& data);
    // Whether the bytes look like an XML document.
    static bool recognizes(const QByteArray& bytes);
    // Raises an Error for a malformed packet, an unknown field type or a bad value.
    static TableData read(const QByteArray& bytes);
    // The two ways read() takes. readDirectly scans the rows without building a document tree
    // and writes their values straight into the columns; it takes the forms rows are usually
    // written in and gives nullopt for the rest, for faults included. readTree reads every packet
    // through the whole document tree and raises read()'s errors.
    static std::optional<TableData> readDirectly(const QByteArray& bytes);
    static TableData readTree(const QByteArray& bytes);
};

} // namespace platform
