#pragma once

#include "platform/sql/MsConnection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The connect dialog of a connection: an SQL Server login (user name, password, server,
// database) prefilled from the connection's settings. "Csatlakozás" writes the typed values into
// the connection and opens it; the dialog closes only when the connection opened. "Mégse" (or
// Escape) closes it and puts back the settings the connection had when the dialog was made.
class TfConnectDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfConnectDialog(platform::MsConnection& connection, QWidget* parent = nullptr);

    QLabel* lblUsername;
    QLabel* lblPassword;
    QLabel* lblServer;
    QLabel* lblDatabase;
    QLineEdit* edtUsername;
    QLineEdit* edtPassword;
    QLineEdit* edtServer;
    QLineEdit* edtDatabase;
    QPushButton* btnConnect;
    QPushButton* btnCancel;

    // Opens the connection with the typed values; accepts the dialog when it opened, otherwise
    // the error has been shown and the dialog stays as it is.
    void btnConnectClick();

    void reject() override;

private:
    struct Saved {
        QString server, database, username, password;
        platform::Authentication authentication = platform::Authentication::Server;
    };

    platform::MsConnection& connection_;
    Saved saved_;
    bool changed_ = false; // a connect attempt has written into the connection
};

// Shows the connect dialog for the connection; true when the connection was opened through it.
bool ExecuteConnectDialog(platform::MsConnection& connection, QWidget* parent = nullptr);
