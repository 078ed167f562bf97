#pragma once

#include <QString>
#include <QStringList>

// The program log: lines "yyyy.mm.dd hh:nn:ss.zzz message" collected in memory; kind 0 starts a
// new log, kind 1 adds a line, kind 2 adds a line and writes the whole log to
// ProgramDir + "txt" + ProgramName + "Log" [+ yymmdd] [+ TerminalName] + ".txt" (Windows-1250,
// replaced whole). Raises platform::Error when the file cannot be written.
void WriteLog(int kind, const QString& message, bool withDate, bool withTerminal);

// The in-memory log (mLog).
QStringList LogLines();

// Empties the in-memory log (start-up and tests).
void ClearLog();

// The log file's path for the current time.
QString LogFilePath(bool withDate, bool withTerminal);
