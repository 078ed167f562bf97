#include "installer/InstallWizard.h"

#include "installer/CreateScript.h"
#include "installer/InstallerSettings.h"
#include "installer/IsWow64.h"
#include "installer/RestoreScript.h"
#include "installer/SaPasswordPolicy.h"
#include "platform/Error.h"
#include "platform/sql/MsConnection.h"
#include "platform/sql/MsQuery.h"
#include "runtime/Config.h"
#include "runtime/Connect.h"
#include "runtime/Environment.h"
#include "runtime/Globals.h"
#include "runtime/Messages.h"
#include "runtime/RunCommand.h"
#include "runtime/Services.h"
#include "runtime/Workstation.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Added after each group of status lines as a blank separator line.
const QString kEmpty;

QString errorText(const std::exception& e)
{
    // platform::Error carries its own message text; any other exception falls back to what()
    // decoded as UTF-8.
    if (const auto* pe = dynamic_cast<const platform::Error*>(&e))
        return pe->message();
    return QString::fromUtf8(e.what());
}

// Controls that start locked or unusable.
const char* const kLockedAtStart[] = {
    "edtTERMINAL",      "edtPIDKEY", "edtADDLOCAL", "edtSECURITYMODE", "cmbDISABLENETWORKPROTOCOLS",
    "edtREMOVE",        "btnRemove", "btnTovabbDb", "btnKilep",        "btnInstall",
    "btnConnectMaster", "btnCreate", "btnRestore",  "btnConnect",
};

// Switches the statement display of a query on or off; the statements are shown through the
// dialogs of its connection (the program's dialogs when the connection has none of its own).
void setStatementDisplay(platform::MsQuery& q, bool on)
{
    // Switching off only clears the debug flag, so dialogs given to the connection here stay set.
    if (on && q.connection() && !q.connection()->effectiveDialogs())
        q.connection()->setDialogs(services().dialogs);
    q.setDebug(on);
}

// The server's error of a restore that cannot get the database to itself.
constexpr int kDatabaseInUse = 3101;

// Closing before and after means no earlier result set is open when the statement runs and none is
// left open afterwards.
void execute(platform::MsQuery& q, const QString& statement)
{
    q.close();
    q.setSQL(statement);
    q.execSQL();
    q.close();
}

bool askYesNo(const QString& text)
{
    // EMsgShow returns the 1-based index of the pressed button, so 1 is the first one, "&Igen".
    return EMsgShow(text, QStringLiteral("&Igen;&Nem")) == 1;
}

} // namespace

InstallWizard::InstallWizard(platform::MsConnection& master, platform::MsConnection& merkant,
                             CommandRunner runner, Connector connector, QObject* parent)
    : QObject(parent), master_(master), merkant_(merkant), runner_(std::move(runner)),
      connector_(std::move(connector)), msqMaster_(std::make_unique<platform::MsQuery>()),
      msqMerkant_(std::make_unique<platform::MsQuery>())
{
    // An empty runner or connector passed in falls back to the defaults, so runner_ and connector_
    // are never empty when called.
    if (!runner_)
        runner_ = &RunCommandOutcome;
    if (!connector_)
        connector_ = &ConnectDB;
    msqMaster_->setObjectName(QStringLiteral("msqMaster"));
    // Each query is bound to its own connection: msqMaster_ runs the create script on master, and
    // msqMerkant_ runs the restore.
    msqMaster_->setConnection(&master_);
    msqMerkant_->setObjectName(QStringLiteral("msqMerkant"));
    msqMerkant_->setConnection(&merkant_);
    // Only these controls start locked; isEnabled treats every name missing from enabled_ as
    // usable.
    for (const char* name : kLockedAtStart)
        enabled_.insert(QString::fromLatin1(name), false);
}

InstallWizard::~InstallWizard() = default;

void InstallWizard::setCommandRunner(CommandRunner runner)
{
    // As in the constructor, an empty runner resets to RunCommandOutcome instead of being stored.
    runner_ = runner ? std::move(runner) : CommandRunner(&RunCommandOutcome);
}

void InstallWizard::setWeakPasswordQuestion(Question question)
{
    weakPasswordQuestion_ = std::move(question);
}

