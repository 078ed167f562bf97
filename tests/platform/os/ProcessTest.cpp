#include "platform/os/Process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::Process;

// Readable failure output for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

struct SplitCase {
    const char* line;
    QStringList expected;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, FollowsTheWindowsRuntimeRules)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(Process::splitCommandLine(QString::fromUtf8(c.line)), c.expected) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    ::testing::Values(SplitCase{"prog a b", {"prog", "a", "b"}},
                      SplitCase{"  prog\t a   b  ", {"prog", "a", "b"}}, SplitCase{"", {}},
                      // The program name: quotes group, backslashes are plain.
                      SplitCase{R"("C:\Program Files\x\SQLEXPR.EXE" /qb)",
                                {R"(C:\Program Files\x\SQLEXPR.EXE)", "/qb"}},
                      SplitCase{R"(C:\a\"b c" d)", {R"(C:\a\b c)", "d"}},
                      // Arguments: quotes group and vanish, also in the middle of a word.
                      SplitCase{R"(p /AGTSVCACCOUNT="NT AUTHORITY\Network Service" /X=1)",
                                {"p", R"(/AGTSVCACCOUNT=NT AUTHORITY\Network Service)", "/X=1"}},
                      SplitCase{R"(p "")", {"p", ""}},
                      // Backslashes: literal unless before a quote; 2n before a quote give n and a
                      // delimiter, 2n+1 give n and a literal quote.
                      SplitCase{R"(p a\\b a\"b "a\\" "c\\\"d")",
                                {"p", R"(a\\b)", R"(a"b)", R"(a\)", R"(c\"d)"}},
                      // "" inside quotes is one literal quote.
                      SplitCase{R"(p "a""b" c)", {"p", R"(a"b)", "c"}},
                      SplitCase{"p \"unterminated arg", {"p", "unterminated arg"}}));

TEST(ProcessQuote, PlainArgumentsStayAsTheyAre)
{
    for (const QString a : {"SQLEXPRESSKQ", "/qb", R"(C:\x\y\)", "a'b]c"})
        EXPECT_EQ(Process::quoteArgument(a), a);
    EXPECT_EQ(Process::quoteProgram(R"(C:\merkant\install\SQLEXPR.EXE)"),
              R"(C:\merkant\install\SQLEXPR.EXE)");
}

TEST(ProcessQuote, QuotedArgumentsSplitBackUnchanged)
{
    const QStringList hostile = {
        "",        "a b",       "a\"b",      R"(trailing\ )", R"(C:\Program Files\)",
        R"(x\"y)", R"(\\" "\)", "tab\there", R"(" ")"};
    for (const QString& a : hostile) {
        const QString line = "prog " + Process::quoteArgument(a) + " end";
        EXPECT_EQ(Process::splitCommandLine(line), QStringList({"prog", a, "end"}))
            << a.toStdString();
        // As the value of a switch, the way the setup commands carry it.
        const QString sw = "prog /SAPWD=" + Process::quoteArgument(a);
        EXPECT_EQ(Process::splitCommandLine(sw), QStringList({"prog", "/SAPWD=" + a}))
            << a.toStdString();
    }
    EXPECT_EQ(Process::quoteArgument("a b"), "\"a b\"");
    EXPECT_EQ(Process::quoteProgram(R"(C:\Program Files\SQLEXPR.EXE)"),
              R"("C:\Program Files\SQLEXPR.EXE")");
    EXPECT_EQ(Process::splitCommandLine(Process::quoteProgram("/a b/c d") + " x"),
              QStringList({"/a b/c d", "x"}));
}

struct InterpretCase {
    const char* line;
    bool callerWaits;
    const char* program;
    QStringList arguments;
    bool waits;
};

class InterpretTest : public ::testing::TestWithParam<InterpretCase> {};

