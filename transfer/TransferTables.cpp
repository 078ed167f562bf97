/*
 * Builds the two in-memory tables of the transfer window and saves, loads and recognises the
 * operation list file. LoadListFile checks a loaded file against a freshly built operation table.
 * Because of that, a field added to MuveletTablaLetrehoz is also required of every loaded file.
 */
#include "transfer/TransferTables.h"

#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "platform/os/AtomicFile.h"

#include <QFile>

using platform::FieldType;

const QString ListFileName = QStringLiteral("cdsGlobalFtp.cds");

namespace {

void reset(platform::MemTable& t)
{
    // Drops the previous fields and rows, so calling a creator again starts from scratch.
    t.resetStructure();
}

} // namespace

void MuveletTablaLetrehoz(platform::MemTable& t)
{
    reset(t);
    t.addFieldDef(QStringLiteral("MUVELET"), FieldType::String, 20);
    t.addFieldDef(QStringLiteral("MYFILE"), FieldType::String, 250);
    t.addFieldDef(QStringLiteral("PCUTVONAL"), FieldType::String, 250);
    t.addFieldDef(QStringLiteral("FTPUTVONAL"), FieldType::String, 250);
    t.addFieldDef(QStringLiteral("FTPSERVER"), FieldType::String, 50);
    t.addFieldDef(QStringLiteral("FTPUSER"), FieldType::String, 50);
    t.addFieldDef(QStringLiteral("FTPPWD"), FieldType::String, 50);
    t.addFieldDef(QStringLiteral("AZONOSITO"), FieldType::String, 50);
    t.addFieldDef(QStringLiteral("SIKERES"), FieldType::String, 10);
    t.addFieldDef(QStringLiteral("HDDTORLES"), FieldType::Boolean);
    t.addFieldDef(QStringLiteral("FTPTORLES"), FieldType::Boolean);
    // Opens the table empty with the fields defined above.
    t.createDataSet();
}

void StatuszTablaLetrehoz(platform::MemTable& t)
{
    reset(t);
    t.addFieldDef(QStringLiteral("JEL"), FieldType::String, 5);
    t.addFieldDef(QStringLiteral("MUVMEGNEV"), FieldType::String, 250);
    t.addFieldDef(QStringLiteral("HIBA"), FieldType::String, 250);
    t.addFieldDef(QStringLiteral("HIBAMEMO"), FieldType::Memo);
    t.createDataSet();
}

void SaveListFile(platform::MemTable& table, const QString& path)
{
    const QByteArray bytes = table.saveToBytes(platform::MemTable::FileFormat::Binary);
    platform::AtomicFile f(path);
    // The temporary file gets the owner-only rights before any byte reaches it.
    if (!f.open() || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !f.write(bytes) || !f.commit())
        throw platform::Error(
            QStringLiteral("A(z) \"%1\" fájl nem írható: %2").arg(path, f.errorString()));
}

void LoadListFile(platform::MemTable& table, const QString& path)
{
    try {
        table.loadFromFile(path);
        // Built only for its field definitions, the list that a loaded file must contain.
        platform::MemTable expected;
        MuveletTablaLetrehoz(expected);
        for (const platform::FieldDef& def : expected.fieldDefs())
            if (!table.findField(def.name))
                throw platform::Error(QStringLiteral("Hiányzik a(z) %1 mező.").arg(def.name));
    } catch (const platform::Error&) {
        // A read failure and a missing field both leave the table rebuilt and empty before the
        // error is passed on.
        MuveletTablaLetrehoz(table);
        throw;
    }
}

bool NamesListFile(const QString& argument)
{
    // Any argument that contains the name, such as a full path ending in it, counts.
    return argument.contains(ListFileName, Qt::CaseSensitive);
}
