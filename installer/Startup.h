#pragma once

#include <QString>

// Start-up of the family's program: resets the program-wide state, then creates the eight objects
// in order (fMerkantInstall, fLogin, fGlobalDB, fGlobalRutins, fGlobalFTP, fDataModule, fKezdoKep,
// fMerkantRutins), each finishing its creation before the next exists. executablePath: the
// program's path (empty: the running program). No connection is opened.
void CreateFamilyObjects(const QString& executablePath = {});

// Deletes the eight objects in reverse order and resets the program-wide state.
void DestroyFamilyObjects();