void InstallWizard::setCloseSessionsQuestion(Question question)
{
    closeSessionsQuestion_ = std::move(question);
}

void InstallWizard::setConnector(Connector connector)
{
    connector_ = connector ? std::move(connector) : Connector(&ConnectDB);
}

QStringList InstallWizard::serverTypes()
{
    // The list index is the value kept in CblDataBaseTyp and passed to CreateScript as serverType:
    // 0, 1 or 2.
    return {QStringLiteral("SQL Server 2005"), QStringLiteral("SQL Server 2014"),
            QStringLiteral("SQL Server 2019")};
}

QString InstallWizard::fieldOfLabel(const QString& labelCaption)
{
    // Lookup uses the exact caption text, spelling included; any caption not listed yields an
    // empty name, and the double-click handler then does nothing.
    static const QHash<QString, QString> pairs = {
        {QStringLiteral("Az SQLEXPR.EXE indítási helye:"), QStringLiteral("edtPIDKEY")},
        {QStringLiteral("ADDLOCAL:"), QStringLiteral("edtADDLOCAL")},
        {QStringLiteral("SAPWD:"), QStringLiteral("edtSAPWD")},
        {QStringLiteral("PROT:"), QStringLiteral("cmbDISABLENETWORKPROTOCOLS")},
        {QStringLiteral("SEC.MODE"), QStringLiteral("edtSECURITYMODE")},
        {QStringLiteral("INSTANCENAME:"), QStringLiteral("edtINSTANCENAME")},
        {QStringLiteral("REMOVE:"), QStringLiteral("edtREMOVE")},
        {QStringLiteral("TERMINAL:"), QStringLiteral("edtTERMINAL")},
        {QStringLiteral("Adatbázis neve:"), QStringLiteral("edtDataBase")},
        {QStringLiteral("Adatbázs fájlok (mdf+log) helye (.\\db):"), QStringLiteral("edtMdf")},
        {QStringLiteral("Mentés helye + fájl neve (.\\bak\\merkant_alap.bak):"),
         QStringLiteral("edtBak")},
    };
    return pairs.value(labelCaption);
}

bool InstallWizard::isEnabled(const QString& name) const
{
    return enabled_.value(name, true);
}

void InstallWizard::setEnabled(const QString& name, bool on)
{
    // Emits stateChanged on every call; code that writes enabled_ directly relies on a later
    // showPage to emit it.
    enabled_.insert(name, on);
    emit stateChanged();
}

void InstallWizard::showPage(int page)
{
    page_ = page;
    emit stateChanged();
}

void InstallWizard::addStatus(const QString& line)
{
    status_ << line;
    emit statusChanged();
}

void InstallWizard::showError(const std::exception& e)
{
    services().dialogs->messageBox(errorText(e), platform::BoxKind::Error);
}

SetupFields InstallWizard::setupFields() const
{
    SetupFields s;
    // Copies only the fields the setup command needs into the shape SetupCommands reads.
    s.serverType = fields_.CblDataBaseTyp;
    s.setupPath = fields_.edtSQLEXPREXE;
    s.productKey = fields_.edtPIDKEY;
    s.addLocal = fields_.edtADDLOCAL;
    s.instanceName = fields_.edtINSTANCENAME;
    s.securityMode = fields_.edtSECURITYMODE;
    s.saPassword = fields_.edtSAPWD;
    s.protocols = fields_.cmbDISABLENETWORKPROTOCOLS;
    s.remove = fields_.edtREMOVE;
    return s;
}

bool InstallWizard::setupValuesAccepted()
{
    // An empty refusal means the values can be passed to the setup; otherwise the refusal text is
    // shown and the step stops.
    const QString refusal = SetupCommands::refusal(setupFields());
    if (refusal.isEmpty())
        return true;
    EMsgShow(refusal);
    return false;
}

QString InstallWizard::folderWithSep() const
{
    QString f = fields_.edtMdf;
    // CreateScript and RestoreScript append file names directly to this folder, so it must end
    // with a separator.
    AddTrailingSep(f);
    return f;
}

