#pragma once

#include <QString>

// The platform's folder separator: "\\" on Windows, "/" elsewhere.
QString PlatformSep();

// Appends sep (empty: the platform's separator) unless text is empty or already ends with it.
void AddTrailingSep(QString& text, const QString& sep = {});

// Whether name (empty: TerminalName) is one of the maker's workstations, letter case ignored; with
// strict, only the development machines count. The lists are the product settings
// "Workstations/Maker" and "Workstations/Development" (comma-separated, empty by default).
bool IsMakerWorkstation(const QString& name = {}, bool strict = false);

// The program name of an executable file name: on Windows the name without its last four
// characters; elsewhere the name without its extension when it has one.
QString ProgramNameFromFile(const QString& fileName);

// Fills ProgramDir, ProgramName, TerminalName, WindowsUserName and TempTablePrefix from the
// executable's path (empty: the running program).
void FillProgramState(const QString& executablePath = {});
