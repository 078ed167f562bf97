#pragma once

#include "platform/sql/MsConnection.h"
#include "platform/sql/MsQuery.h"
#include "platform/sql/MsTable.h"

#include <QObject>

// The small data module: its own connection MSC, a scratch query and three tables on it.
class TfDataModule : public QObject {
    Q_OBJECT
public:
    explicit TfDataModule(QObject* parent = nullptr);

    platform::MsConnection* MSC;
    platform::MsQuery* msqTemp;
    platform::MsTable* tblFelhasznalo; // "dbo.FELHASZNALO"
    platform::MsTable* tblKeszlet;     // "dbo.KESZLET"
    platform::MsTable* tblGrids;       // "dbo.GRIDS"
};

extern TfDataModule* fDataModule;