TEST_P(InterpretTest, ReadsTheCommandInterpreterPrefix)
{
    const InterpretCase& c = GetParam();
    const Process::Invocation inv = Process::interpret(QString::fromUtf8(c.line), c.callerWaits);
    EXPECT_EQ(inv.program, QString::fromUtf8(c.program)) << c.line;
    EXPECT_EQ(inv.arguments, c.arguments) << c.line;
    EXPECT_EQ(inv.wait, c.waits) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterpretTest,
    ::testing::Values(
        InterpretCase{"cmd.exe /c Start /wait /x/SQLEXPR.EXE /qb INSTANCENAME=A",
                      true,
                      "/x/SQLEXPR.EXE",
                      {"/qb", "INSTANCENAME=A"},
                      true},
        InterpretCase{"CMD.EXE /C start /WAIT prog a", true, "prog", {"a"}, true},
        // Start without /wait does not wait for the program, whatever the caller asked.
        InterpretCase{"cmd.exe /c Start prog a", true, "prog", {"a"}, false},
        // The caller not waiting: nothing waits.
        InterpretCase{"cmd.exe /c Start /wait prog", false, "prog", {}, false},
        // The empty title before /wait and a quoted program path with blanks.
        InterpretCase{R"(cmd.exe /c Start "" /wait "/Program Files/SQLEXPR.EXE" /SAPWD="a b")",
                      true,
                      "/Program Files/SQLEXPR.EXE",
                      {"/SAPWD=a b"},
                      true},
        // Without the empty title the quoted path is taken as the window title, as the
        // interpreter does, and the next word becomes the program.
        InterpretCase{
            R"(cmd.exe /c Start /wait "/Program Files/SQLEXPR.EXE" /qb)", true, "/qb", {}, true},
        // An unquoted path with blanks splits at the first blank.
        InterpretCase{"cmd.exe /c Start /wait /Program Files/SQLEXPR.EXE /qb",
                      true,
                      "/Program",
                      {"Files/SQLEXPR.EXE", "/qb"},
                      true},
        // The interpreter running a command directly waits for it.
        InterpretCase{"cmd /c prog a", true, "prog", {"a"}, true},
        // Any other command line runs as it stands.
        InterpretCase{"prog Start /wait x", true, "prog", {"Start", "/wait", "x"}, true},
        // Behind the interpreter, an unquoted & | < > ends the command; what follows is not part
        // of the program's arguments.
        InterpretCase{"cmd.exe /c Start /wait prog SAPWD=a&b INSTANCENAME=X",
                      true,
                      "prog",
                      {"SAPWD=a"},
                      true},
        InterpretCase{"cmd /c prog a|b", true, "prog", {"a"}, true},
        InterpretCase{"cmd.exe /c Start /wait prog a>out.txt", true, "prog", {"a"}, true},
        InterpretCase{"cmd.exe /c Start /wait prog a<in.txt b", true, "prog", {"a"}, true},
        // "^" makes the next character plain; inside quotes everything is plain.
        InterpretCase{
            "cmd.exe /c Start /wait prog a^&b ^^c (d)", true, "prog", {"a&b", "^c", "(d)"}, true},
        InterpretCase{R"(cmd.exe /c Start /wait prog "a&b|c<d>e^f" x)",
                      true,
                      "prog",
                      {"a&b|c<d>e^f", "x"},
                      true},
        // Without the interpreter nobody reads those characters.
        InterpretCase{"prog a&b ^c", true, "prog", {"a&b", "^c"}, true}));

