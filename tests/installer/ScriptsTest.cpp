// Exact texts of the setup commands and of the creation and restore statements.
#include "installer/CreateScript.h"
#include "installer/RestoreScript.h"
#include "installer/SetupCommands.h"
#include "platform/os/Process.h"

#include <gtest/gtest.h>

// Lets gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The values contain no blanks, quotes, percent signs or interpreter metacharacters, so the
// commands built from them stay unquoted. serverType 0 selects the family whose switches are
// KEY=value after /qb; serverType 1 and 2 select the family with /QS and /ACTION switches.
SetupFields defaults(int serverType)
{
    SetupFields f;
    f.serverType = serverType;
    f.setupPath = R"(C:\merkant\install\SQLEXPR.EXE)";
    f.productKey = "AAAAA-BBBBB-CCCCC-DDDDD-EEEEE";
    f.addLocal = "All";
    f.instanceName = "SQLEXPRESSKQ";
    f.securityMode = "SQL";
    f.saPassword = "Kq";
    f.protocols = "0";
    f.remove = "ALL";
    return f;
}

TEST(SetupCommandsTest, InstallWithDefaultsForEachFamily)
{
    EXPECT_EQ(SetupCommands::install(defaults(0)),
              R"(cmd.exe /c Start /wait C:\merkant\install\SQLEXPR.EXE /qb)"
              R"( PIDKEY=AAAAA-BBBBB-CCCCC-DDDDD-EEEEE ADDLOCAL=All INSTANCENAME=SQLEXPRESSKQ)"
              R"( SECURITYMODE=SQL SAPWD=Kq DISABLENETWORKPROTOCOLS=0)");
    // Families 1 and 2 give the same text. The text ends with a blank after the collation switch.
    const QString later =
        R"( /QS /ACTION=Install /FEATURES=SQL /INSTANCENAME=SQLEXPRESSKQ)"
        R"( /IACCEPTSQLSERVERLICENSETERMS /AGTSVCACCOUNT="NT AUTHORITY\Network Service")"
        R"( /ERRORREPORTING=1 /AGTSVCSTARTUPTYPE=Automatic /BROWSERSVCSTARTUPTYPE=Automatic)"
        R"( /SAPWD=Kq /SECURITYMODE=SQL /NPENABLED=1 /TCPENABLED=1)"
        R"( /SQLCOLLATION=Hungarian_CI_AS )";
    for (const int entry : {1, 2}) {
        const QString c = SetupCommands::install(defaults(entry));
        EXPECT_EQ(c, R"(cmd.exe /c Start /wait C:\merkant\install\SQLEXPR.EXE)" + later);
        // The later family does not carry the product key, feature list or protocol fields at all.
        EXPECT_FALSE(c.contains("PIDKEY") || c.contains("ADDLOCAL") ||
                     c.contains("DISABLENETWORKPROTOCOLS"));
    }
}

TEST(SetupCommandsTest, InstallCarriesChangedFields)
{
    SetupFields f = defaults(0);
    f.setupPath = R"(D:\x\SQLEXPR.EXE)";
    f.productKey = "K1";
    f.addLocal = "SQL_Engine";
    f.instanceName = "MASIK";
    f.securityMode = "WIN";
    f.saPassword = "Titok123";
    f.protocols = "2";
    EXPECT_EQ(SetupCommands::install(f),
              R"(cmd.exe /c Start /wait D:\x\SQLEXPR.EXE /qb PIDKEY=K1 ADDLOCAL=SQL_Engine)"
              R"( INSTANCENAME=MASIK SECURITYMODE=WIN SAPWD=Titok123 DISABLENETWORKPROTOCOLS=2)");
    // Switching the same fields to family 2 keeps the instance name, password and security mode,
    // now written as slash switches.
    f.serverType = 2;
    const QString c = SetupCommands::install(f);
    EXPECT_TRUE(c.contains(" /INSTANCENAME=MASIK /IACCEPTSQLSERVERLICENSETERMS"));
    EXPECT_TRUE(c.contains(" /SAPWD=Titok123 /SECURITYMODE=WIN "));
}

