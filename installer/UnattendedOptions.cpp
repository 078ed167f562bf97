/*
 * Parses the unattended installer's command line into an UnattendedOptions value. A local Parser
 * struct declares every option once and is built anew for both parse and helpText, so the help
 * lists exactly what is accepted. parse stops at the first problem and leaves a Hungarian message
 * in error. The SA password can come only from the first line of a file or from an environment
 * variable, never from an argument.
 */
#include "installer/UnattendedOptions.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Everything about the options is declared once, for parsing and for the help text.
struct Parser {
    // The options are members held by value, and p receives copies of them. The same members are
    // later passed to isSet and value, which find an option by its names.
    QCommandLineParser p;
    QCommandLineOption unattended{QStringLiteral("unattended"),
                                  QStringLiteral("Ablak nélkül, kérdések nélkül futtatja a "
                                                 "telepítő lépéseit.")};
    // A third constructor argument names a value, so the option requires one. Options without it,
    // such as unattended, weakPasswordOk and closeSessions, are plain switches.
    QCommandLineOption serverType{QStringLiteral("server-type"),
                                  QStringLiteral("Az SQL Server változata: 2005, 2014 vagy 2019 "
                                                 "(alapérték: 2005)."),
                                  QStringLiteral("változat")};
    QCommandLineOption instance{QStringLiteral("instance"),
                                QStringLiteral("A példány neve (alapérték: SQLEXPRESSKQ)."),
                                QStringLiteral("név")};
    QCommandLineOption database{QStringLiteral("database"),
                                QStringLiteral("Az adatbázis neve (alapérték: a config.ini "
                                               "MSSQL szakaszából, különben merkant)."),
                                QStringLiteral("név")};
    QCommandLineOption dbFolder{QStringLiteral("db-folder"),
                                QStringLiteral("Az adatbázis fájljainak (mdf+log) helye "
                                               "(alapérték: a program db mappája)."),
                                QStringLiteral("mappa")};
    QCommandLineOption backup{QStringLiteral("backup"),
                              QStringLiteral("Az alap adatok mentése (alapérték: a program bak "
                                             "mappájának egyetlen *_alap.bak fájlja, különben "
                                             "bak/merkant_alap.bak)."),
                              QStringLiteral("fájl")};
    QCommandLineOption setup{QStringLiteral("setup"),
                             QStringLiteral("Az MSSQL telepítő programja (alapérték: a változat "
                                            "szerint az install mappából)."),
                             QStringLiteral("fájl")};
    QCommandLineOption passwordFile{QStringLiteral("sa-password-file"),
                                    QStringLiteral("Az SA jelszót e fájl első sorából olvassa."),
                                    QStringLiteral("fájl")};
    QCommandLineOption passwordEnv{QStringLiteral("sa-password-env"),
                                   QStringLiteral("Az SA jelszót ebből a környezeti változóból "
                                                  "olvassa."),
                                   QStringLiteral("változó")};
    QCommandLineOption weakPasswordOk{QStringLiteral("weak-password-ok"),
                                      QStringLiteral("A telepítés akkor is elindul, ha az SA "
                                                     "jelszó nem felel meg a szerver "
                                                     "jelszószabályának.")};
    QCommandLineOption closeSessions{QStringLiteral("close-sessions"),
                                     QStringLiteral("Ha az adatbázist más kapcsolatok használják, "
                                                    "lezárja őket, és újra megpróbálja a "
                                                    "visszaállítást.")};
    // This is only a placeholder. The constructor replaces it with the option that addHelpOption
    // returns, which answers -h and --help, and -? on Windows.
    QCommandLineOption helpOption{QString()};

    // helpOption can be initialized from p because p is declared first and so is already
    // constructed.
    Parser() : helpOption(p.addHelpOption())
    {
        // The description heads the text that helpText returns.
        p.setApplicationDescription(
            QStringLiteral("Merkant telepítő: az MSSQL szerver és a rendszer adatbázisának "
                           "telepítése.\nA --unattended kapcsolóval ablak nélkül fut, a "
                           "lépések állapotát a szabványos kimenetre írja.\n\n"
                           "Kilépési kódok:\n"
                           "  0  kész\n"
                           "  1  váratlan hiba\n"
                           "  2  hibás paraméterek (semmi nem változott)\n"
                           "  3  a szerver a telepítés után sem érhető el\n"
                           "  4  az adatbázis létrehozása sikertelen\n"
                           "  5  a visszaállítás sikertelen\n"
                           "  6  a config.ini nem írható\n"
                           "  7  az MSSQL telepítő programja nem indult el (semmi nem "
                           "települt)"));
        // In this mode "-unattended" is read like "--unattended". requested follows the same
        // reading.
        p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        p.addOptions({unattended, serverType, instance, database, dbFolder, backup, setup,
                      passwordFile, passwordEnv, weakPasswordOk, closeSessions});
    }
};

