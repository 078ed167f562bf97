#pragma once

#include <QDialog>

// The family's login dialog. Created hidden at start-up; this program never shows it.
class TfLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfLogin(QWidget* parent = nullptr);
};

extern TfLogin* fLogin;