// Opening of the wizard: caption, the stored connection settings with their defaults, the field
// defaults, the base backup found in the bak folder, page 0.
void InstallWizard::FormShow(const QString& executablePath)
{
    caption_ = QStringLiteral("Merkant telepítő - ") + GetVersionString(executablePath);
    emit captionChanged();

    // ConfigRead fills the global Param values from the MSSQL section; each empty value gets a
    // default database, authentication, user or SA password.
    ConfigRead(QStringLiteral("MSSQL"));
    if (Param1.isEmpty())
        Param1 = QStringLiteral("merkant");
    if (Param2.isEmpty())
        Param2 = QStringLiteral("AUSERVER");
    if (Param3.isEmpty())
        Param3 = QStringLiteral("sa");
    if (Param4.isEmpty())
        Param4 = InstallerSettings::defaultSaPassword();
    ConnAuthentication = Param2;
    ConnUsername = Param3;

    // Computes the setup path for the current type entry before the other field defaults are set.
    CblDataBaseTypChange();

    const QString sep = PlatformSep();
    fields_.edtPIDKEY = InstallerSettings::productKey();
    fields_.edtADDLOCAL = QStringLiteral("All");
    fields_.edtINSTANCENAME = QStringLiteral("SQLEXPRESSKQ");
    fields_.edtSECURITYMODE = QStringLiteral("SQL");
    fields_.edtSAPWD = Param4;
    fields_.cmbDISABLENETWORKPROTOCOLS = QStringLiteral("0");
    fields_.edtREMOVE = QStringLiteral("ALL");
    fields_.edtTERMINAL = TerminalName;
    fields_.edtDataBase = Param1;
    fields_.edtMdf = ProgramDir + "db" + sep;
    fields_.edtBak = ProgramDir + "bak" + sep + "merkant_alap.bak";

    const QString bakFolder = ProgramDir + "bak" + sep;
    // FindFiles returns a CRLF-separated list of names. Only exactly one match replaces the
    // default path: with "x_alap.bak" alone the field becomes bakFolder + "x_alap.bak", while zero
    // or several matches keep merkant_alap.bak.
    const QStringList found = FindFiles(bakFolder, QStringLiteral("*_alap.bak"))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (found.size() == 1)
        fields_.edtBak = bakFolder + found.first();
    emit fieldsChanged();

    status_.clear();
    emit statusChanged();
    // Resets to the welcome page after a cleared status list.
    showPage(tsUdv);
}

// The setup program path of the selected server type.
void InstallWizard::CblDataBaseTypChange()
{
    // Example: entry 1 on a 64-bit system gives ProgramDir\install\SQLEXPR2014_x64_ENU.EXE, while
    // entry 0 or -1 gives SQLEXPR.EXE.
    const int entry = fields_.CblDataBaseTyp;
    const QString sep = PlatformSep();
    QString path = ProgramDir + "install" + sep + "SQLEXPR";
    try {
        if (entry == 1 || entry == 2) {
            path += entry == 1 ? QStringLiteral("2014") : QStringLiteral("2019");
            path += IsWow64() ? QStringLiteral("_x64_ENU") : QStringLiteral("_x86_ENU");
        }
    } catch (const std::exception& e) {
        // When IsWow64 throws, the error is shown and edtSQLEXPREXE keeps its previous value, with
        // no fieldsChanged.
        showError(e);
        return;
    }
    path += QStringLiteral(".EXE");
    fields_.edtSQLEXPREXE = path;
    emit fieldsChanged();
}

void InstallWizard::btnConnectMasterClick()
{
    master_.setConnectTimeout(InstallerSettings::connectTimeout());
    // The server is edtTERMINAL\edtINSTANCENAME with the master database and the SA password from
    // the field; errors are not shown, only the result is kept in masterOnline_.
    masterOnline_ = connector_(master_, fields_.edtTERMINAL + "\\" + fields_.edtINSTANCENAME,
                               QStringLiteral("master"), ConnAuthentication, ConnUsername,
                               fields_.edtSAPWD, false);
}