TEST(SetupCommandsTest, RemovalForEachFamily)
{
    SetupFields f = defaults(0);
    EXPECT_EQ(SetupCommands::remove(f),
              R"(cmd.exe /c Start /wait C:\merkant\install\SQLEXPR.EXE /qb REMOVE=ALL)"
              R"( INSTANCENAME=SQLEXPRESSKQ)");
    f.remove = "SQL_Engine";
    f.instanceName = "MASIK";
    EXPECT_EQ(SetupCommands::remove(f),
              R"(cmd.exe /c Start /wait C:\merkant\install\SQLEXPR.EXE /qb REMOVE=SQL_Engine)"
              R"( INSTANCENAME=MASIK)");
    // For families 1 and 2 the REMOVE field is ignored, and the feature list is fixed.
    for (const int entry : {1, 2}) {
        f.serverType = entry;
        EXPECT_EQ(SetupCommands::remove(f),
                  R"(cmd.exe /c Start /wait C:\merkant\install\SQLEXPR.EXE /QS)"
                  R"( /Action=Uninstall /FEATURES=SQL,AS,RS,IS,Tools /INSTANCENAME=MASIK)");
    }
}

TEST(SetupCommandsTest, PreviewMasksThePasswordOnly)
{
    for (const int entry : {0, 1}) {
        SetupFields f = defaults(entry);
        f.saPassword = "Titok 123";
        const QString shown = SetupCommands::install(f, true);
        EXPECT_FALSE(shown.contains("Titok")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("SAPWD=" + SetupCommands::passwordMask()));
        // Everything else is the real command.
        QString real = SetupCommands::install(f);
        // The real command quotes "Titok 123" because of its blank. The preview shows the mask in
        // place of the whole quoted value, quotes included, and every other character is
        // identical.
        real.replace("\"Titok 123\"", SetupCommands::passwordMask());
        EXPECT_EQ(shown, real);
    }
}

// Values with blanks or quotes are quoted so that the setup program receives each switch whole;
// the quoted program path gets the start command's empty title.
TEST(SetupCommandsTest, BlanksAndQuotesAreQuotedByTheWindowsRules)
{
    SetupFields f = defaults(0);
    // The blank in the path makes it quoted. Start takes a first quoted argument as a window
    // title, so an empty "" title precedes it.
    f.setupPath = R"(C:\Program Files\Merkant\install\SQLEXPR.EXE)";
    f.saPassword = R"(a b"c\)";
    f.instanceName = "SQL EXPRESS";
    const QString c = SetupCommands::install(f);
    EXPECT_TRUE(c.startsWith(
        R"(cmd.exe /c Start "" /wait "C:\Program Files\Merkant\install\SQLEXPR.EXE" /qb )"))
        << c.toStdString();
    // Splits the command back into the program and the arguments the setup program would receive.
    // This checks the quoting rather than the text.
    const auto inv = platform::Process::interpret(c, true);
    EXPECT_EQ(inv.program, f.setupPath);
    EXPECT_TRUE(inv.wait);
    EXPECT_EQ(inv.arguments,
              QStringList({"/qb", "PIDKEY=AAAAA-BBBBB-CCCCC-DDDDD-EEEEE", "ADDLOCAL=All",
                           "INSTANCENAME=SQL EXPRESS", "SECURITYMODE=SQL", R"(SAPWD=a b"c\)",
                           "DISABLENETWORKPROTOCOLS=0"}));

    f.serverType = 1;
    const auto later = platform::Process::interpret(SetupCommands::install(f), true);
    EXPECT_EQ(later.program, f.setupPath);
    EXPECT_TRUE(later.arguments.contains(R"(/SAPWD=a b"c\)"));
    // The service account is quoted in the command but arrives without quotes.
    EXPECT_TRUE(later.arguments.contains(R"(/AGTSVCACCOUNT=NT AUTHORITY\Network Service)"));
    EXPECT_TRUE(later.arguments.contains("/INSTANCENAME=SQL EXPRESS"));

    const auto removal = platform::Process::interpret(SetupCommands::remove(f), true);
    EXPECT_EQ(removal.program, f.setupPath);
    EXPECT_EQ(removal.arguments.last(), "/INSTANCENAME=SQL EXPRESS");
}

