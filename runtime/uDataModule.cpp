#include "runtime/uDataModule.h"

TfDataModule* fDataModule = nullptr;

TfDataModule::TfDataModule(QObject* parent) : QObject(parent)
{
    setObjectName("fDataModule");
    MSC = new platform::MsConnection(this);
    MSC->setObjectName("MSC");
}
