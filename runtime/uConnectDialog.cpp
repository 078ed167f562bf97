/*
 * Builds and runs a modal SQL Server login dialog over an existing connection. The constructor
 * snapshots the connection's settings and prefills four fields from them; Csatlakozás hands the
 * typed values to ConnectDB and accepts only on success, while reject puts the snapshot back if
 * any attempt was made. ExecuteConnectDialog wraps the whole round trip.
 */
#include "runtime/uConnectDialog.h"

#include "runtime/Connect.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfConnectDialog::TfConnectDialog(platform::MsConnection& connection, QWidget* parent)
    : QDialog(parent), connection_(connection)
{
    setObjectName(QStringLiteral("fConnectDialog"));
    setWindowTitle(QStringLiteral("Csatlakozás"));
    setModal(true);

    // Taken before any edit, so reject can restore exactly what the caller passed in.
    saved_ = {connection.server(), connection.database(), connection.username(),
              connection.password(), connection.authentication()};

    auto* form = new QFormLayout;
    // Each row gets an edit prefilled with value and a label whose buddy is that edit, so the
    // label's mnemonic focuses the field.
    auto field = [&](QLabel*& label, QLineEdit*& edit, const char* labelName, const char* editName,
                     const QString& caption, const QString& value) {
        edit = new QLineEdit(value, this);
        edit->setObjectName(QString::fromLatin1(editName));
        label = new QLabel(caption, this);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setBuddy(edit);
        form->addRow(label, edit);
    };
    field(lblUsername, edtUsername, "lblUsername", "edtUsername", QStringLiteral("Felhasználónév"),
          connection.username());
    field(lblPassword, edtPassword, "lblPassword", "edtPassword", QStringLiteral("Jelszó"),
          connection.password());
    field(lblServer, edtServer, "lblServer", "edtServer", QStringLiteral("Server"),
          connection.server());
    field(lblDatabase, edtDatabase, "lblDatabase", "edtDatabase", QStringLiteral("Database"),
          connection.database());
    edtPassword->setEchoMode(QLineEdit::Password);

    btnConnect = new QPushButton(QStringLiteral("Csatlakozás"), this);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    // Enter in any field triggers the connect button.
    btnConnect->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Mégse"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnConnect, &QPushButton::clicked, this, &TfConnectDialog::btnConnectClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfConnectDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnConnect);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // At least 320 pixels wide, height from the layout; the user cannot resize it.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

void TfConnectDialog::btnConnectClick()
{
    // Set before the attempt, so a failed attempt that has already written values into the
    // connection is still undone by Mégse.
    changed_ = true;
    // Errors are shown here (the password masked in the diagnostics) and never escape.
    if (ConnectDB(connection_, edtServer->text(), edtDatabase->text(), QStringLiteral("AUSERVER"),
                  edtUsername->text(), edtPassword->text(), true))
        accept();
}

void TfConnectDialog::reject()
{
    // Without an attempt the connection was never touched and nothing is written back.
    if (changed_) {
        connection_.setServer(saved_.server);
        connection_.setDatabase(saved_.database);
        connection_.setUsername(saved_.username);
        connection_.setPassword(saved_.password);
        connection_.setAuthentication(saved_.authentication);
    }
    QDialog::reject();
}

bool ExecuteConnectDialog(platform::MsConnection& connection, QWidget* parent)
{
    // Stack-owned dialog; exec blocks until it is accepted or rejected.
    TfConnectDialog dialog(connection, parent);
    return dialog.exec() == QDialog::Accepted;
}
