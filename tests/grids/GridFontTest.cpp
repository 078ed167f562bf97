/*
 * Checks the grid font store. Each row of its file holds workstation, user, form and grid,
 * followed by the cell font and the title font. The file is an XML data packet under the program
 * folder's GRIDS directory. A save replaces only the row of its own key and keeps every other row.
 * A load applies the matching row and mends bad values. The tests also cover a quote in a form
 * name, an unreadable file, and the font dialog, whose OK applies its settings and saves them. The
 * rows expect workstation GEP1 from the runtime fixture and user 3 set here.
 */
#include "GridFixture.h"

#include "grids/GridFontStore.h"
#include "grids/uGlobalGridFont.h"
#include "runtime/Globals.h"

#include <QCheckBox>
#include <QDir>
#include <QFontComboBox>
#include <QHeaderView>
#include <QLineEdit>

using namespace platform;

namespace {

class GridFonts : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        // This value appears as the FELH column of every saved row.
        FelhJog = 3;
        grid.setObjectName("dbgCikk");
        // Default fonts are cell Arial 9 plain and title Arial 10 bold. The tests that expect no
        // change compare against the cell size 9.
        setFonts({"Arial", 9, 0}, {"Arial", 10, StyleBold});
    }
    void setFonts(const GridFontInfo& cell, const GridFontInfo& title)
    {
        grid.setCellFont(cell);
        grid.setTitleFont(title);
    }
    // Rows of the font file as "TERMINAL|FELH|FORM|GRID|FONTNAME|FONTSIZE|FONTSTYLE|...".
    QStringList fileRows()
    {
        MemTable t;
        // Reads the file back through a MemTable, so a row is only seen if the file loads as a
        // data packet.
        t.loadFromFile(TGridFontStore::FileName());
        QStringList out;
        for (t.first(); !t.eof(); t.next()) {
            QStringList parts;
            for (int i = 0; i < t.fieldCount(); ++i)
                parts << t.field(i).asString();
            out << parts.join('|');
        }
        return out;
    }
    // Writes a font file with the rows given (ten values each).
    void writeFile(const std::vector<QVariantList>& rows)
    {
        // Creates the store's empty table with its fields; the values below are set by position,
        // in the column order fileRows prints.
        store.GridBetuTablaLetrehoz();
        for (const auto& r : rows) {
            store.cdsGridFont->append();
            for (int i = 0; i < r.size(); ++i)
                store.cdsGridFont->field(i).setValue(r[i]);
            store.cdsGridFont->post();
        }
        // The directory has to exist before saveToFile can write into it.
        QDir().mkpath(ProgramDir + "GRIDS");
        store.cdsGridFont->saveToFile(TGridFontStore::FileName(), MemTable::FileFormat::Xml);
    }

    TGridFontStore store;
    TMerkantGrid grid{GridKind::TextList};
};

} // namespace

TEST_F(GridFonts, SavingTwiceLeavesOneRowInAnXmlDataPacket)
{
    EXPECT_EQ(TGridFontStore::FileName(),
              ProgramDir + "GRIDS" + QDir::separator() + "gridfont.xml");
    store.GridBetuMent(&grid, "fCikk");
    setFonts({"Courier New", 12, StyleItalic | StyleUnderline}, {"Arial", 11, 0});
    store.GridBetuMent(&grid, "fCikk");
    // The second save replaced the first row of the same key instead of adding another, so only
    // the last fonts remain.
    EXPECT_EQ(fileRows(), QStringList{"GEP1|3|fCikk|dbgCikk|Courier New|12|6|Arial|11|0"});
    const QByteArray xml = readBytes(TGridFontStore::FileName());
    EXPECT_TRUE(xml.contains("<DATAPACKET"));
    EXPECT_EQ(xml.count("<FIELD "), 10);
    EXPECT_EQ(xml.count("<ROW "), 1);
}

