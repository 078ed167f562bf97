/*
 * Tests the row-copy helpers: FieldExists, CopyStructure, CopyRecords and
 * TMerkantRutinsCore::CopyRowsToTable. Each test builds memory tables with fill and reads results
 * back with column. The fixture installs fake services around every test. Their recorded messages,
 * event rounds and progress show which messages, progress steps and repaints each helper caused.
 */
#include "dbutil/RowCopy.h"
#include "dbutil/MerkantRutinsCore.h"
#include "platform/memtable/MemTable.h"
#include "platform/os/TestSeams.h"
#include "runtime/Globals.h"
#include "runtime/Services.h"
#include "support/SqlFixture.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class RowCopy : public ::testing::Test {
protected:
    // The fake services are installed for each test and removed afterwards. Messages the helpers
    // show are collected in dialogs.messages() instead of appearing on screen.
    void SetUp() override { setServices({&waiter, &keys, &dialogs}); }
    void TearDown() override { setServices({}); }

    // A table with the fields and rows given; values in field order.
    static void fill(MemTable& t, const std::vector<FieldDef>& defs,
                     const std::vector<QVariantList>& rows)
    {
        for (const FieldDef& d : defs)
            t.addFieldDef(d);
        t.createDataSet();
        // Values are set by field position, so each row list follows the order of defs.
        for (const auto& r : rows) {
            t.append();
            for (int i = 0; i < r.size(); ++i)
                t.field(i).setValue(r[i]);
            t.post();
        }
    }
    static QStringList column(DataSet& t, const QString& field)
    {
        QStringList out;
        // column walks the whole table from the first record, so it moves the cursor and leaves it
        // past the end.
        for (t.first(); !t.eof(); t.next())
            out << t.fieldByName(field).asString();
        return out;
    }

    FakeWaiter waiter;
    FakeKeys keys;
    FakeDialogs dialogs;
};

} // namespace

TEST_F(RowCopy, FieldExistsIgnoresCaseAndCanAskForAValue)
{
    MemTable t;
    fill(t, {{"NEV", FieldType::String, 10}, {"KOD", FieldType::String, 10}}, {{"a", QVariant()}});
    // Field names match regardless of case. With the third argument true, the field must also hold
    // a value in the current record: NEV holds "a" but KOD is null.
    EXPECT_TRUE(FieldExists(&t, "nev"));
    EXPECT_TRUE(FieldExists(&t, "nev", true));
    EXPECT_TRUE(FieldExists(&t, "KOD"));
    EXPECT_FALSE(FieldExists(&t, "KOD", true));
    EXPECT_FALSE(FieldExists(&t, "AR"));
    EXPECT_FALSE(FieldExists(nullptr, "NEV"));
}

TEST_F(RowCopy, StructureSizesChangeByNumberAndByPercent)
{
    struct Case {
        const char* change;
        int small, large; // new sizes of a size-8 and a size-50 text field
    };
    // Each change text with its expected sizes for a size-8 and a size-50 field. An empty text or
    // "0" keeps the sizes, "5" adds 5 to both (13 and 55), and "2,9" gives 10 and 52.
    const Case cases[] = {{"", 8, 50},   {"0", 8, 50},    {"20%", 28, 60},
                          {"5", 13, 55}, {"2,9", 10, 52}, {"10%", 18, 55}};
    MemTable source;
    fill(source,
         {{"A", FieldType::String, 8}, {"B", FieldType::String, 50}, {"N", FieldType::Integer}},
         {});
    for (const Case& c : cases) {
        MemTable target;
        CopyStructure(&source, &target, true, c.change);
        ASSERT_TRUE(target.active()) << c.change;
        ASSERT_EQ(target.fieldCount(), 3);
        EXPECT_EQ(target.field(0).size(), c.small) << c.change;
        EXPECT_EQ(target.field(1).size(), c.large) << c.change;
        EXPECT_EQ(target.field(2).dataType(), FieldType::Integer);
        // A non-text field keeps its type and a size of 0 whatever change is asked.
        EXPECT_EQ(target.field(2).size(), 0);
    }
    EXPECT_TRUE(dialogs.messages().isEmpty());

    MemTable target;
    // A change text that is not a number leaves the target closed and shows one message naming the
    // text.
    CopyStructure(&source, &target, true, "sok");
    EXPECT_FALSE(target.active());
    EXPECT_EQ(dialogs.messages(), QStringList{"'sok' nem érvényes szám."});
}

