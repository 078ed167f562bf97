/*
 * Turns a setup program's exit code into operator-facing text. succeeded and restartDue classify
 * the code. meaning looks up a Hungarian explanation: the restart text for every server type, and
 * the Windows Installer table only for type 0. message builds the headline, the code and its
 * meaning, then adds the path and last lines of the setup's summary log. That log is located by
 * summaryLogPath among candidates under each program files folder the environment names.
 */
#include "installer/SetupOutcome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace {

// Windows Installer's documented exit codes, which the SQL Server 2005 setup (a Windows Installer
// package) ends with.
const QHash<int, QString>& windowsInstallerCodes()
{
    // Built once on the first call and then shared. A code missing from the table yields an empty
    // string through QHash::value.
    static const QHash<int, QString> codes = {
        {1601, QStringLiteral("A Windows Installer szolgáltatás nem érhető el.")},
        {1602, QStringLiteral("A telepítést megszakították.")},
        {1603, QStringLiteral("Végzetes hiba történt a telepítés közben (például a jelszó nem "
                              "felel meg a házirendnek, vagy hiányzik egy előfeltétel).")},
        {1604, QStringLiteral("A telepítés felfüggesztve, nem fejeződött be.")},
        {1618, QStringLiteral("Egy másik telepítés már folyamatban van.")},
        {1619, QStringLiteral("A telepítőcsomag nem nyitható meg.")},
        {1620, QStringLiteral("A telepítőcsomag érvénytelen.")},
        {1625, QStringLiteral("A rendszer házirendje tiltja ezt a telepítést.")},
        {1633, QStringLiteral("A telepítőcsomag ezen a processzortípuson nem támogatott.")},
        {1638, QStringLiteral("A termék egy másik változata már telepítve van.")},
        {1639, QStringLiteral("Érvénytelen parancssori paraméter.")},
    };
    return codes;
}

// meaning checks 3010 before the server type, so this text is used for every server type.
const QString kRestartMeaning =
    QStringLiteral("A telepítés sikeres, a befejezéshez a számítógépet újra kell indítani.");

// The setup's folder under the program files folder, per server type.
QString bootstrapLog(int serverType)
{
    // Only the version folder and the letter case of the Log folder differ between types. An
    // unknown type returns an empty tail, for which summaryLogCandidates returns no candidates.
    switch (serverType) {
    case 0:
        return QStringLiteral("Microsoft SQL Server/90/Setup Bootstrap/LOG/Summary.txt");
    case 1:
        return QStringLiteral("Microsoft SQL Server/120/Setup Bootstrap/Log/Summary.txt");
    case 2:
        return QStringLiteral("Microsoft SQL Server/150/Setup Bootstrap/Log/Summary.txt");
    default:
        return {};
    }
}

} // namespace

bool SetupOutcome::succeeded(int exitCode)
{
    return exitCode == 0 || exitCode == kRestartNeeded;
}

QString SetupOutcome::meaning(int serverType, int exitCode)
{
    if (exitCode == kRestartNeeded)
        return kRestartMeaning;
    if (serverType == 0)
        return windowsInstallerCodes().value(exitCode);
    return {};
}

QString SetupOutcome::codeText(int exitCode)
{
    QString text = QString::number(exitCode);
    // Negative codes are shown with their unsigned bit pattern as well. For example, -1 becomes
    // "-1 (0xFFFFFFFF)", while positive codes such as 1603 stay decimal only.
    if (exitCode < 0)
        text += QStringLiteral(" (0x") +
                QString::number(static_cast<quint32>(exitCode), 16).toUpper() + u')';
    return text;
}

QStringList SetupOutcome::summaryLogCandidates(int serverType)
{
    const QString tail = bootstrapLog(serverType);
    if (tail.isEmpty())
        return {};
    QStringList roots;
    // A 32-bit program sees the 64-bit program files folder only as ProgramW6432.
    for (const char* name : {"ProgramW6432", "ProgramFiles", "ProgramFiles(x86)"}) {
        const QString root = qEnvironmentVariable(name);
        if (!root.isEmpty() && !roots.contains(root, Qt::CaseInsensitive))
            roots << root;
    }
    // When no variable is set, the literal text "%ProgramFiles%" is kept unexpanded so that the
    // message still shows where to look.
    if (roots.isEmpty())
        roots << QStringLiteral("%ProgramFiles%");
    QStringList out;
    for (const QString& root : roots)
        out << QDir::toNativeSeparators(QDir::fromNativeSeparators(root) + u'/' + tail);
    return out;
}

QString SetupOutcome::summaryLogPath(int serverType)
{
    const QStringList candidates = summaryLogCandidates(serverType);
    for (const QString& c : candidates)
        if (QFileInfo(c).isFile())
            return c;
    // When there are no candidates, value(0) yields an empty string, and message then mentions no
    // log at all.
    return candidates.value(0);
}

QStringList SetupOutcome::lastLines(const QString& path, int count)
{
    QFile f(path);
    if (count <= 0 || !f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    // The encoding is taken from a byte order mark when one is found; otherwise UTF-8 is assumed.
    const auto encoding = QStringConverter::encodingForData(data);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    QString text = decoder.decode(data);
    // Any leading U+FEFF left after decoding is dropped so that it does not appear in the first
    // line.
    if (!text.isEmpty() && text.front() == QChar(0xFEFF))
        text.remove(0, 1);
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        QString l = line;
        // Trailing whitespace is cut, including the "\r" of CRLF line ends. Lines that are left
        // blank are skipped, so count counts only non-empty lines.
        while (!l.isEmpty() && l.back().isSpace())
            l.chop(1);
        if (!l.trimmed().isEmpty())
            lines << l;
    }
    // With fewer lines than count, mid starts at 0 and returns all of them: 4 lines and count 10
    // give all 4.
    return lines.mid(qMax(0, lines.size() - count));
}

QString SetupOutcome::statusLine(Action action, int exitCode)
{
    const QString what = action == Action::Install ? QStringLiteral("MSSQL telepítés sikertelen!")
                                                   : QStringLiteral("Eltávolítás sikertelen!");
    return what + QStringLiteral(" Kilépési kód: ") + codeText(exitCode);
}

QString SetupOutcome::restartLine()
{
    return QStringLiteral("A befejezéshez a számítógépet újra kell indítani!");
}

QString SetupOutcome::message(Action action, int serverType, int exitCode)
{
    QString m = action == Action::Install ? QStringLiteral("Hiba az MSSQL telepítés alatt!")
                                          : QStringLiteral("Hiba az MSSQL eltávolítás alatt!");
    m += QStringLiteral("\rA telepítő kilépési kódja: ") + codeText(exitCode);
    const QString known = meaning(serverType, exitCode);
    if (!known.isEmpty())
        m += QStringLiteral("\r") + known;
    // An unknown server type has no log path, so the message ends after the code and its meaning.
    const QString log = summaryLogPath(serverType);
    if (log.isEmpty())
        return m;
    const QStringList tail = lastLines(log);
    // An empty tail means the file was missing, unreadable or blank. The path is still shown,
    // labelled as not found.
    if (tail.isEmpty()) {
        m += QStringLiteral("\rA telepítő összegző naplója (nem található): ") + log;
        return m;
    }
    m += QStringLiteral("\rA telepítő összegző naplója: ") + log;
    m += QStringLiteral("\r\rA napló utolsó sorai:\r") + tail.join(u'\r');
    return m;
}
