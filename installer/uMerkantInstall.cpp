#include "installer/uMerkantInstall.h"

TfMerkantInstall* fMerkantInstall = nullptr;

TfMerkantInstall::TfMerkantInstall(QWidget* parent) : QWidget(parent)
{
    setObjectName("fMerkantInstall");
}
