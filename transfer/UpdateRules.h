#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Rules of the update process that need no server: package choice by version, size texts,
// update modes and categories, and the change information split.

// Update package patterns: a product name followed by six literal question marks and ".zip".
extern const QStringList UpdatePackagePatterns;

// The newest package among names (sorted ascending, letter case ignored, before the call).
struct PackageChoice {
    QString name;        // the best name, or the last examined name when none had a version
    QString bestVersion; // "000000" when none had a version
    QString ownCode;     // the program's code as adjusted for the last examined name
    bool found = false;  // a name with a numeric version was found
    // Whether the best version is above the program's own code (as integers).
    bool newer() const;
};
// A version of four digits is one of the "11" series: "11" goes before it and replaces the first
// two digits of the program's own code, so that both compare in the same series.
void ApplyShortVersionRule(QString& version, QString& ownCode);
// ownCode: the program's version code; product: its name (removed in lower case from each name).
PackageChoice ChoosePackage(const QStringList& sortedNames, const QString& product,
                            const QString& ownCode);
// Names sorted ascending, letter case ignored.
QStringList SortedNames(QStringList names);
// Whether a name a server gave can name one local file: a plain file name (IsPlainFileName)
// without the wildcards "*" and "?", so that it never acts as a mask on the local folder.
bool IsServerFileName(const QString& name);
// The refusal of such a name, for the record's error text: with the name, or without it (nullopt)
// where the message around it names the file already (the HTTP mode's download).
QString ServerFileNameError(const std::optional<QString>& name);
// Raises platform::Error with ServerFileNameError when a name a server gave is no
// IsServerFileName.
void RequireServerFileName(const QString& name);

// "999 bytes", "1,00 Kb", "2,50 Mb" with the system's decimal separator.
QString MeretSzoveg(qint64 bytes);

// Update modes as stored in "PARAM0" of "KQFTP".
extern const QString ModeFull, ModeTxt, ModeNone; // "fullupdate", "txtupdate", "noupdate"
// Radio button (0..2) of a stored mode; anything unknown selects the first.
int RadioOfMode(const QString& mode);
// Mode of the last checked radio button (checked[0..2]); "fullupdate" when none is checked.
QString ModeOfRadios(const std::array<bool, 3>& checked);

// Update categories in screen order.
struct UpdateCategory {
    QString caption;
    QString code; // empty: adds nothing
    bool enabled;
};
extern const std::array<UpdateCategory, 9> UpdateCategories;
// Preset of the combo box value ("alap", "teljes", "ures"); false when the value is none of them.
bool UpdatePreset(const QString& value, std::array<bool, 9>& checked);
// "," followed by the code of every checked category, in table order.
QString UpdateKategoriakOf(const std::array<bool, 9>& checked);

// Change information: "updatetxt_" + program + ".ini" in lower case.
QString ChangeInfoFileName(const QString& programName);
// The lines of a change information text (CR LF or LF); a closing line break adds no line.
QStringList ChangeInfoLines(const QString& text);
// Splits the lines into those of versions newer than ownCode (upper) and the rest (lower).
void SplitChangeInfo(const QStringList& lines, const QString& ownCode, QStringList& upper,
                     QStringList& lower);