TEST_F(GridFonts, RowsOfOthersAreKeptAndIgnoredAndDuplicatesReplaced)
{
    // The own key is given twice. The other three rows differ in workstation, in user and in form.
    writeFile({{"GEP1", 3, "fCikk", "dbgCikk", "Times", 8, 0, "Times", 8, 0},
               {"GEP1", 3, "fCikk", "dbgCikk", "Times", 9, 0, "Times", 9, 0},
               {"GEP2", 3, "fCikk", "dbgCikk", "Other", 14, 1, "Other", 14, 1},
               {"GEP1", 4, "fCikk", "dbgCikk", "User4", 15, 1, "User4", 15, 1},
               {"GEP1", 3, "fMas", "dbgCikk", "Form2", 16, 1, "Form2", 16, 1}});
    store.GridBetuMent(&grid, "fCikk");
    const QStringList rows = fileRows();
    // Both rows of the own key collapse into one that holds the current fonts; the three foreign
    // rows stay, so 5 rows become 4.
    EXPECT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows.contains("GEP1|3|fCikk|dbgCikk|Arial|9|0|Arial|10|1"));
    EXPECT_EQ(rows.filter("|fCikk|dbgCikk|").size(), 3); // one own, two of others

    setFonts({"Arial", 9, 0}, {"Arial", 10, 0});
    // The load picks the row whose form matches, even though the same grid name has rows for other
    // forms.
    store.GridBetuBetolt(&grid, "fMas");
    EXPECT_EQ(grid.cellFont().size, 16);
    // With workstation GEP3 no row matches, so the fonts stay as they were and the table is not
    // left filtered.
    TerminalName = "GEP3";
    setFonts({"Arial", 9, 0}, {"Arial", 10, 0});
    store.GridBetuBetolt(&grid, "fCikk"); // no row for this workstation: nothing changes
    EXPECT_EQ(grid.cellFont().size, 9);
    EXPECT_FALSE(store.cdsGridFont->filtered());
}

TEST_F(GridFonts, LoadingAddsStyleFlagsAndMendsBadValues)
{
    // The cell name is empty and its size is 0; the title size is 99.
    writeFile({{"GEP1", 3, "fCikk", "dbgCikk", "", 0, 5, "Courier New", 99, 10}});
    setFonts({"Times", 9, StyleItalic}, {"Times", 9, 0});
    store.GridBetuBetolt(&grid, "fCikk");
    // An empty name becomes Arial, and both size 0 and size 99 become 10.
    EXPECT_EQ(grid.cellFont().name, "Arial");
    EXPECT_EQ(grid.cellFont().size, 10);
    // The row's style is added to the grid's current style, not put in its place: the cell's
    // italic survives the load.
    EXPECT_EQ(grid.cellFont().style, StyleBold | StyleItalic | StyleUnderline);
    EXPECT_EQ(grid.titleFont().size, 10);
    EXPECT_EQ(grid.titleFont().style, StyleStrikeOut | StyleItalic);
    // The title font reaches the header view, not just the stored value.
    EXPECT_TRUE(grid.horizontalHeader()->font().strikeOut());

    EXPECT_EQ(TGridFontStore::AddStyleFlags(0, 17), 15);
    // A stored style of zero leaves the current flags as they are.
    EXPECT_EQ(TGridFontStore::AddStyleFlags(StyleBold, 0), StyleBold);
}

TEST_F(GridFonts, AMissingFileIsNoError)
{
    // A missing file leaves the fonts unchanged, creates no file, but does create the GRIDS
    // folder.
    store.GridBetuBetolt(&grid, "fCikk");
    EXPECT_EQ(grid.cellFont().size, 9);
    EXPECT_FALSE(QFile::exists(TGridFontStore::FileName()));
    EXPECT_TRUE(QDir(ProgramDir + "GRIDS").exists());
}

