// The transfer module's rules that need no server: the two lists, status rows, package choice,
// size texts, update settings, change information and the entry checks of single operations.
#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "runtime/Config.h"
#include "runtime/Environment.h"
#include "runtime/Globals.h"
#include "runtime/RuntimeFixture.h"
#include "transfer/GlobalFtpLogic.h"
#include "transfer/TransferTables.h"
#include "transfer/UpdateRules.h"

#include <QLocale>

namespace {

// Takes the window's place: refresh and destroyWindow do nothing, while showWindow and closeWindow
// leave a trace the tests read back. A test can thus tell whether the window was shown, whether
// modally, and how often it was closed.
class NullView : public TransferView {
public:
    void refresh() override {}
    void showWindow(bool modal) override { shows.push_back(modal); }
    void closeWindow() override { ++closes; }
    void destroyWindow() override {}
    // One entry per showWindow call, in call order, holding its modal flag; {true} means a single
    // modal showing.
    std::vector<bool> shows;
    // Count of closeWindow calls, read to tell whether the question at the end of a run let the
    // window close.
    int closes = 0;
};

// Each test gets a fresh runtime and a GlobalFtpLogic wired to the recording view. The program
// name and the FTP server, user and password globals are given non-empty values.
class TransferRules : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        ProgramName = QStringLiteral("merkant");
        g_ftpserver = QStringLiteral("ftp.example");
        g_ftpuser = QStringLiteral("u");
        g_ftppwd = QStringLiteral("p");
        // The view and the version hook are set before FormCreate is called. FormCreate gets an
        // empty argument, which names no list file (see the "" case of NamesListFile below).
        logic.view = &view;
        // The own version the package and change-information cases compare against: with it,
        // [010600] counts as not yet installed and [010512] as installed.
        logic.ownVersionCode = [] { return QStringLiteral("010512"); };
        logic.FormCreate({});
    }
    NullView view;
    GlobalFtpLogic logic;
};

// Field names in definition order, so comparing two results also checks the order of the fields.
QStringList fieldNames(const platform::MemTable& t)
{
    QStringList out;
    for (const auto& d : t.fieldDefs())
        out << d.name;
    return out;
}

} // namespace

// The operation list has eleven fields and the status list four, in exactly this order.
// Re-creating with MuveletTablaLetrehoz drops the record just posted but leaves the table open.
TEST_F(TransferRules, ListsAreCreatedOpenAndEmptyWithTheirFields)
{
    EXPECT_EQ(fieldNames(logic.cdsGlobalFtp),
              QStringList({"MUVELET", "MYFILE", "PCUTVONAL", "FTPUTVONAL", "FTPSERVER", "FTPUSER",
                           "FTPPWD", "AZONOSITO", "SIKERES", "HDDTORLES", "FTPTORLES"}));
    EXPECT_EQ(fieldNames(logic.cdsMuvelet), QStringList({"JEL", "MUVMEGNEV", "HIBA", "HIBAMEMO"}));
    EXPECT_TRUE(logic.cdsGlobalFtp.active());
    logic.cdsGlobalFtp.append();
    logic.cdsGlobalFtp.fieldByName("MUVELET").setValue("UPLOAD");
    logic.cdsGlobalFtp.post();
    MuveletTablaLetrehoz(logic.cdsGlobalFtp); // re-creating empties it
    EXPECT_EQ(logic.cdsGlobalFtp.recordCount(), 0);
    EXPECT_TRUE(logic.cdsGlobalFtp.active());
}