void InstallWizard::btnConnectClick()
{
    // The server name uses the global TerminalName, not the edtTERMINAL field used for master. The
    // Conn* globals set here are what btnRestoreClick later writes to the configuration.
    ConnServer = TerminalName + "\\" + fields_.edtINSTANCENAME;
    ConnDataBase = fields_.edtDataBase;
    ConnPassword = fields_.edtSAPWD;
    merkant_.setConnectTimeout(InstallerSettings::connectTimeout());
    dbOnline_ = connector_(merkant_, ConnServer, ConnDataBase, ConnAuthentication, ConnUsername,
                           ConnPassword, false);
}

void InstallWizard::ShowMasterState()
{
    // Pauses 500 ms before reporting. On success the Db step and removal are unlocked and the
    // MSSQL Next button is locked; showPage's stateChanged carries these direct enabled_ writes.
    services().waiter->wait(500);
    if (masterOnline_) {
        enabled_.insert(QStringLiteral("btnTovabbMssql"), false);
        enabled_.insert(QStringLiteral("btnTovabbDb"), true);
        enabled_.insert(QStringLiteral("btnRemove"), true);
        addStatus(QStringLiteral("Sikeres master adatbázis kapcsolat!"));
        showPage(tsDb);
    } else {
        addStatus(QStringLiteral("Sikertelen master adatbázis kapcsolat!"));
        showPage(tsMssql);
    }
    addStatus(QStringLiteral("Kérem kattintson a Tovább gombra!"));
    addStatus(kEmpty);
}

void InstallWizard::ShowDbState()
{
    services().waiter->wait(500);
    if (dbOnline_) {
        // A reachable database locks the Db Next button so the create and restore step cannot be
        // started again from this page.
        enabled_.insert(QStringLiteral("btnTovabbDb"), false);
        addStatus(QStringLiteral("Sikeres adatbázis kapcsolat!"));
        showPage(tsExit);
    } else {
        addStatus(QStringLiteral("Sikertelen adatbázis kapcsolat!"));
        showPage(tsDb);
    }
    addStatus(QStringLiteral("Kérem kattintson a Tovább gombra!"));
    addStatus(kEmpty);
}

void InstallWizard::btnTovabbUdvClick()
{
    addStatus("Kapcsolódás a(z) " + fields_.edtINSTANCENAME + " master adatbázisához ...");
    // Lets the window paint the status line before the blocking connection attempt.
    services().waiter->processEvents();
    btnConnectMasterClick();
    ShowMasterState();
}

void InstallWizard::btnTovabbMssqlClick()
{
    // The setup runs only when master was unreachable, in this order: value check, password check,
    // install, reconnect. A refusal at either check stops before anything runs.
    if (!masterOnline_) {
        if (!setupValuesAccepted() || !passwordAccepted())
            return;
        btnInstallClick();
        btnConnectMasterClick();
        ShowMasterState();
    }
    // ShowDbState reports dbOnline_ as last set, which is false until the Db step has connected,
    // so this normally lands on tsDb.
    if (masterOnline_)
        ShowDbState();
}

void InstallWizard::btnVisszaMssqlClick()
{
    showPage(tsUdv);
}

void InstallWizard::btnTovabbDbClick()
{
    // The Exit button stays locked for the whole step and is unlocked after the catch, so it is
    // unlocked again even when an exception occurs.
    setEnabled(QStringLiteral("btnKilep"), false);
    try {
        addStatus("Kapcsolódás a(z) " + fields_.edtINSTANCENAME + " " + fields_.edtDataBase +
                  " adatbázisához ...");
        services().waiter->processEvents();
        btnConnectClick();
        // The database is created only when the connection fails; btnCreateClick reconnects by
        // itself and updates dbOnline_.
        if (!dbOnline_) {
            addStatus("A(z) " + ConnDataBase + " adatbázis létrehozása ...");
            btnCreateClick();
        }
        ShowDbState();
        // Restore runs only with a live application connection. btnRestoreClick catches its own
        // errors, so the 2 s pause and the exit page follow either way.
        if (dbOnline_)
            btnRestoreClick();
        services().waiter->wait(2000);
        showPage(tsExit);
    } catch (const std::exception& e) {
        showError(e);
    }
    setEnabled(QStringLiteral("btnKilep"), true);
}

