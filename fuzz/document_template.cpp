// Document templates: any template text fills the template table (one row per non-blank line,
// only the module's own Error when refused), the table saves and reloads byte for byte, and the
// data sources and attribute texts of its rows parse back from their own re-written form.
#include "FuzzSupport.h"

#include "export/DocumentTemplate.h"
#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "platform/text/Cp1250.h"

using platform::Error;
using platform::MemTable;

namespace {

bool plainFieldName(const QString& name)
{
    return !name.contains(QLatin1String("DATA:")) && !name.contains(QLatin1String("GROUP:")) &&
           !name.contains(QLatin1String("#KQDS"));
}

void checkDataSpec(const QString& tip)
{
    const DataSpec spec = ParseDataSpec(tip);
    if (spec.source == TemplateSource::None || !plainFieldName(spec.fieldName))
        return;
    const DataSpec again =
        ParseDataSpec(QStringLiteral("DATA:") + SourceTag(spec.source) + spec.fieldName);
    FUZZ_CHECK(again.source == spec.source && again.fieldName == spec.fieldName);
}

void checkAttributes(const QString& atrib)
{
    const QList<AttributePair> pairs = ParseAttributePairs(atrib);
    QStringList written;
    for (const AttributePair& p : pairs) {
        // Only pairs that can be written back plainly: a value cut from a malformed quote
        // ('a=""x|' gives "x") may keep blanks at its edges, which a written value loses.
        if (p.name.isEmpty() || p.name.contains(u'"') || p.value.contains(u'"') ||
            p.value.trimmed() != p.value)
            return;
        written << p.name + QStringLiteral("=\"") + p.value + u'"';
    }
    const QList<AttributePair> again = ParseAttributePairs(written.join(u' '));
    FUZZ_CHECK(again.size() == pairs.size());
    for (int i = 0; i < pairs.size(); ++i)
        FUZZ_CHECK(again[i].name == pairs[i].name && again[i].value == pairs[i].value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = platform::fromCp1250(fuzz::bytes(data, size));
    const QStringList lines = text.split(u'\n');
    int nonBlank = 0;
    for (const QString& l : lines)
        nonBlank += l.trimmed().isEmpty() ? 0 : 1;

    MemTable table;
    ResetTemplateTable(table);
    try {
        AppendTemplateLines(table, lines);
    } catch (const Error&) {
        return 0; // refused with the module's own error
    }
    FUZZ_CHECK(table.recordCount() == nonBlank);

    int previous = -1;
    for (table.first(); !table.eof(); table.next()) {
        const int sorsz = static_cast<int>(table.fieldByName(QStringLiteral("SORSZ")).asInteger());
        FUZZ_CHECK(sorsz > previous && sorsz < lines.size());
        previous = sorsz;
        const QString line = lines[sorsz].trimmed();
        FUZZ_CHECK(!line.isEmpty());
        const int level = static_cast<int>(table.fieldByName(QStringLiteral("SZINT")).asInteger());
        const QString atrib = table.fieldByName(QStringLiteral("ATRIB")).asString();
        if (line.startsWith(u'-'))
            FUZZ_CHECK(level >= 1);
        else
            FUZZ_CHECK(level == 0 && atrib == line.left(250));
        checkDataSpec(table.fieldByName(QStringLiteral("TIP")).asString());
        checkAttributes(atrib);
        const QString closer = CutClosingMarker(atrib);
        FUZZ_CHECK(closer.size() == std::max<qsizetype>(0, atrib.size() - 3));
    }

    // The writer works on a copy made through the table's own file form.
    const QByteArray saved = table.saveToBytes();
    MemTable copy;
    copy.loadFromBytes(saved);
    FUZZ_CHECK(copy.recordCount() == table.recordCount());
    FUZZ_CHECK(copy.saveToBytes() == saved);
    return 0;
}
