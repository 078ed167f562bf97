/*
 * Update rules that need no connection. ChoosePackage scans names sorted by SortedNames, strips
 * the product name and ".zip" to leave a version, applies the four-digit rule and keeps the
 * largest numeric version, which PackageChoice::newer then compares with the program's code.
 * Stored mode strings map to the three radio buttons and back, while UpdatePreset and
 * UpdateKategoriakOf turn the combo value and the category ticks into the stored code list. The
 * change information text is split into lines, and those lines are divided by their section header
 * against the program's code.
 */
#include "transfer/UpdateRules.h"

#include "platform/Error.h"
#include "runtime/Environment.h"

#include <QLocale>

#include <algorithm>

const QStringList UpdatePackagePatterns = {
    QStringLiteral("merkant??????.zip"), QStringLiteral("merkantzelor??????.zip"),
    QStringLiteral("merkant_vandor??????.zip"), QStringLiteral("quantelo??????.zip")};

const QString ModeFull = QStringLiteral("fullupdate");
const QString ModeTxt = QStringLiteral("txtupdate");
const QString ModeNone = QStringLiteral("noupdate");

const std::array<UpdateCategory, 9> UpdateCategories = {{
    {QStringLiteral("Program"), QStringLiteral("EXE,"), true},
    {QStringLiteral("Verzió információk"), QStringLiteral("INFO,"), true},
    {QStringLiteral("Riportok"), QStringLiteral("FR3,"), true},
    {QStringLiteral("SQL"), QStringLiteral("SQL,"), true},
    {QStringLiteral("Képek"), QStringLiteral("IMG,"), true},
    {QStringLiteral("Lekérdezések"), QStringLiteral("LEKALT,"), true},
    {QStringLiteral("Lekérdezés szűrök"), QStringLiteral("LEKALTSZUR,"), true},
    {QStringLiteral("Mezőnevek"), QStringLiteral("MEZOMEGNEV,"), true},
    {QStringLiteral("Menüpontok"), QString(), false},
}};

bool PackageChoice::newer() const
{
    // Both sides go through toLongLong, which yields 0 for text that is not a number; with no
    // version found the best is "000000", so newer is false for any code that is not negative.
    return ownCode.toLongLong() < bestVersion.toLongLong();
}

void ApplyShortVersionRule(QString& version, QString& ownCode)
{
    // Example: version "1205" with own code "100830" becomes "111205" against "110830".
    if (version.size() != 4)
        return;
    version = QStringLiteral("11") + version;
    ownCode = QStringLiteral("11") + ownCode.mid(2);
}

PackageChoice ChoosePackage(const QStringList& sortedNames, const QString& product,
                            const QString& ownCode)
{
    PackageChoice c;
    // Starting at "000000" means only versions above 0 can be chosen.
    c.bestVersion = QStringLiteral("000000");
    c.ownCode = ownCode;
    QString bestName;
    const QString lowerProduct = product.toLower();
    for (const QString& raw : sortedNames) {
        c.name = raw.trimmed();
        // Reset for every name, so the short-version rule always starts from the caller's code.
        c.ownCode = ownCode;
        QString version = c.name;
        // The lower-cased product is searched case-sensitively, and only its first occurrence is
        // removed: product "Merkant" turns "merkant120501.zip" into "120501".
        const int p = version.indexOf(lowerProduct, 0, Qt::CaseSensitive);
        if (p >= 0 && !lowerProduct.isEmpty())
            version.remove(p, lowerProduct.size());
        const int z = version.indexOf(QStringLiteral(".zip"), 0, Qt::CaseSensitive);
        if (z >= 0)
            version.remove(z, 4);
        ApplyShortVersionRule(version, c.ownCode);
        bool ok = false;
        const qlonglong value = version.toLongLong(&ok);
        // A strictly larger value is needed, so among equal versions the first name in sorted
        // order is kept.
        if (IsNumberText(version) && ok && value > c.bestVersion.toLongLong()) {
            c.bestVersion = version;
            bestName = c.name;
        }
    }
    // With no numeric version found, c.name stays at the last trimmed name and found stays false.
    if (!bestName.isEmpty()) {
        c.name = bestName;
        c.found = true;
    }
    return c;
}