void InstallWizard::btnVisszaDbClick()
{
    // Back goes to the welcome page when master is connected, otherwise to the setup page.
    showPage(masterOnline_ ? tsUdv : tsMssql);
}

void InstallWizard::btnKilepClick()
{
    emit closeRequested();
}

void InstallWizard::bbtnTallozMssqlClick()
{
    // Browsing starts in the folder of the current setup path; a cancelled dialog (empty result)
    // keeps the field.
    const QString start = QFileInfo(fields_.edtSQLEXPREXE).path();
    const QString chosen = services().dialogs->openFile(QString(), start, QString());
    if (chosen.isEmpty())
        return;
    fields_.edtSQLEXPREXE = QDir::toNativeSeparators(chosen);
    emit fieldsChanged();
}

void InstallWizard::bbtnTallozDbClick()
{
    const QString chosen =
        BrowseFolder(QStringLiteral("Adatbázs fájlok helye:"), fields_.edtMdf, false);
    // A result that is empty after trimming is ignored, keeping the previous folder.
    if (chosen.trimmed().isEmpty())
        return;
    fields_.edtMdf = chosen;
    emit fieldsChanged();
}

void InstallWizard::imgWsInstallDblClick()
{
    // Only Shift and Ctrl held together open the hidden data page; any other double-click returns
    // to the welcome page.
    const bool both = services().keys->shift() && services().keys->ctrl();
    showPage(both ? tsAdat : tsUdv);
}

void InstallWizard::imgKeyDblClick()
{
    const int answer =
        EMsgShow(QStringLiteral("Biztsoan lecsréli a jelszót?"), QStringLiteral("&Igen;&Nem"));
    // Only answer 2, "&Nem", cancels; any other return value goes on to replace the password.
    if (answer == 2)
        return;
    const QString password = InstallerSettings::versionSaPassword(fields_.CblDataBaseTyp);
    if (password.isEmpty())
        return; // no entry selected
    fields_.edtSAPWD = password;
    emit fieldsChanged();
}

void InstallWizard::lblSQLEXPREXEDblClick(const QString& labelCaption)
{
    // Field toggling works only while Shift is held.
    if (!services().keys->shift())
        return;
    const QString field = fieldOfLabel(labelCaption);
    if (field.isEmpty())
        return;
    // Flips the field's usable state. For the SA password field the masking follows: an unlocked
    // field shows clear text, a locked one shows asterisks.
    const bool on = !isEnabled(field);
    enabled_.insert(field, on);
    if (field == QLatin1String("edtSAPWD"))
        passwordMasked_ = !on;
    emit stateChanged();
}

// Runs the vendor's setup with the wizard's fields and waits for it.
void InstallWizard::btnInstallClick()
{
    if (!setupValuesAccepted())
        return;
    addStatus(QStringLiteral("MSSQL telepítés indítása ..."));
    const SetupFields f = setupFields();
    // With Shift held, the command built with the second argument true is only displayed; the run
    // itself uses the default form.
    if (services().keys->shift())
        EMsgShow(SetupCommands::install(f, true));
    services().waiter->processEvents();
    // Runs the command waiting and shown, not as a program path; the outcome is kept for
    // lastSetupOutcome.
    lastSetup_ = runner_(SetupCommands::install(f), true, true, false);
    if (!setupSucceeded(SetupOutcome::Action::Install, lastSetup_))
        return;
    addStatus(QStringLiteral("MSSQL telepítés befejezve!"));
    // A success code that asks for a restart adds one more status line.
    if (SetupOutcome::restartDue(lastSetup_.exitCode))
        addStatus(SetupOutcome::restartLine());
    addStatus(kEmpty);
}

// Before the setup starts: an SA password that the server's policy refuses in mixed mode would
// make the setup fail only after many minutes. The operator may go on anyway or correct it.
bool InstallWizard::passwordAccepted()
{
    // Policy checks apply only to the security modes SaPasswordPolicy names; other modes accept
    // any password.
    if (!SaPasswordPolicy::applies(fields_.edtSECURITYMODE))
        return true;
    const QString missing = SaPasswordPolicy::missing(fields_.edtSAPWD);
    if (missing.isEmpty())
        return true;
    // An injected question takes precedence over the dialog, so tests can answer without a window.
    const bool goOn = weakPasswordQuestion_
                          ? weakPasswordQuestion_(missing)
                          : askYesNo(missing + QStringLiteral("\rFolytatja a telepítést ezzel a "
                                                              "jelszóval?"));
    if (!goOn) {
        addStatus(QStringLiteral("A telepítés nem indult el: kérem javítsa az SA jelszót!"));
        addStatus(kEmpty);
    }
    return goOn;
}

