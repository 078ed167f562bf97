#include "users/uLogin.h"

TfLogin* fLogin = nullptr;

TfLogin::TfLogin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fLogin"));
}
