/*
 * Builds shared scratch queries, a parameter table and memory tables as named children of one
 * QObject. When fGlobalDB exists, it wires them to its mscMerkant connection. The last object
 * constructed becomes the instance that GlobalRutinsCore() returns.
 */
#include "runtime/GlobalRutinsCore.h"

#include "platform/memtable/MemTable.h"
#include "platform/sql/MsQuery.h"
#include "platform/sql/MsTable.h"
#include "runtime/Params.h"
#include "runtime/uGlobalDB.h"

namespace {
TGlobalRutinsCore* instance = nullptr;

template <typename T> T* named(QObject* owner, const char* name)
{
    // The owner takes the object as a Qt child, so the object is destroyed with it.
    auto* object = new T(owner);
    object->setObjectName(QString::fromLatin1(name));
    return object;
}
} // namespace

TGlobalRutinsCore::TGlobalRutinsCore(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("GlobalRutinsCore"));
    msqTemp = named<platform::MsQuery>(this, "msqTemp");
    msqImpTip = named<platform::MsQuery>(this, "msqImpTip");
    msqImpTipBol = named<platform::MsQuery>(this, "msqImpTipBol");
    msqImpTipBol2 = named<platform::MsQuery>(this, "msqImpTipBol2");
    tblParams = named<platform::MsTable>(this, "tblParams");
    cdsTemp = named<platform::MemTable>(this, "cdsTemp");
    cdsLekAltSzurok = named<platform::MemTable>(this, "cdsLekAltSzurok");
    // Without fGlobalDB the objects stay unconnected, but the parameter table is still set up.
    if (fGlobalDB) {
        for (platform::MsQuery* q : {msqTemp, msqImpTip, msqImpTipBol, msqImpTipBol2})
            q->setConnection(fGlobalDB->mscMerkant);
        tblParams->setConnection(fGlobalDB->mscMerkant);
    }
    SetupParamsTable(*tblParams);
    instance = this;
}

TGlobalRutinsCore::~TGlobalRutinsCore()
{
    // Only the registered object clears the pointer, so destroying an older object leaves a newer
    // instance in place.
    if (instance == this)
        instance = nullptr;
}

TGlobalRutinsCore* GlobalRutinsCore()
{
    return instance;
}
