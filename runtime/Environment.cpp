/*
 * Runtime helpers for version texts, Windows version names, folder picking, listing and deleting
 * files by mask, opening files and addresses with the desktop, and reading numbers written by
 * people. Masks are matched by platform::matchesFileMask. Opening goes through the replaceable
 * shellHandler, which tests swap with SetShellHandler. Messages go through EMsgShow and
 * services().dialogs. GetVersionString also writes the Version globals.
 */
#include "runtime/Environment.h"

#include "platform/memtable/DataSet.h"
#include "platform/os/FileMask.h"
#include "platform/os/FileVersion.h"
#include "platform/os/SystemInfo.h"
#include "runtime/Globals.h"
#include "runtime/Messages.h"
#include "runtime/Services.h"
#include "runtime/Workstation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>

namespace {

// Pads one-digit numbers with a leading zero: 3 gives "03", 12 stays "12".
QString twoDigits(int n)
{
    return n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
}

// Either separator counts on every platform.
bool isSep(QChar c)
{
    return c == '/' || c == '\\';
}

// Starts the target with the desktop's own opener in the request's working folder and returns
// whether the process could be started.
bool defaultShellHandler(const ShellRequest& request)
{
#ifdef Q_OS_WIN
    // The interpreter takes & | < > ^ in an unquoted word as its own signs (a web address with
    // "&" was cut there): the target always stands in quotes, after start's empty window title.
    QProcess p;
    p.setProgram(QStringLiteral("cmd.exe"));
    p.setNativeArguments(QStringLiteral("/c start \"\" \"%1\"").arg(request.target));
    p.setWorkingDirectory(request.workFolder);
    return p.startDetached();
#elif defined(Q_OS_MACOS)
    return QProcess::startDetached(QStringLiteral("open"), {request.target}, request.workFolder);
#else
    return QProcess::startDetached(QStringLiteral("xdg-open"), {request.target},
                                   request.workFolder);
#endif
}

// Used by ShellOpen and OpenFileOrURL; SetShellHandler replaces it, and nullptr restores the
// default.
ShellHandler shellHandler = defaultShellHandler;

// The platform's decimal conversion of a part of a number; false when it is not a number.
bool convertPart(const QString& text, double& value)
{
    bool ok = false;
    // The C locale fixes "." as the decimal point whatever the user's locale; group separators and
    // non-finite results are refused.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    value = c.toDouble(text, &ok);
    return ok && std::isfinite(value);
}

} // namespace

QString GetVersionString(const QString& fileName)
{
    const std::optional<platform::FileVersion> v = platform::readFileVersion(fileName);
    // When the file carries no version, the Version globals keep their earlier values and an empty
    // text comes back.
    if (!v)
        return {};
    VersionMajor = QString::number(v->major);
    VersionMinor = QString::number(v->minor);
    VersionRelease = twoDigits(v->release);
    VersionBuild = twoDigits(v->build);
    VersionCode = VersionMajor + VersionMinor + VersionRelease + VersionBuild;
    return QStringLiteral("Ver.:") + VersionMajor + '.' + VersionMinor + '.' + VersionRelease +
           '.' + VersionBuild + '.';
}

QString VersionToCode(const QString& text)
{
    QString code = text;
    code.remove(QStringLiteral("Ver.:"));
    code.remove('.');
    return code;
}

QString CodeToVersion(const QString& code)
{
    // Characters past the sixth are dropped. A dot follows each kept character except the third
    // and fifth, which pair with the next one: "120345" gives "1.2.03.45.". This matches
    // GetVersionString's layout only while major and minor have one digit each.
    const QString digits = code.left(6);
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        out += digits[i];
        if (i != 2 && i != 4)
            out += '.';
    }
    return out;
}

