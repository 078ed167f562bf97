// Profile files: any bytes parse; saving an unchanged file gives back every byte; a value written
// reads back; a refused write changes nothing; every other key keeps its value.
#include "FuzzSupport.h"

#include "platform/Error.h"
#include "platform/os/IniFile.h"
#include "platform/text/Cp1250.h"

#include <QHash>

using platform::Error;
using platform::IniFile;

namespace {

IniFile parsed(const QByteArray& bytes)
{
    IniFile ini(QStringLiteral("/nonexistent/fuzz.ini"));
    ini.parse(bytes);
    return ini;
}

// Every readable (section, key) with its value, keyed by the folded names.
QHash<QString, QString> allValues(const IniFile& ini)
{
    QHash<QString, QString> out;
    for (const QString& s : ini.sections()) {
        for (const QString& k : ini.keys(s))
            out.insert(s.toCaseFolded() + u'\n' + k.toCaseFolded(), ini.readString(s, k));
    }
    return out;
}

// Whether the profile rules give the value back as written: no blanks around it, not enclosed
// in a pair of quotes, and every character in the code page.
bool readsBackAsWritten(const QString& v)
{
    if (!platform::isCp1250Encodable(v))
        return false;
    if (!v.isEmpty() && (v.front() == u' ' || v.front() == u'\t' || v.back() == u' ' ||
                         v.back() == u'\t'))
        return false;
    return !(v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    IniFile ini = parsed(input);
    FUZZ_CHECK(ini.toBytes() == input);

    // Choose a section and key from the file (or new ones) and a value from the input's tail.
    const quint32 h = fuzz::mix(input);
    const QStringList sections = ini.sections();
    QString section = QStringLiteral("Új szakasz");
    QString key = QStringLiteral("kulcs");
    if (!sections.isEmpty() && (h & 1)) {
        section = sections[static_cast<int>((h >> 1) % sections.size())];
        const QStringList keys = ini.keys(section);
        if (!keys.isEmpty() && (h & 4))
            key = keys[static_cast<int>((h >> 3) % keys.size())];
    }
    const QString value = platform::fromCp1250(input.right(static_cast<int>((h >> 8) % 24)));

    const QHash<QString, QString> before = allValues(ini);
    try {
        ini.writeString(section, key, value);
    } catch (const Error&) {
        FUZZ_CHECK(ini.toBytes() == input); // refused: nothing changed
        return 0;
    }
    const IniFile reread = parsed(ini.toBytes());
    if (platform::isCp1250Encodable(section) && platform::isCp1250Encodable(key) &&
        readsBackAsWritten(value))
        FUZZ_CHECK(reread.readString(section, key, QStringLiteral("\x01")) == value);

    QHash<QString, QString> after = allValues(reread);
    const QString written = section.toCaseFolded() + u'\n' + key.toCaseFolded();
    after.remove(written);
    QHash<QString, QString> expected = before;
    expected.remove(written);
    FUZZ_CHECK(after == expected);
    return 0;
}