// A value with a metacharacter of the command interpreter but no blank (an SA password "a&b")
// would otherwise make the interpreter end the command there or run what follows: it is quoted,
// and the setup program still receives it whole.
TEST(SetupCommandsTest, InterpreterMetacharactersAreQuoted)
{
    for (const int entry : {0, 2}) {
        SetupFields f = defaults(entry);
        // "a&b" has no blank but is still quoted. The quotes sit right before the switch's closing
        // blank.
        f.saPassword = "a&b";
        const QString c = SetupCommands::install(f);
        EXPECT_TRUE(c.contains(R"(SAPWD="a&b" )")) << c.toStdString();
        EXPECT_TRUE(c.startsWith(R"(cmd.exe /c Start /wait C:\merkant\install\SQLEXPR.EXE )"));
    }

    SetupFields f = defaults(1);
    f.setupPath = R"(C:\R&D\install\SQLEXPR2014_x64_ENU.EXE)";
    // The raw-string delimiter is q because the value contains the sequence )". The value holds
    // several interpreter metacharacters at once.
    f.saPassword = R"q(p|w>1^(x)"&)q";
    f.instanceName = "KQ&1";
    const auto inv = platform::Process::interpret(SetupCommands::install(f), true);
    EXPECT_EQ(inv.program, f.setupPath);
    EXPECT_TRUE(inv.wait);
    // Fourteen arguments: /QS followed by the thirteen switches of the later family. None was
    // split or merged by a metacharacter.
    EXPECT_EQ(inv.arguments.size(), 14);
    EXPECT_TRUE(inv.arguments.contains("/SAPWD=" + f.saPassword));
    EXPECT_TRUE(inv.arguments.contains("/INSTANCENAME=KQ&1"));
    EXPECT_EQ(inv.arguments.last(), "/SQLCOLLATION=Hungarian_CI_AS");

    f.serverType = 0;
    // Family 0's removal quotes "&" in REMOVE and in INSTANCENAME, which still arrive whole.
    f.remove = "SQL&Tools";
    const auto removal = platform::Process::interpret(SetupCommands::remove(f), true);
    EXPECT_EQ(removal.program, f.setupPath);
    EXPECT_EQ(removal.arguments, QStringList({"/qb", "REMOVE=SQL&Tools", "INSTANCENAME=KQ&1"}));
}

// Each option becomes one " ALTER DATABASE [name] SET <option>\r" statement, 22 in all. The
// doubled blank in CURSOR_DEFAULT and the leading blanks of READ_WRITE and MULTI_USER belong to
// the exact text, giving two blanks after SET.
const char* const kOptions[] = {
    "ANSI_NULL_DEFAULT OFF",
    "ANSI_NULLS OFF",
    "ANSI_PADDING OFF",
    "ANSI_WARNINGS OFF",
    "ARITHABORT OFF",
    "AUTO_CLOSE OFF",
    "AUTO_CREATE_STATISTICS ON",
    "AUTO_SHRINK OFF",
    "AUTO_UPDATE_STATISTICS ON",
    "CURSOR_CLOSE_ON_COMMIT OFF",
    "CURSOR_DEFAULT  GLOBAL",
    "CONCAT_NULL_YIELDS_NULL OFF",
    "NUMERIC_ROUNDABORT OFF",
    "QUOTED_IDENTIFIER OFF",
    "RECURSIVE_TRIGGERS OFF",
    "AUTO_UPDATE_STATISTICS_ASYNC OFF",
    "DATE_CORRELATION_OPTIMIZATION OFF",
    "PARAMETERIZATION SIMPLE",
    " READ_WRITE",
    "RECOVERY SIMPLE",
    " MULTI_USER",
    "PAGE_VERIFY CHECKSUM",
};

