#pragma once

// What the two readers of the XML data packet share: the whole-document reader
// (DataPacketXml.cpp) and the row scanner (DataPacketXmlScan.cpp).

#include "platform/memtable/Field.h"

#include <QByteArray>
#include <QDate>
#include <QVariant>
#include <pugixml.hpp>
#include <vector>

namespace platform::packet {

constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration;

// What the packet's header tells: the fields, the names the rows' attributes give them, and the
// ROWDATA element.
struct Header {
    std::vector<FieldDef> defs;
    std::vector<QByteArray> names;
    pugi::xml_node rowdata;
};

// Reads METADATA; raises an Error for a malformed header or an unknown field type.
Header readHeader(const pugi::xml_document& doc);

// The plain forms this program writes (an integer, a number with a decimal point, "yyyyMMdd"),
// read without building a text first; false sends the value to parseValue.
bool plainInt(const char* raw, const char* end, qint64* v);
bool plainFloat(const char* raw, const char* end, double* v);
bool plainDate(const char* raw, const char* end, QDate* d);
// A value of the field's type from its attribute text; raises an Error for a bad value.
QVariant parseValue(FieldType type, const char* raw);

} // namespace platform::packet