TEST_F(RowCopy, StructureFieldListsAndNoNameFields)
{
    MemTable source;
    fill(source,
         {{"A", FieldType::String, 8},
          {"B", FieldType::WideString, 9},
          {"NONAME1", FieldType::Integer},
          {"C", FieldType::Date}},
         {{"x", "y", 1, QDate(2026, 1, 1)}});
    for (const char* list : {"A;B", "A;B;", "a;X;B"}) {
        MemTable target;
        CopyStructure(&source, &target, true, {}, list);
        // A field list picks fields by name regardless of case, in the list's order. It skips
        // unknown names such as X and ignores a trailing ";". Only the structure is copied, with
        // no rows.
        EXPECT_EQ(target.fieldNames(), (QStringList{"A", "B"})) << list;
        EXPECT_EQ(target.recordCount(), 0);
    }
    MemTable target;
    fill(target, {{"OLD", FieldType::Integer}}, {{1}});
    target.setIndexFieldNames("OLD");
    // With false the target is not opened. Its earlier field definitions and index fields are
    // replaced, the NONAME1 field is not copied, and the wide string becomes a string.
    CopyStructure(&source, &target, false);
    EXPECT_FALSE(target.active());
    ASSERT_EQ(target.fieldDefs().size(), 3u);
    EXPECT_EQ(target.fieldDefs()[1].type, FieldType::String); // wide string becomes string
    EXPECT_EQ(target.fieldDefs()[2].name, "C");
    EXPECT_TRUE(target.indexFieldNames().isEmpty());

    MemTable closed;
    fill(closed, {{"A", FieldType::Integer}}, {});
    closed.close();
    CopyStructure(&closed, &target, true);
    EXPECT_EQ(target.fieldDefs().size(), 3u); // a closed source changes nothing
}

TEST_F(RowCopy, RecordsForwardReverseAndCurrent)
{
    MemTable source;
    fill(source,
         {{"ID", FieldType::Integer},
          {"NEV", FieldType::String, 10},
          {"NAP", FieldType::Date},
          {"CSAK", FieldType::Integer}},
         {{1, "a", QDate(2026, 1, 1), 9}, {2, QVariant(), QVariant(), 9}, {3, "c", QVariant(), 9}});
    MemTable target;
    fill(target,
         {{"NEV", FieldType::String, 10}, {"ID", FieldType::Integer}, {"NAP", FieldType::Date}},
         {{"régi", 0, QVariant()}});

    // With the fifth argument true the source is copied last record first, after the target's
    // existing row. Fields are matched by name, so CSAK, absent from the target, is skipped and
    // nulls stay null.
    EXPECT_EQ(CopyRecords(&source, &target, false, nullptr, true), 3);
    EXPECT_EQ(column(target, "ID"), (QStringList{"0", "3", "2", "1"}));
    target.setRecNo(3);
    EXPECT_TRUE(target.fieldByName("NEV").isNull());
    EXPECT_TRUE(target.fieldByName("NAP").isNull());
    target.setRecNo(4);
    EXPECT_EQ(target.fieldByName("NAP").value().toDate(), QDate(2026, 1, 1));

    target.setRecNo(2);
    // With the last argument true the target's cursor ends on the last record appended, here the
    // seventh.
    EXPECT_EQ(CopyRecords(&source, &target, false, nullptr, false, true), 3);
    EXPECT_EQ(target.recNo(), 7); // kept on the last appended record
    EXPECT_EQ(column(target, "ID"), (QStringList{"0", "3", "2", "1", "1", "2", "3"}));

    source.setRecNo(2);
    // With the third argument true only the source's current record, the second one, is copied.
    EXPECT_EQ(CopyRecords(&source, &target, true), 1);
    target.last();
    EXPECT_EQ(target.fieldByName("ID").asInteger(), 2);
    EXPECT_TRUE(dialogs.messages().isEmpty());

    MemTable empty;
    fill(empty, {{"ID", FieldType::Integer}}, {});
    EXPECT_EQ(CopyRecords(&empty, &target), 0);
}