// The 27 statements for a name and folder without special characters.
QStringList expectedCreate(int entry)
{
    const QString cr = "\r";
    QStringList s;
    // Unlike the later statements, this one has no leading blank and no trailing "\r".
    s << "USE [master]";
    // Family 0 sizes its files in KB and ends the log clause with "\r". Families 1 and 2 use 10/5
    // and 10MB/5MB, and their CREATE statement has no trailing "\r".
    if (entry == 0)
        s << R"( CREATE DATABASE [merkant] ON  PRIMARY ( NAME = N'merkant', FILENAME = N'C:\m\db\merkant.mdf' , SIZE = 3072KB , FILEGROWTH = 1024KB ))" +
                 cr + " LOG ON " + cr +
                 R"( ( NAME = N'merkant_log', FILENAME = N'C:\m\db\merkant_log.ldf' , SIZE = 1024KB , FILEGROWTH = 10%))" +
                 cr;
    else
        s << R"( CREATE DATABASE [merkant] ON  PRIMARY ( NAME = N'merkant', FILENAME = N'C:\m\db\merkant.mdf' , SIZE = 10 , FILEGROWTH = 5 ))" +
                 cr + " LOG ON " + cr +
                 R"( ( NAME = N'merkant_log', FILENAME = N'C:\m\db\merkant_log.ldf' , SIZE = 10MB , FILEGROWTH = 5MB))";
    // The count is USE [master], CREATE, sp_dbcmptlevel, 22 options, USE [merkant] and the
    // filegroup check: 1+1+1+22+1+1 = 27.
    s << " EXEC dbo.sp_dbcmptlevel @dbname=N'merkant', @new_cmptlevel=90" + cr;
    for (const char* o : kOptions)
        s << " ALTER DATABASE [merkant] SET " + QString::fromLatin1(o) + cr;
    s << " USE [merkant]" + cr;
    s << " IF NOT EXISTS (SELECT name FROM sys.filegroups WHERE is_default=1  AND name = "
         "N'PRIMARY') ALTER DATABASE [merkant] MODIFY FILEGROUP [PRIMARY] DEFAULT" +
             cr;
    return s;
}

TEST(SetupCommandsTest, RefusalNamesTheFirstFieldWithAPercentSign)
{
    // The defaults contain no percent sign, so nothing is refused.
    EXPECT_EQ(SetupCommands::refusal(defaults(0)), QString());
    const struct {
        // A pointer to member lets one loop set each field in turn.
        QString SetupFields::*field;
        const char* name;
    } cases[] = {
        {&SetupFields::setupPath, "Az SQLEXPR.EXE indítási helye"},
        {&SetupFields::productKey, "PIDKEY"},
        {&SetupFields::addLocal, "ADDLOCAL"},
        {&SetupFields::instanceName, "INSTANCENAME"},
        {&SetupFields::securityMode, "SECURITYMODE"},
        {&SetupFields::saPassword, "SAPWD"},
        {&SetupFields::protocols, "DISABLENETWORKPROTOCOLS"},
        {&SetupFields::remove, "REMOVE"},
    };
    for (const auto& c : cases) {
        // Family 2 still names PIDKEY, ADDLOCAL and DISABLENETWORKPROTOCOLS when they hold a "%",
        // even though its command does not carry them.
        SetupFields f = defaults(2);
        // "%PATH%" is a form the command interpreter expands; any "%" triggers the refusal.
        f.*c.field = "x%PATH%";
        EXPECT_EQ(SetupCommands::refusal(f),
                  QStringLiteral("A(z) ") + QString::fromUtf8(c.name) +
                      QStringLiteral(" mező értéke nem tartalmazhat %-jelet, mert a "
                                     "parancsértelmező átírná, és a telepítő nem a beírt értéket "
                                     "kapná meg!\r\nKérem javítsa a mezőt."));
    }
}

TEST(CreateScriptTest, TwentySevenStatementsPerFamily)
{
    for (const int entry : {0, 1, 2}) {
        const QStringList got = CreateScript::statements("merkant", R"(C:\m\db\)", entry);
        const QStringList want = expectedCreate(entry);
        // Asserting the size first keeps the index loop within both lists.
        ASSERT_EQ(got.size(), 27);
        for (int i = 0; i < 27; ++i)
            EXPECT_EQ(got[i], want[i]) << "entry " << entry << ", statement " << i + 1;
    }
    // Families 1 and 2 produce identical statements, including for a folder with forward slashes.
    EXPECT_EQ(CreateScript::statements("merkant", "/srv/db/", 1),
              CreateScript::statements("merkant", "/srv/db/", 2));
}