// A setup that started but ended with a code other than done (0) or done, restart needed (3010)
// gets a status line and a message naming the code, its meaning and the setup's summary log.
bool InstallWizard::setupSucceeded(SetupOutcome::Action action, const CommandOutcome& outcome)
{
    // A run that never started returns true here, as does any exit code SetupOutcome::succeeded
    // accepts.
    if (!outcome.started || SetupOutcome::succeeded(outcome.exitCode))
        return true;
    // Any other code gets a status line plus a message built from the action, the server type and
    // the code.
    addStatus(SetupOutcome::statusLine(action, outcome.exitCode));
    addStatus(kEmpty);
    EMsgShow(SetupOutcome::message(action, fields_.CblDataBaseTyp, outcome.exitCode));
    return false;
}

// Runs the vendor's removal of the instance and waits for it.
void InstallWizard::btnRemoveClick()
{
    if (!setupValuesAccepted())
        return;
    addStatus("A(z) " + fields_.edtSQLEXPREXE + " eltávolítása...");
    const QString command = SetupCommands::remove(setupFields());
    if (services().keys->shift())
        EMsgShow(command);
    services().waiter->processEvents();
    lastSetup_ = runner_(command, true, true, false);
    if (setupSucceeded(SetupOutcome::Action::Remove, lastSetup_)) {
        addStatus(QStringLiteral("Eltávolítás befejeze!"));
        if (SetupOutcome::restartDue(lastSetup_.exitCode))
            addStatus(SetupOutcome::restartLine());
        addStatus(kEmpty);
    }
    // The exit page follows whether the removal succeeded or not.
    showPage(tsExit);
}

// Creates the application database on the server-level connection, then connects to it.
void InstallWizard::btnCreateClick()
{
    platform::MsQuery& q = *msqMaster_;
    const QString database = fields_.edtDataBase;
    const QString folder = folderWithSep();
    try {
        // mkpath creates every missing parent; a failure becomes a platform::Error and ends in the
        // CREATE message.
        if (!QDir().mkpath(folder))
            throw platform::Error("A(z) " + folder + " könyvtár nem hozható létre!");
        if (services().keys->shift() && services().keys->ctrl())
            setStatementDisplay(q, true);
        // Statements run one at a time in CreateScript's order; the first failing one skips the
        // rest and jumps to the catch.
        for (const QString& statement :
             CreateScript::statements(database, folder, fields_.CblDataBaseTyp)) {
            q.close();
            q.setSQL(statement);
            q.execSQL();
            q.close();
        }
        setStatementDisplay(q, false);
        q.close();
        // The master connection is closed after creation and masterOnline_ cleared;
        // btnConnectClick then sets dbOnline_ for the new database.
        master_.close();
        masterOnline_ = false;
        addStatus("A(z) " + ConnDataBase + " adatbázis létrehozva!");
        addStatus(kEmpty);
        btnConnectClick();
    } catch (const std::exception& e) {
        setStatementDisplay(q, false);
        EMsgShow("Hiba a CREATE alatt!\rEredeti hiba: " + errorText(e));
    }
    // Runs after success and failure alike, so later status lines name the field's database even
    // when btnConnectClick did not run.
    ConnDataBase = fields_.edtDataBase;
}