// Names under which an operator might try to hand over the password itself.
bool isPasswordValueOption(const QString& argument)
{
    // Matches a whole argument with one or two dashes, in any case, with or without "=value". For
    // example, "--SA-Password=x", "-pwd" and "--sapassword" match. "--sa-password-file" does not
    // match, because the pattern is anchored at the end.
    static const QRegularExpression re(
        QStringLiteral("^--?(sa-?password|sapwd|password|pwd)(=.*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(argument).hasMatch();
}

// An instance name as the vendor's setup takes it: at most 16 characters, a letter or "_" first,
// then letters, digits, "_" or "$".
bool validInstanceName(const QString& name)
{
    // For example, "SQLEXPRESSKQ" passes, "1inst" fails on its first character, and a 17-character
    // name fails on its length.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]{0,15}$"));
    return re.match(name).hasMatch();
}

QString readPasswordFile(const QString& path, QString& error)
{
    QFile f(path);
    // A missing path, a directory and a file that cannot be opened all give the same message.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Az SA jelszó fájlja nem olvasható: ") + path;
        return {};
    }
    // The file is always decoded as UTF-8. A leading U+FEFF from a byte order mark is removed so
    // that it does not become part of the password.
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Only the first line counts, and every "\r" in it is removed so that CRLF files work. Other
    // whitespace, including trailing blanks, stays in the password.
    const QString line = text.section(u'\n', 0, 0).remove(u'\r');
    // An empty first line sets error but is still returned. Callers must test error, not the
    // result.
    if (line.isEmpty())
        error = QStringLiteral("Az SA jelszó fájljának első sora üres: ") + path;
    return line;
}

} // namespace

bool UnattendedOptions::requested(const QStringList& arguments)
{
    // The first argument is the program path and is skipped. Without full parsing, only the mode
    // switch or a help request is looked for.
    for (const QString& a : arguments.mid(1)) {
        // The parser also takes a long option written with one dash ("-unattended").
        const QString longForm = a.startsWith(QLatin1String("--")) ? a : u'-' + a;
        if (longForm == modeSwitch() || longForm == QLatin1String("--help") ||
            a == QLatin1String("-h") || a == QLatin1String("-?"))
            return true;
    }
    return false;
}

QString UnattendedOptions::missingSetupText(const QString& path)
{
    return QStringLiteral("Az MSSQL telepítő programja nem található: ") + path;
}

// A fresh Parser has the same option set that parse uses.
QString UnattendedOptions::helpText()
{
    Parser parser;
    return parser.p.helpText();
}

