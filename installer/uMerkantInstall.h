#pragma once

#include <QWidget>

// The installer wizard: the program's main window.
class TfMerkantInstall : public QWidget {
    Q_OBJECT
public:
    explicit TfMerkantInstall(QWidget* parent = nullptr);
};

extern TfMerkantInstall* fMerkantInstall;
