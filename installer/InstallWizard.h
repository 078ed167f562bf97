#pragma once

#include "installer/SetupCommands.h"
#include "installer/SetupOutcome.h"
#include "runtime/RunCommand.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {
class MsConnection;
class MsQuery;
} // namespace platform

// Texts of the wizard's fields, named after the window's components.
struct WizardFields {
    int CblDataBaseTyp = 0; // selected server type entry; -1 when none
    QString edtTERMINAL;
    QString edtINSTANCENAME;
    QString edtPIDKEY;
    QString edtADDLOCAL;
    QString edtSECURITYMODE;
    QString cmbDISABLENETWORKPROTOCOLS;
    QString edtSAPWD;
    QString edtSQLEXPREXE;
    QString edtDataBase;
    QString edtMdf;
    QString edtBak;
    QString edtREMOVE;
};

// The installer wizard without its window: the fields, the state of the steps, the page shown,
// which controls are usable, and the status lines. The window hands every event here and shows
// what this object holds; tests drive it directly. Pauses, keys and dialogs go through services().
class InstallWizard : public QObject {
    Q_OBJECT
public:
    enum Page { tsUdv = 0, tsMssql = 1, tsDb = 2, tsExit = 3, tsAdat = 4 };

    // Runs an external command (RunCommand's arguments; whether it started and its exit code).
    using CommandRunner = std::function<CommandOutcome(const QString& commandText, bool wait,
                                                       bool show, bool asProgramPath)>;
    // Puts a question to the operator; true means yes.
    using Question = std::function<bool(const QString& text)>;
    // Opens a connection (ConnectDB's arguments and result).
    using Connector =
        std::function<bool(platform::MsConnection& connection, const QString& server,
                           const QString& database, const QString& authentication,
                           const QString& username, const QString& password, bool showErrors)>;

    // master: the server-level connection; merkant: the application database connection.
    // Empty runner and connector mean RunCommandOutcome and ConnectDB.
    InstallWizard(platform::MsConnection& master, platform::MsConnection& merkant,
                  CommandRunner runner = {}, Connector connector = {}, QObject* parent = nullptr);
    ~InstallWizard() override;

    // Replace the command runner or the connection routine (empty: the family's own).
    void setCommandRunner(CommandRunner runner);
    void setConnector(Connector connector);
    // The question whether to run the setup with an SA password that the server's policy refuses
    // (text: what the password lacks), and whether to close the other sessions of a database
    // that a restore cannot get to itself. Empty: the family's message dialog asks.
    void setWeakPasswordQuestion(Question question);
    void setCloseSessionsQuestion(Question question);

    // The three entries of the server type list.
    static QStringList serverTypes();
    // The field that a label's double-click toggles; empty for labels that toggle nothing.
    static QString fieldOfLabel(const QString& labelCaption);

    // Handlers, named after the window's.
    void FormShow(const QString& executablePath);
    void CblDataBaseTypChange();
    void btnTovabbUdvClick();
    void btnTovabbMssqlClick();
    void btnVisszaMssqlClick();
    void btnTovabbDbClick();
    void btnVisszaDbClick();
    void btnRemoveClick();
    void btnKilepClick();
    void bbtnTallozMssqlClick();
    void bbtnTallozDbClick();
    void imgWsInstallDblClick();
    void imgKeyDblClick();
    void lblSQLEXPREXEDblClick(const QString& labelCaption);

    // Steps.
    void btnInstallClick();
    void btnConnectMasterClick();
    void btnCreateClick();
    void btnRestoreClick();
    void btnConnectClick();
    void ShowMasterState();
    void ShowDbState();

    // State.
    WizardFields& fields() { return fields_; }
    const WizardFields& fields() const { return fields_; }
    void setFields(const WizardFields& f) { fields_ = f; }
    bool MasterOnline() const { return masterOnline_; }
    bool DbOnline() const { return dbOnline_; }
    int page() const { return page_; }
    // Whether a control (by component name) is usable; controls not listed are usable.
    bool isEnabled(const QString& name) const;
    // Whether the SA password field shows asterisks.
    bool passwordMasked() const { return passwordMasked_; }
    QStringList statusLines() const { return status_; }
    QString caption() const { return caption_; }
    // How the last setup or removal run ended; not started until one has run.
    CommandOutcome lastSetupOutcome() const { return lastSetup_; }
    // Whether the last "Restore" step restored the database, and whether it then recorded the
    // connection in "config.ini".
    bool restored() const { return restored_; }
    bool configWritten() const { return configWritten_; }

    platform::MsQuery& msqMaster() { return *msqMaster_; }
    platform::MsQuery& msqMerkant() { return *msqMerkant_; }

signals:
    void fieldsChanged(); // the program changed field texts
    void stateChanged();  // page, usable controls or masking changed
    void statusChanged(); // status lines added or cleared
    void captionChanged();
    void closeRequested(); // "Kilépés"

private:
    void addStatus(const QString& line);
    void showPage(int page);
    void setEnabled(const QString& name, bool on);
    SetupFields setupFields() const;
    bool setupValuesAccepted(); // refuses, with a message, values the setup could not receive
    QString folderWithSep() const;
    void showError(const std::exception& e);
    bool passwordAccepted();
    bool setupSucceeded(SetupOutcome::Action action, const CommandOutcome& outcome);
    void executeRestore(platform::MsQuery& q, const QString& statement, const QString& database);

    platform::MsConnection& master_;
    platform::MsConnection& merkant_;
    CommandRunner runner_;
    Connector connector_;
    Question weakPasswordQuestion_;
    Question closeSessionsQuestion_;
    std::unique_ptr<platform::MsQuery> msqMaster_;
    std::unique_ptr<platform::MsQuery> msqMerkant_;

    WizardFields fields_;
    bool masterOnline_ = false;
    bool dbOnline_ = false;
    int page_ = tsUdv;
    QHash<QString, bool> enabled_;
    bool passwordMasked_ = true;
    QStringList status_;
    QString caption_;
    CommandOutcome lastSetup_;
    bool restored_ = false;
    bool configWritten_ = false;
};