OsVersionInfo CurrentOsVersion()
{
    const platform::OsVersion v = platform::osVersion();
    OsVersionInfo info;
    // Any family but Win9x and WinNT reads as Other, for which both the name and the long form are
    // empty.
    switch (v.family) {
    case platform::OsFamily::Win9x:
        info.family = OsVersionInfo::Family::Win9x;
        break;
    case platform::OsFamily::WinNT:
        info.family = OsVersionInfo::Family::WinNT;
        break;
    default:
        info.family = OsVersionInfo::Family::Other;
        break;
    }
    info.major = v.major;
    info.minor = v.minor;
    info.build = v.build;
    info.service = v.service;
    return info;
}

QString WindowsVersionName(const OsVersionInfo& os)
{
    using F = OsVersionInfo::Family;
    if (os.family == F::Win9x) {
        // On the 9x line only major version 4 is known. Minor 0, 10 and 90 name 95, 98 and ME. The
        // service text's first letter marks later editions: B or C gives 95 OSR2, A gives 98 SE.
        if (os.major != 4)
            return QStringLiteral("9x version (unknown)");
        switch (os.minor) {
        case 0:
            return os.service.startsWith('B') || os.service.startsWith('C')
                       ? QStringLiteral("95 OSR2")
                       : QStringLiteral("95");
        case 10:
            return os.service.startsWith('A') ? QStringLiteral("98 SE") : QStringLiteral("98");
        case 90:
            return QStringLiteral("ME");
        default:
            return {};
        }
    }
    if (os.family != F::WinNT)
        return {};
    // Any NT major version up to 4 is plain NT; later ones must match a table row exactly, or the
    // name is empty.
    if (os.major <= 4)
        return QStringLiteral("NT");
    struct Entry {
        int major, minor;
        const char* name;
    };
    static const Entry table[] = {
        {5, 0, "2000"},
        {5, 1, "XP"},
        {5, 2, "XP 64-Bit Edition / Server 2003 / Server 2003 R2"},
        {6, 0, "Vista / Server 2008"},
        {6, 1, "7 / Server 2008 R2"},
        {6, 2, "8 / Server 2012"},
        {6, 3, "8.1 / Server 2012 R2"},
        {10, 0, "10 / Server 2016 / Server 2019"},
    };
    for (const Entry& e : table)
        if (e.major == os.major && e.minor == os.minor)
            return QString::fromUtf8(e.name);
    return {};
}

QString WindowsVersionOf(int form, const OsVersionInfo& os)
{
    // Form 0 offers short (1) or long (2) and takes the answer as the form; any other answer gives
    // an empty text.
    if (form == 0) {
        form = EMsgShow(QStringLiteral("Kérem válaszon formátumot:"),
                        QStringLiteral("1:Rövid;2:Hosszú"));
    }
    if (form == 1)
        return QString::number(os.major) + '.' + QString::number(os.minor);
    if (form == 2) {
        if (os.family == OsVersionInfo::Family::Other)
            return {};
        QString text = QStringLiteral("Microsoft Windows ") + WindowsVersionName(os);
        // The Win9x long form is only the prefix and the name; NT adds major, minor, build and the
        // service text.
        if (os.family == OsVersionInfo::Family::WinNT)
            text += QStringLiteral("Version %1.%2 Build %3 %4")
                        .arg(os.major)
                        .arg(os.minor)
                        .arg(os.build)
                        .arg(os.service);
        return text;
    }
    return {};
}

QString WindowsVersion(int form)
{
    return WindowsVersionOf(form, CurrentOsVersion());
}

QString BrowseFolder(const QString& title, const QString& startFolder, bool allowNewFolder)
{
    const QString prompt = title.isEmpty() ? QStringLiteral("Kérem válasszon könyvtárat") : title;
    QString folder = services().dialogs->browseFolder(prompt, startFolder, allowNewFolder);
    if (folder.isEmpty())
        return {};
    // Separators are made native before trimming, so a picked "C:/Data/" ends as "C:\Data", while
    // "C:\" and a one-character root keep their separator.
    folder = QDir::toNativeSeparators(folder);
    // No trailing separator, except for a root ("/", "C:\").
    while (folder.size() > 1 && isSep(folder.back()) && !folder.endsWith(QStringLiteral(":\\")))
        folder.chop(1);
    return folder;
}

