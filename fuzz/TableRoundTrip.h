#pragma once

// The invariants of a memory table file, shared by the binary and the XML targets: a refused
// file leaves the table exactly as it was; an accepted one saves and reloads equal in both
// formats.
#include "FuzzSupport.h"

#include "platform/Error.h"
#include "platform/memtable/MemTable.h"

namespace fuzz {

inline void checkTableFile(const QByteArray& file)
{
    using platform::Error;
    using platform::FieldType;
    using platform::MemTable;
    using Format = MemTable::FileFormat;

    MemTable t;
    t.addFieldDef("NEV", FieldType::String, 20);
    t.addFieldDef("DB", FieldType::Integer);
    t.createDataSet();
    t.append();
    t.fieldByName("NEV").setValue(QStringLiteral("régi"));
    t.fieldByName("DB").setValue(7);
    t.post();
    const QByteArray before = t.saveToBytes(Format::Binary);
    try {
        t.loadFromBytes(file);
    } catch (const Error&) {
        FUZZ_CHECK(t.active() && t.recordCount() == 1);
        FUZZ_CHECK(t.saveToBytes(Format::Binary) == before);
        return;
    }

    const QByteArray binary = t.saveToBytes(Format::Binary);
    for (const Format format : {Format::Binary, Format::Xml}) {
        QByteArray saved;
        try {
            saved = t.saveToBytes(format);
        } catch (const Error&) {
            // Only the data packet may refuse what it cannot carry (names, texts).
            FUZZ_CHECK(format == Format::Xml);
            continue;
        }
        MemTable reloaded;
        try {
            reloaded.loadFromBytes(saved);
        } catch (const Error& e) {
            std::fprintf(stderr, "saved table refused on reload: %s\n",
                         e.message().toUtf8().constData());
            FUZZ_CHECK(!"a saved table reloads");
        }
        FUZZ_CHECK(reloaded.saveToBytes(format) == saved);
        FUZZ_CHECK(reloaded.saveToBytes(Format::Binary) == binary);
    }
}

} // namespace fuzz