TEST_F(RowCopy, RecordsReportProgressAndLetTheWindowRepaintEveryHundred)
{
    MemTable source, target;
    std::vector<QVariantList> rows;
    for (int i = 0; i < 250; ++i)
        rows.push_back({i});
    fill(source, {{"ID", FieldType::Integer}}, rows);
    fill(target, {{"ID", FieldType::Integer}}, {});
    FakeProgress progress;
    // 250 rows give a progress range of 250, starting at 0 and ending at 250. The event rounds
    // come at the 100th and 200th rows, hence 2. Without the keep-last argument, the target's
    // cursor ends on its first record.
    EXPECT_EQ(CopyRecords(&source, &target, false, &progress), 250);
    EXPECT_EQ(progress.max, 250);
    EXPECT_EQ(progress.positions.front(), 0);
    EXPECT_EQ(progress.pos, 250);
    EXPECT_EQ(waiter.eventRounds, 2);
    EXPECT_EQ(target.recNo(), 1);
}

TEST_F(RowCopy, AFailingRecordStopsTheCopyWithoutAHalfRecord)
{
    MemTable source, target;
    fill(source, {{"KOD", FieldType::String, 10}}, {{"1"}, {"2"}, {"x"}, {"4"}});
    fill(target, {{"KOD", FieldType::Integer}}, {});
    // "x" cannot go into the integer field, so the copy stops after two records. The failed record
    // is not left half-made, so the target is back in browse state.
    EXPECT_EQ(CopyRecords(&source, &target), 2);
    EXPECT_EQ(target.recordCount(), 2);
    EXPECT_EQ(target.state(), DataSet::State::Browse);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Hiba a rekordok másolása során!\n\rEredeti "
                                                 "hiba: "))
        << dialogs.messages()[0].toStdString();
    // The fixed prefix is 47 characters, so a longer message carries the original error text after
    // it.
    EXPECT_GT(dialogs.messages()[0].size(), 48);
}

TEST_F(RowCopy, RowsReachARealTableWithNullsAndDates)
{
    SqliteFixture db{QStringList{}};
    db.exec("CREATE TABLE STAGE (ID INTEGER, NEV VARCHAR(20), AR NUMERIC(18,8), NAP DATETIME)");
    TMerkantRutinsCore rutins;
    rutins.setConnection(&db.admin);
    MemTable t;
    fill(t,
         {{"ID", FieldType::Integer},
          {"NEV", FieldType::String, 20},
          {"AR", FieldType::Float},
          {"NAP", FieldType::DateTime}},
         {{1, "alma", 1.25, QDateTime(QDate(2026, 12, 10), QTime(8, 30))},
          {2, QVariant(), QVariant(), QVariant()}});
    // The rows reach a real SQLite table. Text, numeric and date-time values arrive as given, and
    // null fields stay null.
    EXPECT_EQ(rutins.CopyRowsToTable(&t, "STAGE"), 2);
    const auto rows = db.rows("SELECT ID, NEV, AR, NAP FROM STAGE ORDER BY ID");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1].toString(), "alma");
    EXPECT_DOUBLE_EQ(rows[0][2].toDouble(), 1.25);
    EXPECT_EQ(rows[0][3].toDateTime(), QDateTime(QDate(2026, 12, 10), QTime(8, 30)));
    EXPECT_TRUE(rows[1][1].isNull());
    EXPECT_TRUE(rows[1][3].isNull());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}
