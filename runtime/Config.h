#pragma once

#include <QString>

// The family's local settings file "config.ini" in the program folder: sections of ten keys
// "PARAM0" ... "PARAM9". Reading a section fills Param0 ... Param9.

// Path of "config.ini" beside the program. On Windows the whole path is lower-cased (ASCII
// letters only). Where file names are case-sensitive: the lower-cased path when a file exists
// there, else an existing file of the program folder named "config.ini" in any letter case, else
// the program folder as it is followed by "config.ini".
QString ConfigFilePath();

// Creates the file with a single empty line (CR LF) when none exists at the path (empty: the
// standard path). An existing file is left untouched. Raises platform::Error when it cannot be
// written.
void ConfigEnsureFile(const QString& path = {});

// Writes PARAM0 ... PARAM9 of the section; an empty value leaves its key as the file holds it.
// Creates the file and the section when missing. Raises platform::Error when it cannot be written.
void ConfigWrite(const QString& section, const QString& p0, const QString& p1 = {},
                 const QString& p2 = {}, const QString& p3 = {}, const QString& p4 = {},
                 const QString& p5 = {}, const QString& p6 = {}, const QString& p7 = {},
                 const QString& p8 = {}, const QString& p9 = {});

// Fills Param0 ... Param9 from the section (missing keys read as empty). Without a file the
// values keep what they held.
void ConfigRead(const QString& section);
