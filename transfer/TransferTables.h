#pragma once

#include <QString>

namespace platform {
class MemTable;
}

// The operation list (cdsGlobalFtp) and the status list (cdsMuvelet) of the transfer window.

// File name of the operation list handed to the separate transfer program.
extern const QString ListFileName; // "cdsGlobalFtp.cds"

// (Re)creates the operation table with its eleven fields, open and empty.
void MuveletTablaLetrehoz(platform::MemTable& table);
// (Re)creates the status table with its four fields, open and empty.
void StatuszTablaLetrehoz(platform::MemTable& table);

// Saves the operation table whole to path, readable and writable by the user alone (it carries
// passwords). Raises platform::Error when it cannot be written.
void SaveListFile(platform::MemTable& table, const QString& path);

// Loads a list file into the operation table. A file that cannot be read, or that holds no
// operation list (one of the eleven fields missing), raises platform::Error and leaves the
// table open and empty.
void LoadListFile(platform::MemTable& table, const QString& path);

// Whether a first command-line argument names a list file (exact, case-sensitive).
bool NamesListFile(const QString& argument);
