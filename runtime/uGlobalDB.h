#pragma once

#include "platform/sql/MsConnection.h"

#include <QObject>

// The database module: the family's named server connections.
class TfGlobalDB : public QObject {
    Q_OBJECT
public:
    explicit TfGlobalDB(QObject* parent = nullptr);

    platform::MsConnection* mscMerkant;
    platform::MsConnection* mscMaster;
    platform::MsConnection* mscImport;
    platform::MsConnection* mscExport;
    platform::MsConnection* mscHonnan;
    platform::MsConnection* mscHova;
    platform::MsConnection* mscBackUp;
};

extern TfGlobalDB* fGlobalDB;