TEST_F(GridFonts, AQuoteInANameNeitherBreaksNorWidensTheFilter)
{
    // The form name's quote is doubled inside the literal, and the user number is compared as
    // text.
    EXPECT_EQ(TGridFontStore::RowFilter("f'X", "g"),
              " TERMINAL = 'GEP1' and FELH = '3' and FORM = 'f''X' and GRID = 'g'");
    writeFile({{"GEP1", 3, "fCikk", "dbgCikk", "Times", 8, 0, "Times", 8, 0},
               {"GEP1", 3, "fMas", "dbgCikk", "Times", 9, 0, "Times", 9, 0}});
    const QString hostile = "x' or FORM <> '";
    // The form name holds a quote and an operator, yet the save treats it as one literal key. The
    // two existing rows stay and one row is added.
    store.GridBetuMent(&grid, hostile);
    const QStringList rows = fileRows();
    EXPECT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows.contains("GEP1|3|" + hostile + "|dbgCikk|Arial|9|0|Arial|10|1"));
    setFonts({"Arial", 7, 0}, {"Arial", 7, 0});
    // The load finds exactly the row saved under that name, so the cell size goes back from 7 to
    // 9.
    store.GridBetuBetolt(&grid, hostile);
    EXPECT_EQ(grid.cellFont().size, 9);
}

TEST_F(GridFonts, AnUnreadableFileIsReportedAndLeftAsItWas)
{
    QDir().mkpath(ProgramDir + "GRIDS");
    writeBytes(TGridFontStore::FileName(), "<DATAPACKET><sérült");
    // A file that does not parse makes the save throw Error before it writes anything; the bytes
    // below are unchanged.
    EXPECT_THROW(store.GridBetuMent(&grid, "fCikk"), Error);
    EXPECT_EQ(readBytes(TGridFontStore::FileName()), QByteArray("<DATAPACKET><sérült"));
    // The load throws too, and the grid keeps its fonts.
    EXPECT_THROW(store.GridBetuBetolt(&grid, "fCikk"), Error);
    EXPECT_EQ(grid.cellFont().size, 9);
}

TEST_F(GridFonts, TheDialogShowsTheGridsFontsAndOkAppliesAndStoresThem)
{
    TfGlobalGridFont dialog;
    EXPECT_EQ(dialog.windowTitle(), "Táblázat betű tulajdonság beállítás");
    setFonts({"DejaVu Sans", 11, StyleBold | StyleStrikeOut}, {"DejaVu Serif", 12, StyleItalic});
    // Elokeszit copies the grid's fonts into the dialog's size edits and style boxes.
    dialog.Elokeszit(&grid, "fCikk");
    EXPECT_EQ(dialog.edtFontSize->text(), "11");
    EXPECT_TRUE(dialog.cbFontBolt->isChecked());
    EXPECT_FALSE(dialog.cbFontItalic->isChecked());
    EXPECT_TRUE(dialog.cbFontStrikeout->isChecked());
    EXPECT_EQ(dialog.edtTitleFontSize->text(), "12");
    EXPECT_TRUE(dialog.cbTitleFontItalic->isChecked());
    EXPECT_FALSE(dialog.cbTitleFontBolt->isChecked());
    const QStringList captions = {dialog.cbFontBolt->text(), dialog.cbFontItalic->text(),
                                  dialog.cbFontUnderline->text(), dialog.cbFontStrikeout->text()};
    EXPECT_EQ(captions, (QStringList{"Félkövér", "Dőlt", "Aláhúzott", "Áthúzott"}));

    // The screenshot folder comes from a build-time definition; the picture is saved there.
    const QString out = MERKANT_SCREENSHOT_DIR;
    ASSERT_TRUE(QDir().mkpath(out));
    dialog.show();
    ASSERT_TRUE(dialog.grab().toImage().save(out + "/grid-font-dialog.png"));

    dialog.edtFontSize->setText("14");
    dialog.cbFontItalic->setChecked(true);
    dialog.cbTitleFontUnderline->setChecked(true);
    // OK applies the edited size and styles to the grid and saves one row for the grid and form
    // the dialog was prepared with.
    dialog.btnOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(grid.cellFont().size, 14);
    EXPECT_EQ(grid.cellFont().style, StyleBold | StyleItalic | StyleStrikeOut);
    EXPECT_EQ(grid.titleFont().style, StyleItalic | StyleUnderline);
    const QStringList rows = fileRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith("GEP1|3|fCikk|dbgCikk|"));
    // The stored row holds the edited cell size of 14, followed by the cell style.
    EXPECT_TRUE(rows[0].contains("|14|11|")) << rows[0].toStdString();
}