bool IsServerFileName(const QString& name)
{
    return IsPlainFileName(name) && !name.contains(QLatin1Char('*')) &&
           !name.contains(QLatin1Char('?'));
}

QString ServerFileNameError(const std::optional<QString>& name)
{
    const QString refusal = QStringLiteral("A szerver érvénytelen fájlnevet adott");
    return name ? refusal + QStringLiteral(": \"") + *name + QLatin1Char('"')
                : refusal + QLatin1Char('.');
}

void RequireServerFileName(const QString& name)
{
    if (!IsServerFileName(name))
        throw platform::Error(ServerFileNameError(name));
}

QStringList SortedNames(QStringList names)
{
    // Stable sort: names that differ only in letter case keep their input order.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QString MeretSzoveg(qint64 bytes)
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The steps are decimal (1000, not 1024): 1536 bytes gives "1,54 Kb" under a comma locale;
    // group separators are never used, and under 1000 the number is written without the locale.
    if (bytes >= 1000000)
        return locale.toString(bytes / 1000000.0, 'f', 2) + QStringLiteral(" Mb");
    if (bytes >= 1000)
        return locale.toString(bytes / 1000.0, 'f', 2) + QStringLiteral(" Kb");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

int RadioOfMode(const QString& mode)
{
    if (mode == ModeTxt)
        return 1;
    if (mode == ModeNone)
        return 2;
    // Unknown texts, the empty one among them, select the first button, as ModeFull does.
    return 0;
}

QString ModeOfRadios(const std::array<bool, 3>& checked)
{
    QString mode = ModeFull;
    // Later checks overwrite earlier ones, so {true, false, true} gives ModeNone.
    if (checked[0])
        mode = ModeFull;
    if (checked[1])
        mode = ModeTxt;
    if (checked[2])
        mode = ModeNone;
    return mode;
}

bool UpdatePreset(const QString& value, std::array<bool, 9>& checked)
{
    // On an unknown value checked is left unchanged.
    if (value == QLatin1String("alap"))
        checked = {true, true, true, true, false, true, false, true, false};
    else if (value == QLatin1String("teljes"))
        checked = {true, true, true, true, true, true, true, true, true};
    else if (value == QLatin1String("ures"))
        checked = {false, false, false, false, false, false, false, false, false};
    else
        return false;
    return true;
}

QString UpdateKategoriakOf(const std::array<bool, 9>& checked)
{
    // Each code ends in a comma, so the "alap" preset yields
    // ",EXE,INFO,FR3,SQL,LEKALT,MEZOMEGNEV,"; the ninth category adds nothing.
    QString list = QStringLiteral(",");
    for (size_t i = 0; i < UpdateCategories.size(); ++i)
        if (checked[i])
            list += UpdateCategories[i].code;
    return list;
}

QString ChangeInfoFileName(const QString& programName)
{
    return (QStringLiteral("updatetxt_") + programName + QStringLiteral(".ini")).toLower();
}

QStringList ChangeInfoLines(const QString& text)
{
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = normal.split(QLatin1Char('\n'));
    // "a\r\nb\r\n" gives ["a", "b"]; an empty text gives an empty list, because its single empty
    // line is removed.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void SplitChangeInfo(const QStringList& lines, const QString& ownCode, QStringList& upper,
                     QStringList& lower)
{
    QString section;
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        // The section is the six characters after "[" and holds until the next header; lines
        // before any header have an empty section, which no code is less than, so they go to
        // lower. With own code "120501", the lines of section "121001", its header line included,
        // go to upper.
        if (t.startsWith(QLatin1Char('[')))
            section = t.mid(1, 6);
        // Plain text comparison, character codes from the left.
        if (ownCode < section)
            upper << line;
        else
            lower << line;
    }
}