TEST_F(TransferRules, ListFileKeepsEveryFieldAndIsPrivate)
{
    auto& t = logic.cdsGlobalFtp;
    t.append();
    t.fieldByName("MUVELET").setValue("DOWNLOAD");
    t.fieldByName("MYFILE").setValue("árvíztűrő.zip");
    t.fieldByName("FTPPWD").setValue("titok");
    t.fieldByName("HDDTORLES").setValue(true);
    t.post();
    // The file holds the FTP password. Off Windows, no group or other bit, read or write, may
    // remain on it.
    const QString file = path(ListFileName);
    SaveListFile(t, file);
#ifndef Q_OS_WIN // Windows keeps who may read a file in its access list, which these bits do not
                 // show
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                               QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
#endif
    // Reading back into an empty table must restore the same fields in the same order, together
    // with the accented name, the password and the boolean.
    platform::MemTable back;
    back.loadFromFile(file);
    EXPECT_EQ(fieldNames(back), fieldNames(t));
    back.first();
    EXPECT_EQ(back.fieldByName("MYFILE").asString(), "árvíztűrő.zip");
    EXPECT_EQ(back.fieldByName("FTPPWD").asString(), "titok");
    EXPECT_TRUE(back.fieldByName("HDDTORLES").asBoolean());
}

// Only the exact name cdsGlobalFtp.cds counts, after either kind of separator. An upper-case
// spelling, an empty argument or another .cds name does not count.
TEST_F(TransferRules, ListFileArgumentIsRecognisedExactly)
{
    struct Case {
        const char* arg;
        bool names;
    } cases[] = {{"/prog/cdsGlobalFtp.cds", true},
                 {"C:\\Prog\\cdsGlobalFtp.cds", true},
                 {"/prog/CDSGLOBALFTP.CDS", false},
                 {"", false},
                 {"/prog/lista.cds", false}};
    for (const auto& c : cases)
        EXPECT_EQ(NamesListFile(QString::fromUtf8(c.arg)), c.names) << c.arg;
    // An argument that names no list file never runs anything on activation.
    logic.FormCreate(QStringLiteral("/prog/CDSGLOBALFTP.CDS"));
    logic.FormActivate();
    EXPECT_TRUE(waiter.waits.empty());
    EXPECT_TRUE(logic.FListFile.isEmpty());
}

// StatuszJel("NO") copies FErrors into the last row twice. HIBA gets it trimmed, so the leading
// blanks, both carriage returns and the trailing blank go. HIBAMEMO gets it unchanged.
TEST_F(TransferRules, StatusRowsWaitAndCarryTheTrimmedError)
{
    logic.StatuszSorUj("->", "Kapcsolódás az FTP szerverhez");
    logic.FErrors = QStringLiteral("  \r550 nincs ilyen\r ");
    logic.StatuszJel("NO");
    auto& s = logic.cdsMuvelet;
    s.last();
    EXPECT_EQ(s.fieldByName("JEL").asString(), "NO");
    EXPECT_EQ(s.fieldByName("HIBA").asString(), "550 nincs ilyen");
    EXPECT_EQ(s.fieldByName("HIBAMEMO").asString(), "  \r550 nincs ilyen\r ");
    logic.StatuszSorUj("->", "Letöltés: a.zip");
    logic.StatuszJel("OK"); // an OK row carries no error, whatever was collected
    s.last();
    EXPECT_EQ(s.fieldByName("HIBA").asString(), "");
    EXPECT_EQ(s.fieldByName("HIBAMEMO").asString(), "");
    // Each of the four status calls recorded one wait of 300.
    EXPECT_EQ(waiter.waits, std::vector<int>({300, 300, 300, 300}));
}