QString FindFiles(const QString& folder, const QString& mask)
{
    // The folder is trimmed and one trailing separator is dropped unless it is the whole text; an
    // empty or missing folder gives an empty text.
    QString dir = folder.trimmed();
    if (!dir.isEmpty() && isSep(dir.back()) && dir.size() > 1)
        dir.chop(1);
    if (dir.isEmpty())
        return {};
    const QDir d(dir);
    if (!d.exists())
        return {};
    const QStringList names = d.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    QString out;
    for (const QString& name : names) {
        // Hidden entries are listed, but names beginning with "." are skipped anyway; the output
        // is in directory order, not sorted.
        if (name.startsWith('.'))
            continue;
        if (platform::matchesFileMask(name, mask))
            out += name + QStringLiteral("\r\n");
    }
    return out;
}

QStringList ListFiles(const QString& pathMask)
{
    // The text is split after its last separator: "C:\in\*.txt" gives folder "C:\in\" and mask
    // "*.txt". Without a separator, the current folder is searched. Only bare names come back, and
    // an empty mask gives an empty list.
    int cut = -1;
    for (int i = pathMask.size() - 1; i >= 0; --i)
        if (isSep(pathMask[i])) {
            cut = i;
            break;
        }
    const QString folder = cut < 0 ? QStringLiteral(".") : pathMask.left(cut + 1);
    const QString mask = pathMask.mid(cut + 1);
    const QDir d(folder);
    QStringList out;
    if (mask.isEmpty() || !d.exists())
        return out;
    for (const QString& name :
         d.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted))
        if (platform::matchesFileMask(name, mask))
            out << name;
    return out;
}

