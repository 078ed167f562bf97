#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace platform {
class MemTable;
class MsQuery;
class MsTable;
} // namespace platform

// The shared routines object's non-visual state: its scratch queries, tables and text buffer.
// Module code without windows reaches them here; the family's façade (TfGlobalRutins) creates
// this object and forwards its members to it. The queries and tables work on the application
// connection (fGlobalDB->mscMerkant) when the database module exists.
class TGlobalRutinsCore : public QObject {
    Q_OBJECT
public:
    explicit TGlobalRutinsCore(QObject* parent = nullptr);
    ~TGlobalRutinsCore() override;

    platform::MsQuery* msqTemp = nullptr;       // scratch query
    platform::MsQuery* msqImpTip = nullptr;     // reads IMPTIPFEJ
    platform::MsQuery* msqImpTipBol = nullptr;  // main source query of an import type
    platform::MsQuery* msqImpTipBol2 = nullptr; // second source query of an import type
    platform::MsTable* tblParams = nullptr;     // "dbo.PARAMS"
    platform::MemTable* cdsTemp = nullptr;      // scratch memory table
    platform::MemTable* cdsLekAltSzurok = nullptr; // filter definition table
    QStringList mTemp;                          // text buffer: cleared, filled, saved to a file
    bool ConfigConnected = false;               // result of the last ConnectFromConfig
};

// The one instance while the shared routines object exists; null before start-up and after
// tear-down.
TGlobalRutinsCore* GlobalRutinsCore();

// The shared routines' object of type T, a child of the core, made by make(core) on first need;
// null while the shared routines do not exist.
template <typename T, typename Make> T* GlobalRutinsChild(Make make)
{
    TGlobalRutinsCore* core = GlobalRutinsCore();
    if (!core)
        return nullptr;
    T* child = core->findChild<T*>(QString(), Qt::FindDirectChildrenOnly);
    return child ? child : make(core);
}