// Each case gives the server names, the product and the own code, and the name, best version and
// newer flag ChoosePackage must return. Worked: with own 010512, the names 010512 and 010600 give
// 010600, which is newer; the own version alone gives itself, not newer.
TEST_F(TransferRules, PackageChoiceByVersion)
{
    struct Case {
        QStringList names;
        QString product;
        QString own;
        QString name;
        QString best;
        bool newer;
    } cases[] = {
        {{"merkant010512.zip", "merkant010600.zip"},
         "merkant",
         "010512",
         "merkant010600.zip",
         "010600",
         true},
        {{"merkant010512.zip"}, "merkant", "010512", "merkant010512.zip", "010512", false},
        // A name whose version part is not a number is ignored.
        {{"merkant010512.zip", "merkantx10900.zip"},
         "merkant",
         "010512",
         "merkant010512.zip",
         "010512",
         false},
        // Four-digit versions compare as "11" + digits against the own code with "11" in front.
        {{"merkant0600.zip"}, "merkant", "010512", "merkant0600.zip", "110600", true},
        {{"merkant0500.zip"}, "merkant", "010512", "merkant0500.zip", "110500", false},
        // Nothing numeric: the last name stays, with no version.
        {{"merkantabc.zip", "merkantxyz.zip"},
         "merkant",
         "010512",
         "merkantxyz.zip",
         "000000",
         false},
        // Equal versions keep the earlier name.
        {{"merkant0010600.zip", "merkant010600.zip"},
         "MERKANT",
         "010512",
         "merkant0010600.zip",
         "0010600",
         true},
        // The product is removed in lower case, letter case counting.
        {{"Merkant010600.zip"}, "merkant", "010512", "Merkant010600.zip", "000000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.join(',').toStdString());
        const PackageChoice p = ChoosePackage(c.names, c.product, c.own);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.bestVersion, c.best);
        EXPECT_EQ(p.newer(), c.newer);
    }
    // SortedNames must put "A.zip" before "a0.zip" and both before "b.zip".
    EXPECT_EQ(SortedNames({"b.zip", "A.zip", "a0.zip"}), QStringList({"A.zip", "a0.zip", "b.zip"}));
}

TEST_F(TransferRules, ServerNamesNeverLeaveTheFolder)
{
    // A plain name holds no separator of either kind, no parent folder and no drive prefix, and is
    // neither empty nor blank; blanks inside are allowed. A server name must pass the same checks
    // and also hold no "*" or "?", while square brackets pass.
    for (const char* bad : {"../x.zip", "a/b.zip", "a\\b.zip", "..", "C:x.zip", "", "  "})
        EXPECT_FALSE(IsPlainFileName(QString::fromLatin1(bad))) << bad;
    for (const char* good : {"merkant010600.zip", "updatetxt_merkant.ini", "a b.zip"})
        EXPECT_TRUE(IsPlainFileName(QString::fromLatin1(good))) << good;
    // A server's name is never a mask either.
    for (const char* bad : {"*", "*.zip", "merkant??????.zip", "a?", "../x.zip", ""})
        EXPECT_FALSE(IsServerFileName(QString::fromLatin1(bad))) << bad;
    for (const char* good : {"merkant010600.zip", "a b.zip", "[1].zip"})
        EXPECT_TRUE(IsServerFileName(QString::fromLatin1(good))) << good;
}

TEST_F(TransferRules, SizeTexts)
{
    // The decimal separator comes from the system locale, so the expected texts are built with it.
    const QString sep = QLocale::system().decimalPoint();
    EXPECT_EQ(MeretSzoveg(999), "999 bytes");
    // From 1000 bytes the size is shown in Kb, as thousands with two decimals. For example, 999999
    // gives 999.999, which rounds to 1000.00 and still shows as Kb, while 2500000 bytes show as
    // Mb: 2.50.
    EXPECT_EQ(MeretSzoveg(1000), "1" + sep + "00 Kb");
    EXPECT_EQ(MeretSzoveg(999999), "1000" + sep + "00 Kb");
    EXPECT_EQ(MeretSzoveg(2500000), "2" + sep + "50 Mb");
    EXPECT_EQ(MeretSzoveg(0), "0 bytes");
}

