#pragma once

#include "sample/MintaBeallitas.h"

#include <QString>

// Start-up and end of the sample program, shared by main() and the tests.

// The program's short name in PROGRAM.
extern const QString MintaProgramNev; // "MINTA"

// Creates the family's eight objects for the executable, starts the log, makes config.ini and (on
// the first start) the embedded database ready, chooses the SQL backend (the database file, or
// SQL Server through ODBC in worker threads), opens the application connection and prepares the
// login dialog. False when the program cannot go on; the reason has been shown.
bool MintaIndul(const QString& executablePath, const MintaParancssor& parancssor);

// After the login dialog closed: true when a user logged in (BelepesAzon holds an identifier).
// The current-user state is then set: FelhJog from the user's right, CsopJog from the group,
// AuditUserName from the user's name.
bool MintaBelepett();

// The main window's caption: "Merkant minta - " and the version text.
QString MintaCaption();

// The connection the program runs on.
const MintaKapcsolat& MintaAktKapcsolat();

// Writes the log, destroys the objects and puts the SQL backend back.
void MintaLeall();