void DeleteFiles(const QString& mask, const QString& folder)
{
    // An empty folder or mask deletes nothing, so an empty folder never stands for the current
    // folder.
    if (folder.isEmpty() || mask.isEmpty())
        return;
    const QDir d(folder);
    if (!d.exists())
        return;
    // Every kind of entry but plain folders, which the family's deletion never removes.
    for (const QString& name : d.entryList(
             QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        if (platform::matchesFileMask(name, mask))
            QFile::remove(d.filePath(name)); // inside folder even when its separator is missing
    }
}

void SetShellHandler(ShellHandler handler)
{
    shellHandler = handler ? handler : defaultShellHandler;
}

void ShellOpen(const QString& target, bool show)
{
    QString t = target;
    if ((t.contains('@') || t.size() < 2) && !t.contains(QStringLiteral("http://")))
        t = QStringLiteral("MailTo:") + t;
    shellHandler({t, QString(), show});
}

void OpenFileOrURL(platform::DataSet* dataSet, const QString& fieldName, const QString& text)
{
    QString target = text;
    // With a data set, an empty set opens nothing; otherwise the field of the current row replaces
    // text.
    if (dataSet) {
        if (dataSet->isEmpty())
            return;
        target = dataSet->fieldByName(fieldName).asString();
    }
    const QString lower = target.toLower();
    if (lower.contains(QStringLiteral("http://")) || lower.contains(QStringLiteral("https://"))) {
        ShellOpen(target, true);
        return;
    }
    int cut = -1;
    for (int i = target.size() - 1; i >= 0; --i)
        if (isSep(target[i])) {
            cut = i;
            break;
        }
    // The folder part keeps its trailing separator and becomes the working folder: "C:\docs\a.pdf"
    // opens in "C:\docs\". A target ending in a separator has no file part and opens without the
    // existence check.
    const QString folder = target.left(cut + 1);
    const QString fileName = target.mid(cut + 1);
    if (fileName.isEmpty() || QFileInfo::exists(target)) {
        shellHandler({target, folder, true});
        return;
    }
    EMsgShow(QStringLiteral("A kiválasztott file \"") + target + QStringLiteral("\" nem létezik!"));
}

bool IsNumberText(const QString& text)
{
    // Only digits, ",", "-" and "." are allowed, and a lone sign or separator is refused. The
    // first minus may stand only first or second, so "-5" and "1-" pass but "12-" fails.
    if (text.isEmpty())
        return false;
    if (text == QStringLiteral(",") || text == QStringLiteral("-") || text == QStringLiteral("."))
        return false;
    for (const QChar c : text)
        if (!((c >= '0' && c <= '9') || c == ',' || c == '-' || c == '.'))
            return false;
    const int minus = text.indexOf('-');
    return minus < 0 || minus <= 1;
}

double StrToNumber(const QString& text, bool showError)
{
    QString clean = text;
    // Spaces and any "FT", in any letter case, go first, so "1 234 Ft" reads as 1234.
    clean.remove(' ');
    clean.remove(QStringLiteral("FT"), Qt::CaseInsensitive);

    QString intPart = clean;
    QString fracPart;
    const int dot = clean.indexOf('.');
    if (dot >= 0) {
        intPart = clean.left(dot);
        fracPart = clean.mid(dot + 1);
    }
    // When both appear, the comma split replaces the dot split. The fraction is divided by ten to
    // the power of its length.
    const int comma = clean.indexOf(',');
    if (comma >= 0) {
        intPart = clean.left(comma);
        fracPart = clean.mid(comma + 1);
    }
    const bool negative = intPart.contains('-');
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    if (fracPart.isEmpty())
        fracPart = QStringLiteral("0");
    const double divisor = std::pow(10.0, fracPart.size());
    // The sign comes from the integer part, and multiplying by it twice keeps the fraction on the
    // same side of zero: "-12,5" gives -1 * (12 + 5/10) = -12.5. A part that does not convert
    // gives 0, with a message when showError is set.
    const double sign = negative ? -1.0 : 1.0;

    double intValue = 0, fracValue = 0;
    if (!convertPart(intPart, intValue) || !convertPart(fracPart, fracValue)) {
        if (showError)
            EMsgShow(QStringLiteral("A megadott érték (") + clean + QStringLiteral(") nem szám!"));
        return 0;
    }
    return sign * (intValue * sign + fracValue / divisor);
}

QString FloatToDotStr(double value)
{
    // Fifteen significant digits in general form. The exponent is rewritten, so 1e-07 becomes
    // "1E-7" and 1.5e+20 becomes "1.5E20".
    QString text = QString::number(value, 'g', 15);
    // The family's general format writes exponents as "E", without "+" and leading zeros.
    static const QRegularExpression exponent(QStringLiteral("e([+-])0*(\\d+)$"));
    const QRegularExpressionMatch m = exponent.match(text);
    if (m.hasMatch())
        text = text.left(m.capturedStart()) + 'E' +
               (m.captured(1) == QStringLiteral("-") ? QStringLiteral("-") : QString()) +
               m.captured(2);
    const int comma = text.indexOf(',');
    if (comma >= 0)
        text[comma] = '.';
    text.remove(' ');
    return text;
}

QString PadStr(const QString& text, const QString& pad, int width, bool onLeft,
               const QString& decSep)
{
    QString out = text;
    // An empty pad adds nothing. A longer pad is added whole, so the result may pass width.
    // PadStr("7", "0", 3, true, "") gives "007".
    if (!pad.isEmpty())
        while (out.size() < width)
            out = onLeft ? pad + out : out + pad;
    // Only the first separator of the other kind is swapped; any other decSep leaves the text as
    // it is.
    if (decSep == QStringLiteral(".")) {
        const int i = out.indexOf(',');
        if (i >= 0)
            out[i] = '.';
    } else if (decSep == QStringLiteral(",")) {
        const int i = out.indexOf('.');
        if (i >= 0)
            out[i] = ',';
    }
    return out;
}

bool IsPlainFileName(const QString& name)
{
    // Only the empty and "." tests use the trimmed name; ".." is refused anywhere, so "a..b" fails
    // too.
    return !name.trimmed().isEmpty() && name.trimmed() != QLatin1String(".") &&
           !name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':') &&
           !name.contains(QLatin1String(".."));
}
