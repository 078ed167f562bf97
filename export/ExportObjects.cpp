/*
 * Makes and owns the export's working tables and queries as a single object that is a child of the
 * shared routines object, and clears a working table for redefinition. instance creates the object
 * on its first call. The constructor gives each member its object name and puts every query on the
 * connection of the shared routines' msqTemp. The destructor forgets the instance, so a later call
 * makes a new one.
 */
#include "export/ExportObjects.h"

#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "platform/sql/MsQuery.h"
#include "runtime/GlobalRutinsCore.h"

namespace {
TExportObjects* current = nullptr;

template <typename T> T* named(QObject* owner, const char* name)
{
    auto* object = new T(owner);
    object->setObjectName(QString::fromLatin1(name));
    return object;
}
} // namespace

TExportObjects& TExportObjects::instance()
{
    if (!current) {
        TGlobalRutinsCore* core = GlobalRutinsCore();
        if (!core)
            throw platform::Error(QStringLiteral("The shared routines object does not exist."));
        // Parented to the shared routines object, so it is deleted with it, and the destructor
        // then resets current.
        current = new TExportObjects(core);
    }
    return *current;
}

TExportObjects::TExportObjects(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ExportObjects"));
    cdsKQDT1 = named<platform::MemTable>(this, "cdsKQDT1");
    cdsKQDT2 = named<platform::MemTable>(this, "cdsKQDT2");
    cdsTemp2 = named<platform::MemTable>(this, "cdsTemp2");
    msqTemp2 = named<platform::MsQuery>(this, "msqTemp2");
    msqTemp3 = named<platform::MsQuery>(this, "msqTemp3");
    msqImpTipSzotar = named<platform::MsQuery>(this, "msqImpTipSzotar");
    msqImpTipMezoKer = named<platform::MsQuery>(this, "msqImpTipMezoKer");
    // The connection is read once, from the shared routines' msqTemp, and set on all four queries.
    platform::MsConnection* connection = GlobalRutinsCore()->msqTemp->connection();
    for (platform::MsQuery* q : {msqTemp2, msqTemp3, msqImpTipSzotar, msqImpTipMezoKer})
        q->setConnection(connection);
}

TExportObjects::~TExportObjects()
{
    if (current == this)
        current = nullptr;
}

void ClearWorkTable(platform::MemTable& table)
{
    // Only an open table is emptied and closed; a closed one goes straight to having its fields,
    // definitions and indexes cleared.
    if (table.active()) {
        table.emptyDataSet();
        table.close();
    }
    table.clearFields();
    table.clearFieldDefs();
    table.clearIndexDefs();
    table.setIndexFieldNames({});
}