TEST_F(TransferRules, PresetsGiveTheirCategoryLists)
{
    struct Case {
        QString preset;
        QString list;
    } cases[] = {{"alap", ",EXE,INFO,FR3,SQL,LEKALT,MEZOMEGNEV,"},
                 {"teljes", ",EXE,INFO,FR3,SQL,IMG,LEKALT,LEKALTSZUR,MEZOMEGNEV,"},
                 {"ures", ","}};
    // Choosing a preset and pressing OK writes UpdateKategoriak as the checked codes between
    // commas; the empty preset "ures" leaves a single comma.
    for (const auto& c : cases) {
        logic.single.FrissitTipwwCmbCloseUp(c.preset);
        logic.single.btnBeallOkClick();
        EXPECT_EQ(UpdateKategoriak, c.list) << c.preset.toStdString();
    }
    EXPECT_TRUE(logic.display.categories[8] == false); // "ures" left "Menüpontok" unchecked
    // With every box cleared by "ures", ticking box 4 alone and then passing an unknown preset
    // yields ",IMG,". So the unknown value left the boxes as they were.
    logic.display.categories[4] = true;                // one box by hand
    logic.single.FrissitTipwwCmbCloseUp("mas");        // an unknown value changes nothing
    logic.single.btnBeallOkClick();
    EXPECT_EQ(UpdateKategoriak, ",IMG,");
}

TEST_F(TransferRules, UpdateTipOpensOnTheBasicPreset)
{
    logic.display.categories = {};
    // "updatetip" with no categories opens the settings page on the first preset and shows the
    // window once, modally.
    logic.single.FtpMuvelet("updatetip", {}, {}, {}, false, {}, {}, {});
    EXPECT_EQ(logic.display.page, TransferPage::Settings);
    EXPECT_EQ(logic.display.comboIndex, 0);
    logic.single.btnBeallOkClick();
    EXPECT_EQ(UpdateKategoriak, ",EXE,INFO,FR3,SQL,LEKALT,MEZOMEGNEV,");
    EXPECT_EQ(view.shows, std::vector<bool>({true}));
}

TEST_F(TransferRules, ModePageShowsTheStoredModeAndStoresTheChoice)
{
    // Each case stores a mode under KQFTP and checks which of the three radio buttons the
    // AUTOUPDATE page selects; an empty or unknown mode selects the first.
    struct Case {
        const char* stored;
        int radio;
    } cases[] = {{"", 0}, {"fullupdate", 0}, {"txtupdate", 1}, {"noupdate", 2}, {"mas", 0}};
    for (const auto& c : cases) {
        // The empty case writes nothing; being first, it reads the starting configuration.
        if (*c.stored)
            ConfigWrite("KQFTP", c.stored);
        logic.single.FtpMuvelet("AUTOUPDATE", {}, {}, {}, false, {}, {}, {});
        std::array<bool, 3> want{};
        want[static_cast<size_t>(c.radio)] = true;
        EXPECT_EQ(logic.display.radios, want) << c.stored;
        EXPECT_EQ(logic.display.page, TransferPage::AutoUpdate);
    }
    // Picking the third button and pressing OK stores "noupdate". After that, each update mode
    // throws platform::Error before any window is shown.
    logic.single.RadioValaszt(2);
    logic.single.btnOKClick();
    ConfigRead("KQFTP");
    EXPECT_EQ(Param0, "noupdate");
    for (const char* mode : {"UPDATE", "UPDATETXT", "CHECKUPDATE"}) {
        const int shown = static_cast<int>(view.shows.size());
        try {
            logic.single.FtpMuvelet(mode, {}, {}, {}, false, {}, {}, {});
            ADD_FAILURE() << mode << " ran with updates switched off";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), "A frissítési funkció ki van kapcsolva!");
        }
        EXPECT_EQ(static_cast<int>(view.shows.size()), shown); // nothing was shown
    }
}

