#include "runtime/uGlobalDB.h"

TfGlobalDB* fGlobalDB = nullptr;

TfGlobalDB::TfGlobalDB(QObject* parent) : QObject(parent)
{
    setObjectName("fGlobalDB");
    auto make = [this](const char* name) {
        auto* c = new platform::MsConnection(this);
        c->setObjectName(name);
        return c;
    };
    mscMerkant = make("mscMerkant");
    mscMaster = make("mscMaster");
    mscImport = make("mscImport");
    mscExport = make("mscExport");
    mscHonnan = make("mscHonnan");
    mscHova = make("mscHova");
    mscBackUp = make("mscBackUp");
}
