/*
 * Exercises the program's start-up and teardown through AppFixture: which shared objects exist,
 * with what names and visibility, the globals and shared colour values start-up fills, the filter
 * table's layout, and the scratch queries the façade shares with the core. Several tests call
 * DestroyFamilyObjects and then CreateFamilyObjects again, so later checks and the fixture's
 * teardown find objects in place. Error reporting goes through the fixture's recording dialogs,
 * and the connection test swaps in a scripted backend to decide whether each open succeeds, fails
 * or throws.
 */
#include "support/AppFixture.h"

#include "app/ProgramObjects.h"

#include "dbutil/SharedColors.h"
#include "dbutil/uMerkantRutins.h"
#include "export/DataExport.h"
#include "export/FilterTable.h"
#include "grids/GridMenuCore.h"
#include "installer/uMerkantInstall.h"
#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "platform/sql/MsTable.h"
#include "runtime/GlobalRutinsCore.h"
#include "runtime/Globals.h"
#include "runtime/Log.h"
#include "runtime/Workstation.h"
#include "runtime/uDataModule.h"
#include "runtime/uGlobalDB.h"
#include "runtime/uGlobalRutins.h"
#include "runtime/uKezdoKep.h"
#include "transfer/uGlobalFTP.h"
#include "users/uLogin.h"

#include <QDir>
#include <QImage>

