#pragma once

#include <QString>

// Start-up shared by the family's programs: the seven objects every program has, which the setup
// program follows with its wizard (installer/Startup.h) and the transfer program uses as they are.

// Resets the program-wide state: the globals, the log, the parameter settings and the shared
// colours.
void ResetProgramState();

// Creates the seven objects in order (fLogin, fGlobalDB, fGlobalRutins, fGlobalFTP, fDataModule,
// fKezdoKep, fMerkantRutins), each finishing its creation before the next exists.
// executablePath: the program's path (empty: the running program). No connection is opened.
void CreateProgramObjects(const QString& executablePath = {});

// Deletes the seven objects in reverse order.
void DestroyProgramObjects();