TEST(ProcessQuote, InterpreterQuotingKeepsPlainValuesAndQuotesMetacharacters)
{
    for (const QString a : {"SQLEXPRESSKQ", "/qb", R"(C:\x\y\)", "a'b]c", "Kq", "Mrk2019#Sql"})
        EXPECT_EQ(Process::quoteForInterpreter(a), a);
    const struct {
        const char* value;
        const char* quoted;
    } cases[] = {
        {"a&b", R"("a&b")"},
        {"a|b", R"("a|b")"},
        {"a<b>c", R"("a<b>c")"},
        {"a^b", R"("a^b")"},
        {"f(x)", R"q("f(x)")q"},
        {"a b", R"("a b")"},
        {R"(a"b&c)", R"(^"a\^"b^&c^")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Process::quoteForInterpreter(QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.quoted))
            << c.value;
    // A program path with a metacharacter is quoted as well.
    EXPECT_EQ(Process::quoteProgram(R"(C:\R&D\SQLEXPR.EXE)"), R"("C:\R&D\SQLEXPR.EXE")");
}

// Every value passes the interpreter and the runtime whole, also next to another quoted value
// (an odd number of quotes in one value must not change how the interpreter reads the next).
TEST(ProcessQuote, InterpreterQuotedValuesArriveWhole)
{
    const QStringList hostile = {"a&b",    "a|b",      "a<b",      "a>b",       "a^b",       "(a)",
                                 R"(a"b)", R"(a"b&c)", R"("&")",   R"(x\"&|y)", R"(a b"c\)", R"(\)",
                                 "^",      "&&",       R"(""|"")", ""};
    for (const QString& a : hostile) {
        const QString line =
            "cmd.exe /c Start \"\" /wait prog /SAPWD=" + Process::quoteForInterpreter(a) +
            " /X=" + Process::quoteForInterpreter("p&q") + " end";
        const Process::Invocation inv = Process::interpret(line, true);
        EXPECT_EQ(inv.program, "prog") << line.toStdString();
        EXPECT_EQ(inv.arguments, QStringList({"/SAPWD=" + a, "/X=p&q", "end"}))
            << line.toStdString();
    }
}

class ProcessStartTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(ProcessStartTest, MissingProgramReportsFileNotFound)
{
    const QString missing = path("no-such-program");
    for (const bool asPath : {true, false}) {
        const auto r = Process::start(missing, asPath, false, true);
        EXPECT_FALSE(r.started);
        EXPECT_EQ(r.error, 2);
    }
#ifdef Q_OS_WIN
    // The real command interpreter starts; its start command then reports the missing program.
    const auto r = Process::start("cmd.exe /c Start /wait merkant-no-such-program-xyz /qb", false,
                                  false, true);
    EXPECT_TRUE(r.started);
    EXPECT_NE(r.exitCode, 0);
#else
    // Not on the search path either, also behind the command interpreter prefix.
    const auto r = Process::start("cmd.exe /c Start /wait merkant-no-such-program-xyz /qb", false,
                                  false, true);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.error, 2);
#endif
}

TEST_F(ProcessStartTest, FileThatIsNotExecutableReportsAccessDenied)
{
    QFile f(path("plain.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a program\n");
    f.close();
    const auto r = Process::start(f.fileName(), true, false, true);
    EXPECT_FALSE(r.started);
#ifdef Q_OS_WIN
    EXPECT_EQ(r.error, 193); // ERROR_BAD_EXE_FORMAT: Windows has no execute permission
#else
    EXPECT_EQ(r.error, 5);
#endif
}

TEST_F(ProcessStartTest, WaitsForTheProgramFoundOnTheSearchPath)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "runs the POSIX shell from the search path; on Windows the wait behind "
                    "\"cmd.exe /c Start /wait\" is checked with the stand-in setup program "
                    "(installer_setup_run_test)";
#endif
    // The marker is written only after a pause: when start returns, it must be there.
    const QString marker = path("done");
    const QString line = "cmd.exe /c Start \"\" /wait sh -c " +
                         Process::quoteArgument("sleep 0.3; echo finished > " + marker) + "";
    const auto r = Process::start(line, false, false, true);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(QFile::exists(marker));
}

TEST_F(ProcessStartTest, ExitCodeIsNotJudged)
{
#ifdef Q_OS_WIN
    const auto r = Process::start("cmd.exe /c exit 7", false, false, true);
    EXPECT_EQ(r.exitCode, 7);
#else
    const auto r = Process::start("sh -c \"exit 7\"", false, false, true);
#endif
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.error, 0);
}

TEST_F(ProcessStartTest, ProgramPathStartsWithoutArguments)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the program that counts its arguments is a POSIX shell script, and Windows "
                    "starts no script as a program";
#endif
    // A program path with a blank is taken whole, not split.
    QDir().mkpath(path("with blank"));
    const QString script = path("with blank/prog.sh");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("#!/bin/sh\necho \"$#\" > \"$0.out\"\n"));
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    const auto r = Process::start(script, true, false, true);
    ASSERT_TRUE(r.started);
    QFile out(script + ".out");
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll().trimmed(), "0");
}

} // namespace
