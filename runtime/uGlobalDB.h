#pragma once

#include "platform/sql/MsCommand.h"
#include "platform/sql/MsConnection.h"
#include "platform/sql/MsQuery.h"
#include "platform/sql/MsTable.h"

#include <QObject>

// The database module: the family's named server connections, the deadlock trace commands, the
// scratch queries of the copy connections and the customer and article tables with their hooks.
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

    // Server-wide deadlock report trace flag on and off (on mscMerkant, no time-out).
    platform::MsCommand* MSSQLLogOn;
    platform::MsCommand* MSSQLLogOff;

    // Scratch queries of the copy connections.
    platform::MsQuery* msqTempHonnan;
    platform::MsQuery* msqTempHova;

    // Customers and articles on mscMerkant.
    platform::MsTable* mstUgyfel;
    platform::MsTable* mstCIKKTORZS;

    // Hooks of the two tables.
    void mstUgyfelAfterInsert(platform::DataSet& dataSet);
    void mstUgyfelBeforePost(platform::DataSet& dataSet, bool inserting);
    void mstCIKKTORZSBeforePost(platform::DataSet& dataSet, bool inserting);

    // The design-time login of mscMerkant, mscMaster and mscBackUp: product settings (section
    // "GlobalDB", keys "DesignServer", "DesignUser", "DesignPassword" of the settings file).
    struct DesignLogin {
        QString server;
        QString username;
        QString password;
    };
    static DesignLogin designLogin();

private:
    void FormCreate();
};

extern TfGlobalDB* fGlobalDB;
