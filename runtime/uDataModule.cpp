/*
 * Sets up a data module that owns one connection with a preset database, Windows authentication
 * and a 10-second connect time-out, plus a scratch query and three tables bound to it. Every
 * object is parented to the module and deleted with it.
 */
#include "runtime/uDataModule.h"

TfDataModule* fDataModule = nullptr;

TfDataModule::TfDataModule(QObject* parent) : QObject(parent)
{
    setObjectName("fDataModule");
    MSC = new platform::MsConnection(this);
    MSC->setObjectName("MSC");
    MSC->setDatabase(QStringLiteral("pultrix"));
    MSC->setAuthentication(platform::Authentication::Windows);
    MSC->setConnectTimeout(10);

    msqTemp = new platform::MsQuery(this);
    msqTemp->setObjectName("msqTemp");
    msqTemp->setConnection(MSC);

    // Each table is bound to MSC and given a fixed row order by the listed fields.
    auto table = [this](const char* name, const char* table, const char* order) {
        auto* t = new platform::MsTable(this);
        t->setObjectName(name);
        t->setConnection(MSC);
        t->setTableName(QString::fromLatin1(table));
        t->setOrderFields(QString::fromLatin1(order));
        return t;
    };
    tblFelhasznalo =
        table("tblFelhasznalo", "dbo.FELHASZNALO", "FELH_PROG_ID, FELH_CSOP_ID, FELH_ID");
    tblKeszlet = table("tblKeszlet", "dbo.KESZLET", "KE_ID");
    tblGrids = table("tblGrids", "dbo.GRIDS", "GRD_ID");
}