UnattendedOptions UnattendedOptions::parse(const QStringList& arguments)
{
    UnattendedOptions o;
    // This check runs before parsing, so such an argument gets a message that points to the file
    // and environment options instead of the parser's unknown-option error.
    for (const QString& a : arguments.mid(1)) {
        if (isPasswordValueOption(a)) {
            o.error = QStringLiteral("Az SA jelszó nem adható meg a parancssorban (a gép más "
                                     "felhasználói is láthatják); használja a --sa-password-file "
                                     "vagy a --sa-password-env kapcsolót.");
            return o;
        }
    }
    Parser parser;
    // parse fails on an unknown option or a missing value, and errorText describes the failure.
    if (!parser.p.parse(arguments)) {
        o.error = parser.p.errorText();
        return o;
    }
    // Help wins over every later check, even without --unattended.
    if (parser.p.isSet(parser.helpOption)) {
        o.help = true;
        return o;
    }
    // Without the mode switch no other option is accepted. A command line with no options at all
    // also ends here with this error.
    if (!parser.p.isSet(parser.unattended)) {
        o.error = QStringLiteral("A parancssori kapcsolók csak a --unattended kapcsolóval együtt "
                                 "használhatók.");
        return o;
    }
    if (!parser.p.positionalArguments().isEmpty()) {
        o.error = QStringLiteral("Ismeretlen paraméter: ") + parser.p.positionalArguments().first();
        return o;
    }

    if (parser.p.isSet(parser.serverType)) {
        const QString v = parser.p.value(parser.serverType).trimmed();
        static const QStringList versions = {QStringLiteral("2005"), QStringLiteral("2014"),
                                             QStringLiteral("2019")};
        // The position in versions is the server type: "2014" gives 1, and anything else gives -1
        // and an error. The value is trimmed first, so " 2019 " is accepted.
        o.serverType = static_cast<int>(versions.indexOf(v));
        if (o.serverType < 0) {
            o.error = QStringLiteral("Ismeretlen szerver változat: ") + v +
                      QStringLiteral(" (2005, 2014 vagy 2019 lehet).");
            return o;
        }
    }
    if (parser.p.isSet(parser.instance)) {
        // Unlike the server type, the instance name is not trimmed, so a leading blank fails
        // validation.
        o.instance = parser.p.value(parser.instance);
        if (!validInstanceName(o.instance)) {
            o.error = QStringLiteral("Érvénytelen példánynév: ") + o.instance +
                      QStringLiteral(" (legfeljebb 16 karakter: betű vagy _ az elején, utána "
                                     "betű, számjegy, _ vagy $).");
            return o;
        }
    }
    if (parser.p.isSet(parser.database)) {
        o.database = parser.p.value(parser.database);
        // An all-blank name is refused, but a name with surrounding blanks is kept as typed. The
        // 128 limit counts UTF-16 units.
        if (o.database.trimmed().isEmpty() || o.database.size() > 128) {
            o.error = QStringLiteral("Az adatbázis neve üres vagy hosszabb 128 karakternél.");
            return o;
        }
    }
    if (parser.p.isSet(parser.dbFolder)) {
        o.dbFolder = parser.p.value(parser.dbFolder);
        if (o.dbFolder.trimmed().isEmpty()) {
            o.error = QStringLiteral("Az adatbázis fájljainak helye nem lehet üres.");
            return o;
        }
    }
    if (parser.p.isSet(parser.backup)) {
        o.backup = parser.p.value(parser.backup);
        // The backup and setup paths must already be files; a directory is refused.
        if (!QFileInfo(o.backup).isFile()) {
            o.error = QStringLiteral("A mentés fájlja nem található: ") + o.backup;
            return o;
        }
    }
    if (parser.p.isSet(parser.setup)) {
        o.setupProgram = parser.p.value(parser.setup);
        if (!QFileInfo(o.setupProgram).isFile()) {
            o.error = missingSetupText(o.setupProgram);
            return o;
        }
    }
    const bool fromFile = parser.p.isSet(parser.passwordFile);
    const bool fromEnv = parser.p.isSet(parser.passwordEnv);
    // Giving both sources is refused, so that it is never unclear which password is used.
    if (fromFile && fromEnv) {
        o.error = QStringLiteral("Az SA jelszó vagy fájlból, vagy környezeti változóból jöhet, "
                                 "nem mindkettőből.");
        return o;
    }
    if (fromFile) {
        // readPasswordFile reports through o.error. A non-empty error means the file was
        // unreadable or its first line was empty.
        o.saPassword = readPasswordFile(parser.p.value(parser.passwordFile), o.error);
        if (!o.error.isEmpty())
            return o;
        o.hasSaPassword = true;
    }
    if (fromEnv) {
        const QString name = parser.p.value(parser.passwordEnv);
        // The variable name is converted with the local 8-bit encoding. An unset variable and an
        // empty one are refused alike.
        o.saPassword = qEnvironmentVariable(name.toLocal8Bit().constData());
        if (o.saPassword.isEmpty()) {
            o.error = QStringLiteral("A(z) ") + name +
                      QStringLiteral(" környezeti változó nincs beállítva vagy üres.");
            return o;
        }
        o.hasSaPassword = true;
    }
    // These two switches are only checked for presence and take no value.
    o.weakPasswordOk = parser.p.isSet(parser.weakPasswordOk);
    o.closeSessions = parser.p.isSet(parser.closeSessions);
    return o;
}