TEST(CreateScriptTest, HostileNamesAreQuoted)
{
    // The name holds "]" and "'"; the folder holds "'" and brackets.
    const QStringList s = CreateScript::statements("a]b'c", R"(C:\o'k\[x]\)", 0);
    // Inside bracketed identifiers only "]" is doubled. Inside N'' literals only "'" is doubled,
    // so the folder's brackets stay as they are.
    EXPECT_TRUE(s[1].startsWith(" CREATE DATABASE [a]]b'c] ON  PRIMARY ( NAME = N'a]b''c',"
                                R"( FILENAME = N'C:\o''k\[x]\a]b''c.mdf' ,)"))
        << s[1].toStdString();
    EXPECT_TRUE(
        s[1].contains(R"(( NAME = N'a]b''c_log', FILENAME = N'C:\o''k\[x]\a]b''c_log.ldf')"));
    EXPECT_EQ(s[2], " EXEC dbo.sp_dbcmptlevel @dbname=N'a]b''c', @new_cmptlevel=90\r");
    EXPECT_EQ(s[3], " ALTER DATABASE [a]]b'c] SET ANSI_NULL_DEFAULT OFF\r");
    // Index 25 is the USE statement (1+1+1+22). Index 26 is the filegroup check.
    EXPECT_EQ(s[25], " USE [a]]b'c]\r");
    EXPECT_TRUE(s[26].endsWith("ALTER DATABASE [a]]b'c] MODIFY FILEGROUP [PRIMARY] DEFAULT\r"));
}

TEST(RestoreScriptTest, ExactTexts)
{
    // Unlike the creation script's statements, useMaster has no trailing "\r".
    EXPECT_EQ(RestoreScript::useMaster(), "USE [master]");
    EXPECT_EQ(RestoreScript::fileList(R"(C:\m\bak\merkant_alap.bak)"),
              R"(RESTORE FILELISTONLY FROM DISK = N'C:\m\bak\merkant_alap.bak' WITH FILE = 1)");
    // Clauses are separated by "\r". The data and log files are the folder followed by the
    // database name plus ".mdf" and "_log.ldf". The doubled backslashes are C++ escapes, not part
    // of the text.
    EXPECT_EQ(RestoreScript::restore("merkant", R"(C:\m\bak\merkant_alap.bak)", R"(C:\m\db\)",
                                     "KQ_Data", "KQ_Naplo"),
              " RESTORE DATABASE [merkant]\r FROM DISK = N'C:\\m\\bak\\merkant_alap.bak'\r"
              " WITH FILE = 1,\r MOVE N'KQ_Data' TO N'C:\\m\\db\\merkant.mdf',\r"
              " MOVE N'KQ_Naplo' TO N'C:\\m\\db\\merkant_log.ldf',\r"
              " KEEP_REPLICATION,  NOUNLOAD,  REPLACE,  STATS = 10");
}

TEST(RestoreScriptTest, HostileNamesAreQuoted)
{
    EXPECT_EQ(RestoreScript::fileList("/b/o'k.bak"),
              "RESTORE FILELISTONLY FROM DISK = N'/b/o''k.bak' WITH FILE = 1");
    // The logical names follow the literal rule: "L'1" becomes 'L''1', while "]" in "L]2" stays
    // single.
    EXPECT_EQ(RestoreScript::restore("x]y", "/b/o'k.bak", "/d'b/", "L'1", "L]2"),
              " RESTORE DATABASE [x]]y]\r FROM DISK = N'/b/o''k.bak'\r WITH FILE = 1,\r"
              " MOVE N'L''1' TO N'/d''b/x]y.mdf',\r MOVE N'L]2' TO N'/d''b/x]y_log.ldf',\r"
              " KEEP_REPLICATION,  NOUNLOAD,  REPLACE,  STATS = 10");
}

} // namespace
