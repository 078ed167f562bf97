#pragma once

#include "platform/sql/MsConnection.h"

#include <QObject>

// The small data module with its own connection MSC.
class TfDataModule : public QObject {
    Q_OBJECT
public:
    explicit TfDataModule(QObject* parent = nullptr);

    platform::MsConnection* MSC;
};

extern TfDataModule* fDataModule;
