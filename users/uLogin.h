#pragma once

#include "users/LoginLogic.h"

#include <QDialog>
#include <QMap>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The family's login dialog: group, user and password; it leaves its verdict in BelepesAzon.
// Created hidden at start-up; this program never shows it. The work is done by TLoginLogic; the
// form shows its lists and texts and passes on the clicks.
class TfLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfLogin(QWidget* parent = nullptr);
    ~TfLogin() override;

    // Handlers, under the family's names.
    void FormShow();
    void CsopFeltolt();
    void FelhFeltolt();
    void cbNevSelect();
    void bBelepesClick();
    void bKilepesClick();

    // The handlers by the names the form stores them under: "FormShow", "virtual" (the group
    // box's selection, a name C++ keeps as a keyword), "cbNevSelect", "bBelepesClick" and
    // "bKilepesClick". Each reports an error escaping it in an error box.
    QStringList handlerNames() const { return handlers_.keys(); }
    void handle(const QString& name);

    TLoginLogic& logic() { return logic_; }

    // The short name the program is looked up by in PROGRAM, for a program whose file name is
    // not its short name (at most 10 characters); empty: ProgramName.
    QString ProgramShortName;

    // Controls.
    QLabel* iWiVeP;
    QLabel* lJog;
    QLineEdit* eJog;
    QLabel* lAzonosito;
    QLineEdit* eAzon;
    QLabel* lCsop;
    QComboBox* cbCsop;
    QLabel* lNev;
    QComboBox* cbNev;
    QLabel* lJelszo;
    QLineEdit* eJelszo;
    QLabel* lVer;
    QFrame* pBottom;
    QFrame* pBelepes;
    QPushButton* bBelepes;
    QFrame* pKilepes;
    QPushButton* bKilepes;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    // The group box's selection handler, stored as "virtual".
    void virtual_();
    static void fillCombo(QComboBox* box, const QStringList& items);

    TLoginLogic logic_;
    QMap<QString, std::function<void()>> handlers_;
};

extern TfLogin* fLogin;