TEST_F(TransferRules, SingleTransfersCheckTheirFile)
{
    struct Case {
        const char* mode;
        QString file;
        QString error;
    } cases[] = {
        {"UPLOAD", "", "File megadása kötelező!"},
        {"DOWNLOAD", "", "File megadása kötelező!"},
        {"upload", path("nincs.xml"), "A megadott file (" + path("nincs.xml") + ") nem létezik!"}};
    // The file checks come before the window. An empty name, or a name that does not exist,
    // throws; this holds also for the lower-case "upload". Nothing is shown in any case.
    for (const auto& c : cases) {
        try {
            logic.single.FtpMuvelet(c.mode, {}, c.file, {}, false, {}, {}, {});
            ADD_FAILURE() << c.mode;
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), c.error);
        }
    }
    EXPECT_TRUE(view.shows.empty());
}

TEST_F(TransferRules, ChangeInformationSplitsByVersion)
{
    // The file is written as single-byte text and read back as the accented lines expected below.
    // Sections whose header is above the own 010512 go to the upper box. The rest, together with
    // the lines before the first header, go to the lower box. The unclosed "[0106" lands in the
    // upper box, while the indented "  [010512]" stays in the lower one.
    writeBytes(
        path("updatetxt_merkant.ini"),
        "bevezet\xe9s\r\n[010600] \xfaj\r\nnagyobb v\xe1ltoz\xe1s\r\n  [010512]\r\nsaj\xe1t\r\n"
        "[010400]\r\nr\xe9gi\r\n[0106\r\nr\xf6vid\r\n");
    logic.single.FtpMuvelet("UPDATETXT", {}, {}, "fullupdate", false, {}, {}, {});
    EXPECT_EQ(logic.display.upperLines,
              QStringList({"[010600] új", "nagyobb változás", "[0106", "rövid"}));
    EXPECT_EQ(logic.display.lowerLines,
              QStringList({"bevezetés", "  [010512]", "saját", "[010400]", "régi"}));
    EXPECT_EQ(logic.display.upperHeading, "merkant legújabb, még nem telepített frissítései:");
    EXPECT_EQ(logic.display.lowerHeading, "merkant már telepített frissítései:");
    EXPECT_EQ(logic.display.caption, "merkant frissítései");

    QFile::remove(path("updatetxt_merkant.ini"));
    // A second logic without FormCreate, with only the version hook and the program name set,
    // loads from a file that no longer exists.
    GlobalFtpLogic fresh;
    fresh.ownVersionCode = [] { return QStringLiteral("010512"); };
    fresh.update.FProgramName = "merkant";
    fresh.update.UpdateTxtBetoltes(); // a missing file leaves both boxes empty
    EXPECT_TRUE(fresh.display.upperLines.isEmpty());
    EXPECT_TRUE(fresh.display.lowerLines.isEmpty());
}

TEST_F(TransferRules, FontSizeStaysBetweenFourAndTwenty)
{
    // Plus stops at 20 and minus at 4; from either bound, the other button moves one step.
    logic.display.fontSize = 20;
    logic.single.bbtnPluszClick();
    EXPECT_EQ(logic.display.fontSize, 20);
    logic.single.bbtnMinuszClick();
    EXPECT_EQ(logic.display.fontSize, 19);
    logic.display.fontSize = 4;
    logic.single.bbtnMinuszClick();
    EXPECT_EQ(logic.display.fontSize, 4);
    logic.single.bbtnPluszClick();
    EXPECT_EQ(logic.display.fontSize, 5);
}

TEST_F(TransferRules, StatusRowPicturesFollowTheSteps)
{
    // After FeluletMeret(5), row 0 is filled by hand. AllapotKijelez sets the row's kind to "NOOK"
    // and ends with a wait of 200.
    logic.FeluletMeret(5);
    logic.display.rows[0] = {true, "1. Kapcsolódás az FTP szerverhez", {}};
    logic.AllapotKijelez("NOOK", 0, "1. Kapcsolódás az FTP szerverhez ...");
    EXPECT_EQ(logic.display.rows[0].kind, "NOOK");
    EXPECT_EQ(waiter.waits.back(), 200);
}