namespace {

using Startup = AppFixture;

TEST_F(Startup, CreatesTheEightObjectsHiddenWithTheirNames)
{
    // Each object is paired with its expected objectName so a failing check says which object it
    // was.
    const std::pair<QObject*, const char*> objects[] = {
        {fMerkantInstall, "fMerkantInstall"},
        {fLogin, "fLogin"},
        {fGlobalDB, "fGlobalDB"},
        {fGlobalRutins, "fGlobalRutins"},
        {fGlobalFTP, "fGlobalFTP"},
        {fDataModule, "fDataModule"},
        {fKezdoKep, "fKezdoKep"},
        {fMerkantRutins, "fMerkantRutins"},
    };
    for (const auto& [object, name] : objects) {
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(object->objectName(), name);
        // Objects that are not widgets only have their name checked; widgets must also still be
        // hidden after start-up.
        if (auto* w = qobject_cast<QWidget*>(object)) {
            EXPECT_FALSE(w->isVisible()) << name;
        }
    }
    EXPECT_EQ(fGlobalFTP->windowTitle(), "FTP feltöltés");
    // The splash window has a fixed size; the picture test later grabs exactly this 484 by 259
    // area.
    EXPECT_EQ(fKezdoKep->size(), QSize(484, 259));
    EXPECT_TRUE(dialogs.records.empty()); // start-up itself reports nothing
}

TEST_F(Startup, FillsTheProgramWideState)
{
    // The folder is stored with native separators and the platform separator appended, the same
    // form AddTrailingSep gives.
    EXPECT_EQ(ProgramDir, QDir::toNativeSeparators(programDir()) + PlatformSep());
    EXPECT_EQ(ProgramName, ProgramNameFromFile("merkant-install"));
    EXPECT_FALSE(TerminalName.isEmpty());
    // Computer names are kept to at most 20 characters.
    EXPECT_LE(TerminalName.size(), 20);
    EXPECT_FALSE(WindowsUserName.isEmpty());
    EXPECT_EQ(TempTablePrefix, "#");
    // All ten parameter slots start empty.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(ParamRef(i).isEmpty());
    EXPECT_TRUE(ConnServer.isEmpty());
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(Startup, OpensNoConnection)
{
    for (platform::MsConnection* c :
         {fGlobalDB->mscMerkant, fGlobalDB->mscMaster, fGlobalDB->mscImport, fGlobalDB->mscExport,
          fGlobalDB->mscHonnan, fGlobalDB->mscHova, fGlobalDB->mscBackUp, fDataModule->MSC})
        EXPECT_FALSE(c->connected()) << c->objectName().toStdString();
    EXPECT_FALSE(fGlobalRutins->msqTemp->active());
    // The scratch query is already bound to the main connection although nothing is open yet.
    EXPECT_EQ(fGlobalRutins->msqTemp->connection(), fGlobalDB->mscMerkant);
}

TEST_F(Startup, SetsTheSharedColours)
{
    // Exact values are compared; after DestroyFamilyObjects the first one drops back to 0.
    EXPECT_EQ(SharedColor1, 0x00A4A4FFu);
    EXPECT_EQ(SharedColor2, 0x00FFFFD5u);
    EXPECT_EQ(SharedColor3, 0x00AAFFFFu);
    EXPECT_EQ(SharedColor4, 0x00AAD5FFu);
    EXPECT_EQ(SharedColor5, 0x00C6FFC6u);
    EXPECT_EQ(SharedColor6, 0x0094FF28u);
}

TEST_F(Startup, FilterTableIsOpenAndEmptyWithItsSixteenFields)
{
    using T = platform::FieldType;
    const std::tuple<const char*, T, int> expected[] = {
        {"MEZO", T::String, 50},
        {"KAPCSTIP", T::String, 10},
        {"SZUROTIP", T::String, 20},
        {"ADATTOLS", T::String, 250},
        {"ADATIGS", T::String, 250},
        {"ADATTOLF", T::Float, 0},
        {"ADATIGF", T::Float, 0},
        {"NYITOJEL", T::String, 10},
        {"ZAROJEL", T::String, 10},
        {"SAJATNEV", T::Boolean, 0},
        {"WHEREHOZZAADTILT", T::Boolean, 0},
        {"MEZOSZUROTOBBSZORENGED", T::Boolean, 0},
        {"MEZOSZUROTIP", T::String, 10},
        {"TOBBERTKULCSMEZO", T::String, 50},
        {"TOBBERTTABLA", T::String, 50},
        {"TOBBERTKERMEZOK", T::String, 50},
    };
    // A reference, so PrepareFilterTable below works on the very table the checks read.
    platform::MemTable& t = *fGlobalRutins->cdsLekAltSzurok;
    EXPECT_TRUE(t.active());
    EXPECT_EQ(t.recordCount(), 0);
    ASSERT_EQ(t.fieldCount(), 16);
    for (int i = 0; i < 16; ++i) {
        const auto& [name, type, size] = expected[i];
        EXPECT_EQ(t.field(i).fieldName(), name);
        EXPECT_EQ(t.field(i).dataType(), type) << name;
        EXPECT_EQ(t.field(i).size(), size) << name;
    }

    // Preparing it again discards the rows, even on a filtered, ordered table.
    t.append();
    t.fieldByName("MEZO").setAsString("CI_KOD");
    t.post();
    t.setIndexFieldNames("MEZO");
    PrepareFilterTable(t);
    EXPECT_TRUE(t.active());
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_EQ(t.fieldCount(), 16);
    EXPECT_EQ(t.indexFieldNames(), "");
}

TEST_F(Startup, DestroyResetsEverything)
{
    // A log line is written first so the empty log after destruction shows the reset reached the
    // log too.
    fGlobalRutins->WriteLog(1, "sor", true, false);
    DestroyFamilyObjects();
    // Destruction must null every global pointer, not only delete the objects behind them.
    for (QObject* o :
         std::initializer_list<QObject*>{fMerkantInstall, fLogin, fGlobalDB, fGlobalRutins,
                                         fGlobalFTP, fDataModule, fKezdoKep, fMerkantRutins})
        EXPECT_EQ(o, nullptr);
    EXPECT_TRUE(ProgramDir.isEmpty());
    EXPECT_TRUE(TempTablePrefix.isEmpty());
    EXPECT_TRUE(LogLines().isEmpty());
    EXPECT_EQ(SharedColor1, 0u);

    // Creating again gives fresh objects in a fresh state.
    CreateFamilyObjects(programDir() + "/merkant-install");
    EXPECT_NE(fMerkantRutins, nullptr);
    EXPECT_EQ(ProgramName, ProgramNameFromFile("merkant-install"));
}

// The transfer program starts with the objects every program has and without the wizard; what
// it made goes again when it ends, state and all.
TEST_F(Startup, AProgramWithoutTheWizardGetsTheSevenSharedObjects)
{
    // The family objects and state go first, so whatever exists afterwards was made by
    // CreateProgramObjects alone, and the wizard's absence is its doing.
    DestroyFamilyObjects();
    ResetProgramState();
    CreateProgramObjects(programDir() + "/GlobalFtp");
    EXPECT_EQ(fMerkantInstall, nullptr);
    const std::pair<QObject*, const char*> objects[] = {
        {fLogin, "fLogin"},         {fGlobalDB, "fGlobalDB"},   {fGlobalRutins, "fGlobalRutins"},
        {fGlobalFTP, "fGlobalFTP"}, {fDataModule, "fDataModule"}, {fKezdoKep, "fKezdoKep"},
        {fMerkantRutins, "fMerkantRutins"},
    };
    for (const auto& [object, name] : objects) {
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(object->objectName(), name);
    }
    // Addresses are compared: the window factory must return the start-up's instance, not build a
    // new one.
    EXPECT_EQ(&GlobalFtpWindow(), fGlobalFTP); // the factory hands out the start-up's window
    EXPECT_EQ(ProgramName, ProgramNameFromFile("GlobalFtp"));
    EXPECT_EQ(SharedColor1, 0x00A4A4FFu);

    fGlobalRutins->WriteLog(1, "sor", true, false);
    // DestroyProgramObjects followed by ResetProgramState must clear the pointers, folder, log and
    // colours just as the family teardown does.
    DestroyProgramObjects();
    ResetProgramState();
    for (QObject* o : std::initializer_list<QObject*>{fLogin, fGlobalDB, fGlobalRutins, fGlobalFTP,
                                                      fDataModule, fKezdoKep, fMerkantRutins})
        EXPECT_EQ(o, nullptr);
    EXPECT_TRUE(ProgramDir.isEmpty());
    EXPECT_TRUE(LogLines().isEmpty());
    EXPECT_EQ(SharedColor1, 0u);
}

// Module code without windows reaches the shared routines' scratch objects through the core; the
// façade hands out the very same objects, all on the application connection.
TEST_F(Startup, SharedScratchObjectsLiveInTheCoreOnTheApplicationConnection)
{
    TGlobalRutinsCore* core = GlobalRutinsCore();
    ASSERT_NE(core, nullptr);
    // Pointer equality: façade and core hand out the same objects, not copies of them.
    EXPECT_EQ(fGlobalRutins->msqTemp, core->msqTemp);
    EXPECT_EQ(fGlobalRutins->tblParams, core->tblParams);
    EXPECT_EQ(fGlobalRutins->cdsLekAltSzurok, core->cdsLekAltSzurok);
    for (platform::MsQuery* q :
         {core->msqTemp, core->msqImpTip, core->msqImpTipBol, core->msqImpTipBol2,
          static_cast<platform::MsQuery*>(core->tblParams)})
        EXPECT_EQ(q->connection(), fGlobalDB->mscMerkant) << q->objectName().toStdString();
    EXPECT_EQ(core->tblParams->tableName(), "dbo.PARAMS");

    DestroyFamilyObjects();
    // The core pointer follows the objects' lifetime and is nullptr once they are destroyed.
    EXPECT_EQ(GlobalRutinsCore(), nullptr);
    CreateFamilyObjects(programDir() + "/merkant-install");
    ASSERT_NE(GlobalRutinsCore(), nullptr);
    // After recreation the core and the façade again share one new query.
    EXPECT_EQ(GlobalRutinsCore()->msqTemp, fGlobalRutins->msqTemp);
}

TEST_F(Startup, MakerWorkstationGetsTheGlobalTemporaryPrefix)
{
    QFile f(programDir() + "/settings.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The terminal name is lowered, so passing this test shows start-up matches the maker list
    // without regard to case.
    f.write("[Workstations]\r\nMaker=" + TerminalName.toLower().toUtf8() + "\r\n");
    f.close();
    CreateFamilyObjects(programDir() + "/merkant-install");
    // A listed maker workstation gets the double prefix instead of the single one.
    EXPECT_EQ(TempTablePrefix, "##");
}

TEST_F(Startup, ATransferPreparationErrorIsShownAndStartUpGoesOn)
{
    // The second constructor argument throws platform::Error during preparation; the constructor
    // must catch it, show one information message with the error text appended, and still finish
    // the window with its name.
    TfGlobalFTP ftp(nullptr, [] { throw platform::Error("nincs lista"); });
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Hiba a GlobalFTP felület generálása során!\n\rnincs lista"});
    EXPECT_EQ(dialogs.records[0].msgKind, platform::MsgKind::Information);
    EXPECT_EQ(ftp.objectName(), "fGlobalFTP");
}

TEST_F(Startup, TheFacadeWorksOnTheProgramFolder)
{
    // Written and read back through the façade: the file lands as config.ini in the program
    // folder, and the read fills Param0 from the MSSQL section.
    fGlobalRutins->ConfigWrite("MSSQL", "GEP\\SQLEXPRESSKQ", "merkant");
    EXPECT_TRUE(QFile::exists(programDir() + "/config.ini"));
    // Cleared so the expected value can only come from the read.
    Param0.clear();
    fGlobalRutins->ConfigRead("MSSQL");
    EXPECT_EQ(Param0, "GEP\\SQLEXPRESSKQ");

    fGlobalRutins->WriteLog(0, "indul", true, false);
    fGlobalRutins->WriteLog(2, "kész", true, false);
    // Both calls, with first arguments 0 and 2, add a line to the in-memory log as well as writing
    // the log file.
    EXPECT_EQ(fGlobalRutins->mLog().size(), 2);
    EXPECT_TRUE(QFile::exists(programDir() + "/txt/" + ProgramName + "Log261210.txt"));
}

} // namespace

namespace {

TEST_F(Startup, TheSplashLoadsItsPictureWhenShown)
{
    // A solid picture of one colour makes any checked pixel tell whether the picture was drawn
    // there.
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(QColor(200, 0, 0));
    const QString file = programDir() + "/kezdokep.png";
    ASSERT_TRUE(red.save(file));
    fKezdoKep->PicturePath = file;
    // Showing the window makes it load PicturePath; grab renders the widget into the image checked
    // below before it is hidden again.
    fKezdoKep->show();
    const QImage shot = fKezdoKep->grab().toImage();
    fKezdoKep->hide();
    ASSERT_EQ(shot.size(), QSize(484, 259));
    // The picture is stretched over the whole window (the texts sit lower left).
    EXPECT_EQ(shot.pixelColor(480, 4), QColor(200, 0, 0));
    EXPECT_EQ(shot.pixelColor(240, 10), QColor(200, 0, 0));
}

} // namespace

#include "support/SqlFixture.h"

#include <stdexcept>

namespace {

// ConfigConnected tells the result of the last ConnectFromConfig, and an error that escapes the
// open (one that is not a connection error) never leaves an earlier success standing.
TEST_F(Startup, ConfigConnectedFollowsTheLastConnectFromConfig)
{
    // The scripted backend stands in for the SQL server, so each open can be made to succeed, fail
    // with a message, or throw.
    ScriptedFixture sql;
    Param0 = "GEP\\SQLEXPRESSKQ";
    Param1 = "merkant";
    Param2 = "AUSERVER";
    Param3 = "sa";
    Param4 = "titok";

    // With no failure set the open succeeds; the connection is closed so the next call has to open
    // again.
    fGlobalRutins->ConnectFromConfig(*fDataModule->MSC);
    EXPECT_TRUE(fGlobalRutins->ConfigConnected);
    fDataModule->MSC->close();

    // A login failure shows one box with the backend's message and sets ConfigConnected to false.
    sql.backend->failOpens("Login failed for user 'sa'.");
    fGlobalRutins->ConnectFromConfig(*fDataModule->MSC);
    EXPECT_FALSE(fGlobalRutins->ConfigConnected);
    EXPECT_EQ(dialogs.texts(platform::FakeDialogs::Kind::Box).value(0),
              "Sikertelen kapcsolat! Hiba: Login failed for user 'sa'.");

    // An empty message turns failures off, so ConfigConnected is true again right before the
    // throwing case.
    sql.backend->failOpens({});
    fGlobalRutins->ConnectFromConfig(*fDataModule->MSC);
    ASSERT_TRUE(fGlobalRutins->ConfigConnected);
    fDataModule->MSC->close();

    // An exception that is not a connection error escapes ConnectFromConfig, and the earlier true
    // must not survive it.
    sql.backend->setOpenCheck([](const platform::ConnectionSettings&) -> QString {
        throw std::runtime_error("out of memory");
    });
    EXPECT_THROW(fGlobalRutins->ConnectFromConfig(*fDataModule->MSC), std::runtime_error);
    EXPECT_FALSE(fGlobalRutins->ConfigConnected);
}

} // namespace

// The grid popup's export item reaches the export dispatcher while the shared routines object
// exists: the operator is asked for the format; without the object the item says it is missing.
TEST_F(Startup, GridExportItemReachesTheExportDispatcher)
{
    // A one-row table so the export has data to offer.
    platform::MemTable table;
    table.addFieldDef("NEV", platform::FieldType::String, 20);
    table.createDataSet();
    table.append();
    table.fieldByName("NEV").setValue(QStringLiteral("alma"));
    table.post();
    ExportDataSet = &table;
    ExportFormat.clear();
    // ExportFormat is cleared so the operator must be asked; answer 0 leaves the question without
    // a choice, so only the question is recorded.
    dialogs.answers = {0}; // the question is closed without a choice
    GridDataExport();
    EXPECT_EQ(dialogs.messages(), QStringList{ExportFormatQuestion()});
    EXPECT_EQ(dialogs.records.front().buttons, ExportFormatButtons());

    // Without the shared objects the export item reports it is unavailable instead of asking.
    DestroyFamilyObjects();
    dialogs.records.clear();
    GridDataExport();
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Az adatok exportálása ebben a programban nem érhető el!"});
    // Recreated so the fixture's teardown finds the objects it expects.
    CreateFamilyObjects(tempDir.path() + "/merkant-install");
}
