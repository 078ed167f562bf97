#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TUserTables;

// The login dialog's logic without a window: which program it runs for, the group and user lists,
// the chosen user, the password check with its three attempts, and the login identifier it leaves
// in BelepesAzon. One instance lives as long as the dialog; its state carries over from one
// showing to the next (only the attempts start again).
class TLoginLogic {
public:
    // Reads the "DATABASE" section of config.ini and opens the small data module's connection
    // from it; true when connected (ConfigConnected).
    using ConnectFn = std::function<bool()>;
    // The user tables to work on; by default those of the shared routines object.
    using TablesFn = std::function<TUserTables*()>;

    explicit TLoginLogic(ConnectFn connect = {}, TablesFn tables = {});

    // What Belépés asks the window to do next.
    enum class Outcome {
        Close,      // BelepesAzon is set; the dialog closes
        FocusGroup, // no group given
        FocusUser,  // no user given
        Stay        // wrong password, attempts remain
    };

    // The window caption for a program.
    static QString Caption(const QString& programName);
    // A showing: resets the attempts, connects, reloads the user tables, finds the program and
    // fills the group list (csopItems). A failing table load raises its error after the group
    // list was emptied.
    void FormShow(const QString& programName);
    // Fills csopItems with the groups of the program (and those of every program).
    void CsopFeltolt();
    // A group chosen from the list ("virtual"): takes its id and fills the user list.
    void CsopValasztas(const QString& csopText);
    // Fills felhItems with the users of the program and the chosen group; the user table stays
    // restricted to them.
    void FelhFeltolt();
    // A user chosen from the list (cbNevSelect): takes the user's name, password, right and
    // identifier (eAzon) and the right's name (eJog).
    void cbNevSelect(const QString& felhText);
    // Belépés with the texts of the group box, the user box and the password field.
    Outcome bBelepesClick(const QString& csopText, const QString& felhText, const QString& jelszo);

    // The identifier of a user: each id padded on the left with "0" to three characters (longer
    // ids in full), joined.
    static QString Azonosito(qint64 progId, qint64 csopId, qint64 felhId);

    // Login state.
    QString ProgId;     // PROG_ID of the running program; empty until found
    QString CsopId;     // CSOP_ID of the group last chosen
    QString FelhNev;    // FELH_NEV of the user last chosen
    QString FelhJelszo; // FELH_JELSZO of the user last chosen, as stored
    QString JogId;      // FELH_JOG_ID of the user last chosen
    int Probalkozas = 3;

    // What the window shows.
    QStringList csopItems;
    QStringList felhItems;
    QString eAzon;
    QString eJog;

private:
    TUserTables& tables() const;

    ConnectFn connect_;
    TablesFn tables_;
};