// Restores the base backup over the application database and records the connection.
void InstallWizard::btnRestoreClick()
{
    addStatus("A(z) " + ConnDataBase + " adatbázis visszaállítása ...");
    // Both flags are cleared first, so any failure below leaves them false unless a later step
    // already set one.
    restored_ = false;
    configWritten_ = false;
    platform::MsQuery& q = *msqMerkant_;
    const QString database = fields_.edtDataBase;
    const QString folder = folderWithSep();
    const QString backup = fields_.edtBak;
    if (services().keys->shift() && services().keys->ctrl())
        setStatementDisplay(q, true);
    try {
        q.close();
        // Switches the query to master so the restore does not run from inside the database it
        // replaces.
        q.setSQL(RestoreScript::useMaster());
        q.execSQL();
        q.close();

        // The file list's first row must be the data file and the second the log file; their
        // logical names are passed to the restore, and fewer than two rows throw.
        q.setSQL(RestoreScript::fileList(backup));
        q.open();
        q.first();
        if (q.eof())
            throw platform::Error(QStringLiteral("A mentés nem tartalmaz adatfájlt!"));
        const QString dataName = q.fieldByName(QStringLiteral("LogicalName")).asString();
        q.next();
        if (q.eof())
            throw platform::Error(QStringLiteral("A mentés nem tartalmaz naplófájlt!"));
        const QString logName = q.fieldByName(QStringLiteral("LogicalName")).asString();
        q.close();

        executeRestore(q, RestoreScript::restore(database, backup, folder, dataName, logName),
                       database);
        setStatementDisplay(q, false);
        q.close();
        restored_ = true;
        addStatus("A(z) " + ConnDataBase + " adatbázis visszaállítva!");
        addStatus(kEmpty);

        // Records the connection in the MSSQL section, then in every SERVERDB1..SERVERDB9 section
        // whose Param0, in upper case, contains "GÉPNÉV".
        ConfigWrite(QStringLiteral("MSSQL"), ConnServer, ConnDataBase, ConnAuthentication,
                    ConnUsername, ConnPassword);
        for (int n = 1; n <= 9; ++n) {
            const QString section = QStringLiteral("SERVERDB") + QString::number(n);
            ConfigRead(section);
            if (Param0.toUpper().contains(QStringLiteral("GÉPNÉV")))
                ConfigWrite(section, ConnServer, ConnDataBase, ConnAuthentication, ConnUsername,
                            ConnPassword);
        }
        // Set only after every write; an exception while writing leaves restored_ true and
        // configWritten_ false.
        configWritten_ = true;
    } catch (const std::exception& e) {
        setStatementDisplay(q, false);
        q.close();
        EMsgShow("Hiba a RESTORE alatt!\rEredeti hiba: " + errorText(e));
    }
}

// Runs the restore statement. When other sessions use the database (server error 3101) the
// operator may have them closed: the database goes to single-user mode, the restore runs once
// more, and the database lets every session in again whatever the second attempt gave.
void InstallWizard::executeRestore(platform::MsQuery& q, const QString& statement,
                                   const QString& database)
{
    // First attempt; success returns without touching the user mode.
    try {
        q.setSQL(statement);
        q.execSQL();
        return;
    } catch (const platform::SqlError& e) {
        // Errors other than 3101 propagate unchanged, and so does the 3101 error when the operator
        // declines.
        if (!e.serverErrors().contains(kDatabaseInUse))
            throw;
        const QString question =
            "A(z) " + database +
            " adatbázist más kapcsolatok is használják, ezért a visszaállítás nem kaphat "
            "kizárólagos hozzáférést.\rLezárja a többi kapcsolatot (a folyamatban lévő munkájuk "
            "elvész), és újra megpróbálja a visszaállítást?";
        const bool close =
            closeSessionsQuestion_ ? closeSessionsQuestion_(question) : askYesNo(question);
        if (!close)
            throw;
    }
    addStatus("A(z) " + database + " adatbázis többi kapcsolatának lezárása ...");
    // The retry runs between the single-user and multi-user statements; an error from singleUser
    // itself propagates before any retry.
    execute(q, RestoreScript::singleUser(database));
    std::exception_ptr failure;
    try {
        q.setSQL(statement);
        q.execSQL();
    } catch (...) {
        failure = std::current_exception();
    }
    // Multi-user mode is always attempted. Its own error surfaces only when the retry succeeded;
    // otherwise the retry's error is the one rethrown.
    try {
        execute(q, RestoreScript::multiUser(database));
    } catch (...) {
        if (!failure)
            throw;
    }
    if (failure)
        std::rethrow_exception(failure);
}
