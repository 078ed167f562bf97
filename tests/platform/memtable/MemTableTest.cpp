// Life cycle, cursor, editing, locate and ordering of the memory table.
#include "platform/memtable/MemTable.h"
#include "platform/Error.h"

#include <QLocale>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A table of users: ID, NEV, CSOP.
void makeUsers(MemTable& t)
{
    // makeUsers ends with createDataSet, so the table comes back open in Browse state with no
    // rows, and no field can be added after it.
    t.addFieldDef("ID", FieldType::Integer);
    t.addFieldDef("NEV", FieldType::String, 50);
    t.addFieldDef("CSOP", FieldType::Integer);
    t.createDataSet();
}

void addUser(MemTable& t, int id, const QString& name, int group)
{
    // After post the cursor stays on the new row, even under an ordering: appending Csaba with a
    // NEV ordering leaves the cursor on Csaba at record 3.
    t.append();
    t.fieldByName("ID").setAsInteger(id);
    t.fieldByName("NEV").setAsString(name);
    t.fieldByName("CSOP").setAsInteger(group);
    t.post();
}

// The family's reset before re-creating a table with another structure.
void resetTable(MemTable& t)
{
    // The fields can only be cleared after close, because clearFields throws while the table is
    // active. The index settings are cleared as well, so an ordering on a field of the old
    // structure does not survive into the new one.
    t.emptyDataSet();
    t.close();
    t.clearFields();
    t.clearFieldDefs();
    t.clearIndexDefs();
    t.setIndexFieldNames({});
}

// The NEV values walked from the first row.
QStringList names(MemTable& t)
{
    QStringList out;
    // The walk must start with first(): last() leaves eof true while on the last row, so a loop
    // started there would visit nothing.
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName("NEV").asString();
    return out;
}

class UsersTest : public ::testing::Test {
protected:
    // The default locale is set before any row is added, and TearDown restores the system one so
    // that other tests are not affected. The rows are appended unsorted, so an ordering is easy to
    // tell apart from the stored order.
    void SetUp() override
    {
        // Ordering follows the locale's collation; the family's users have Hungarian.
        QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
        makeUsers(t);
        addUser(t, 1, "Kovács", 10);
        addUser(t, 2, "Árpád", 20);
        addUser(t, 3, "Bence", 10);
        addUser(t, 4, "éva", 20);
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    MemTable t;
};

TEST(MemTableLifeCycle, CreateOpenCloseAndReset)
{
    MemTable t;
    EXPECT_EQ(t.state(), DataSet::State::Inactive);
    // Calling createDataSet with no field definitions throws instead of opening an empty table.
    EXPECT_THROW(t.createDataSet(), Error); // no fields yet
    makeUsers(t);
    EXPECT_TRUE(t.active());
    EXPECT_EQ(t.state(), DataSet::State::Browse);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.eof() && t.bof());
    EXPECT_EQ(t.fieldNames(), QStringList({"ID", "NEV", "CSOP"}));
    // The single row shows below that closing keeps the data: recordCount is 0 while closed and 1
    // again after open.
    addUser(t, 1, "A", 1);

    // Structure cannot change while open.
    EXPECT_THROW(t.addFieldDef("X", FieldType::Integer), Error);
    EXPECT_THROW(t.clearFields(), Error);

    // Closing hides the rows; opening shows them again.
    t.close();
    EXPECT_FALSE(t.active());
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_THROW(t.fieldByName("ID").asInteger(), Error);
    t.open();
    EXPECT_EQ(t.recordCount(), 1);

    resetTable(t);
    EXPECT_EQ(t.fieldCount(), 0);
    t.addFieldDef("KOD", FieldType::String, 10);
    t.createDataSet();
    EXPECT_EQ(t.fieldNames(), QStringList({"KOD"}));
    EXPECT_TRUE(t.isEmpty());
    // Field lookup ignores case, and the field reports the name as it was defined.
    EXPECT_EQ(t.fieldByName("kod").fieldName(), "KOD"); // case ignored
    EXPECT_EQ(t.findField("ID"), nullptr);
    try {
        t.fieldByName("ID");
        ADD_FAILURE() << "a missing field was found";
    } catch (const Error& e) {
        // The exact text is compared because this message is the one shown to operators.
        EXPECT_EQ(e.message(), "A(z) 'ID' mező nem található."); // reaches operators
    }
}

TEST_F(UsersTest, ResetForgetsTheOrderingOfTheOldStructure)
{
    // Each way of ordering the old table by a field the new structure lacks.
    const std::function<void(MemTable&)> orderings[] = {
        [](MemTable& m) { m.setIndexFieldNames("NEV"); },
        [](MemTable& m) {
            m.addIndexDef({"ixNev", "NEV;ID", true, true});
            m.setIndexName("ixNev");
        },
    };
    for (size_t i = 0; i < std::size(orderings); ++i) {
        SCOPED_TRACE(i);
        // Each ordering is applied to the open user table, and names() confirms that it took
        // effect before the reset.
        orderings[i](t);
        ASSERT_EQ(names(t).size(), 4);
        resetTable(t);
        EXPECT_TRUE(t.indexDefs().empty());
        EXPECT_TRUE(t.indexName().isEmpty());
        EXPECT_TRUE(t.indexFieldNames().isEmpty());
        EXPECT_TRUE(t.fieldDefs().empty());

        t.addFieldDef("KOD", FieldType::String, 10);
        t.createDataSet();
        for (const char* kod : {"b", "a"}) {
            t.append();
            t.fieldByName("KOD").setAsString(kod);
            t.post();
        }
        QStringList kods;
        for (t.first(); !t.eof(); t.next())
            kods << t.fieldByName("KOD").asString();
        // The rows come back in the order they were stored, which shows that no ordering on NEV
        // carried over to the KOD table.
        EXPECT_EQ(kods, QStringList({"b", "a"})); // as stored

        // Back to the users for the next case.
        t.close();
        // Only the fields and field definitions need clearing here, because resetTable has already
        // removed the index settings; then the four users from SetUp are rebuilt.
        t.clearFields();
        t.clearFieldDefs();
        makeUsers(t);
        addUser(t, 1, "Kovács", 10);
        addUser(t, 2, "Árpád", 20);
        addUser(t, 3, "Bence", 10);
        addUser(t, 4, "éva", 20);
    }
}

TEST(MemTableLifeCycle, BadDefinitionsAreRefused)
{
    MemTable t;
    t.addFieldDef("A", FieldType::Integer);
    // Field names are compared without case, so "a" repeats "A". A blank name and the Unknown type
    // are also refused, and none of the refused definitions is kept.
    EXPECT_THROW(t.addFieldDef("a", FieldType::String, 5), Error);
    EXPECT_THROW(t.addFieldDef("  ", FieldType::String, 5), Error);
    EXPECT_THROW(t.addFieldDef("B", FieldType::Unknown), Error);
    EXPECT_EQ(t.fieldDefs().size(), 1u);
}

TEST_F(UsersTest, CursorWalksForwardAndBack)
{
    // Without an ordering, rows are walked in the order they were appended.
    EXPECT_EQ(names(t), QStringList({"Kovács", "Árpád", "Bence", "éva"}));
    t.last();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recNo(), 4);
    t.prior();
    EXPECT_EQ(t.recNo(), 3);
    t.first();
    EXPECT_TRUE(t.bof());
    // Calling prior on the first row keeps the cursor there with bof still true.
    t.prior();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 1);
    // Record numbers start at 1, so 2 is the second row appended, Árpád.
    t.setRecNo(2);
    EXPECT_EQ(t.fieldByName("NEV").asString(), "Árpád");
    EXPECT_FALSE(t.eof() || t.bof());
}

TEST_F(UsersTest, InsertGoesBeforeTheCurrentRow)
{
    t.setRecNo(2);
    // The new row takes position 2 and the rows from there on shift down by one; after post the
    // cursor is on the new row.
    t.insert();
    EXPECT_EQ(t.state(), DataSet::State::Insert);
    t.fieldByName("NEV").setAsString("Új");
    t.post();
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(names(t), QStringList({"Kovács", "Új", "Árpád", "Bence", "éva"}));
}

TEST_F(UsersTest, EditPostAndCancel)
{
    t.setRecNo(3);
    t.edit();
    EXPECT_EQ(t.state(), DataSet::State::Edit);
    t.fieldByName("NEV").setAsString("Béla");
    // While editing, reads return the edit buffer; cancel restores the stored value.
    EXPECT_EQ(t.fieldByName("NEV").asString(), "Béla"); // the edit buffer
    t.cancel();
    EXPECT_EQ(t.fieldByName("NEV").asString(), "Bence");
    t.edit();
    t.fieldByName("NEV").setAsString("Béla");
    // Moving the cursor posts the pending edit instead of dropping it.
    t.next(); // moving posts the pending edit
    EXPECT_EQ(t.state(), DataSet::State::Browse);
    t.setRecNo(3);
    EXPECT_EQ(t.fieldByName("NEV").asString(), "Béla");

    t.append();
    // Cancelling an append adds no row.
    t.cancel();
    EXPECT_EQ(t.recordCount(), 4);
}

TEST_F(UsersTest, WritingOutsideEditRaises)
{
    t.first();
    // Writing outside Edit or Insert throws and leaves the stored value unchanged.
    EXPECT_THROW(t.fieldByName("NEV").setAsString("x"), Error);
    EXPECT_EQ(t.fieldByName("NEV").asString(), "Kovács");
}

TEST(MemTableEditing, RequiredFieldMustBeFilled)
{
    MemTable t;
    t.addFieldDef("KOD", FieldType::String, 10, true);
    t.createDataSet();
    t.append();
    // A failed post keeps the Insert state, so the row can still be completed and posted.
    EXPECT_THROW(t.post(), Error);
    EXPECT_EQ(t.state(), DataSet::State::Insert);
    t.fieldByName("KOD").setAsString("A");
    t.post();
    EXPECT_EQ(t.recordCount(), 1);
}

TEST_F(UsersTest, DeleteKeepsTheCursorInPlace)
{
    t.setRecNo(2);
    // The following rows move up, so position 2 now holds Bence. Deleting the last row moves the
    // cursor to the new last row and sets eof.
    t.deleteRecord();
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(t.fieldByName("NEV").asString(), "Bence");
    t.last();
    t.deleteRecord();
    EXPECT_EQ(t.fieldByName("NEV").asString(), "Bence");
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(names(t), QStringList({"Kovács", "Bence"}));
    t.deleteRecord();
    t.deleteRecord();
    EXPECT_TRUE(t.isEmpty());
    // Deleting from an empty table throws.
    EXPECT_THROW(t.deleteRecord(), Error);
}

TEST_F(UsersTest, EmptyDataSetKeepsTheStructure)
{
    t.emptyDataSet();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.fieldCount(), 3);
    // An empty table reports record number 0.
    EXPECT_EQ(t.recNo(), 0);
    addUser(t, 9, "Z", 1);
    EXPECT_EQ(t.recordCount(), 1);
}

TEST_F(UsersTest, LocateByOneOrMoreFields)
{
    struct Case {
        QStringList fields;
        QVariantList values;
        LocateOptions options;
        int expected; // record number, 0: not found
    };
    // The first option flag ignores case and the second matches a leading part of the value, as
    // the Bence and Ben cases show. A text value is compared as a number for an integer field;
    // text that is not a number, or 2.5 against an integer field, finds nothing without throwing.
    // "CSOP;NEV" is split at the semicolon and behaves like two names.
    const Case cases[] = {
        {{"NEV"}, {"Bence"}, {}, 3},
        {{"NEV"}, {"bence"}, {}, 0},
        {{"NEV"}, {"bence"}, {true, false}, 3},
        {{"NEV"}, {"ÉVA"}, {true, false}, 4},
        {{"NEV"}, {"Ben"}, {false, true}, 3},
        {{"NEV"}, {"Ben"}, {}, 0},
        {{"CSOP", "NEV"}, {20, "éva"}, {}, 4},
        {{"CSOP;NEV"}, {20, "éva"}, {}, 4},
        {{"CSOP"}, {"20"}, {}, 2}, // text value for a number field
        {{"CSOP"}, {"abc"}, {}, 0},
        {{"ID"}, {2.5}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.join(',').toStdString() + " = " +
                     c.values.first().toString().toStdString());
        // Each case starts from row 1, so a failed locate can be seen to leave the cursor where it
        // was.
        t.setRecNo(1);
        EXPECT_EQ(t.locate(c.fields, c.values, c.options), c.expected != 0);
        EXPECT_EQ(t.recNo(), c.expected ? c.expected : 1); // unchanged when not found
    }
    // An unknown field and a count of values that does not match the fields both throw.
    EXPECT_THROW(t.locate({"NINCS"}, {1}), Error);
    EXPECT_THROW(t.locate({"ID", "NEV"}, {1}), Error);
}

TEST(MemTableLocate, NullValuesMatchNullFields)
{
    MemTable t;
    makeUsers(t);
    addUser(t, 1, "A", 1);
    t.append();
    t.fieldByName("ID").setAsInteger(2);
    t.post();
    t.first();
    // CSOP was never set on the second row, so a null QVariant matches that row and not row 1.
    EXPECT_TRUE(t.locate({"CSOP"}, {QVariant()}));
    EXPECT_EQ(t.fieldByName("ID").asInteger(), 2);
    t.first();
    EXPECT_TRUE(t.locate({"NEV"}, {QString()})); // a NULL text counts as empty
    EXPECT_EQ(t.recNo(), 2);
}

TEST_F(UsersTest, IndexOrdersRowsAndKeepsNewRowsInPlace)
{
    // Under Hungarian collation Árpád sorts before Bence and éva between Bence and Kovács.
    t.setIndexFieldNames("NEV");
    // Accented letters sort with their base letters.
    EXPECT_EQ(names(t), QStringList({"Árpád", "Bence", "éva", "Kovács"}));
    addUser(t, 5, "Csaba", 10);
    EXPECT_EQ(t.fieldByName("NEV").asString(), "Csaba");
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_EQ(names(t), QStringList({"Árpád", "Bence", "Csaba", "éva", "Kovács"}));

    t.setIndexFieldNames("CSOP;ID");
    // Group 10 in ID order is Kovács 1, Bence 3, Csaba 5; then group 20 is Árpád 2, éva 4.
    EXPECT_EQ(names(t), QStringList({"Kovács", "Bence", "Csaba", "Árpád", "éva"}));
    t.first();
    t.edit();
    // Group 30 moves Kovács to the end, and the cursor follows the row to record 5.
    t.fieldByName("CSOP").setAsInteger(30);
    t.post();
    EXPECT_EQ(t.fieldByName("NEV").asString(), "Kovács");
    EXPECT_EQ(t.recNo(), 5);

    // A rejected field list leaves the previous ordering in force.
    EXPECT_THROW(t.setIndexFieldNames("NINCS"), Error);
    EXPECT_EQ(t.indexFieldNames(), "CSOP;ID");
    t.setIndexFieldNames({});
    // Clearing the ordering restores the stored order, with Csaba last because it was appended
    // last.
    EXPECT_EQ(names(t), QStringList({"Kovács", "Árpád", "Bence", "éva", "Csaba"}));
}

TEST(MemTableOrder, IndexSetBeforeCreationAppliesOnCreate)
{
    MemTable t;
    // An ordering set before any field exists is only checked when createDataSet runs.
    t.setIndexFieldNames("ID");
    t.addFieldDef("ID", FieldType::Integer);
    t.createDataSet();
    for (int id : {3, 1, 2}) {
        t.append();
        t.fieldByName("ID").setAsInteger(id);
        t.post();
    }
    std::vector<qint64> ids;
    for (t.first(); !t.eof(); t.next())
        ids.push_back(t.fieldByName("ID").asInteger());
    EXPECT_EQ(ids, std::vector<qint64>({1, 2, 3}));

    MemTable u;
    u.setIndexFieldNames("NINCS");
    u.addFieldDef("ID", FieldType::Integer);
    // An unknown ordering field makes createDataSet throw, and the table stays inactive.
    EXPECT_THROW(u.createDataSet(), Error);
    EXPECT_FALSE(u.active());
}

TEST_F(UsersTest, NamedIndexCanDescend)
{
    t.addIndexDef({"ixId", "ID", true, false});
    t.setIndexName("ixId");
    // The rows come out in descending ID order: éva 4, Bence 3, Árpád 2, Kovács 1.
    EXPECT_EQ(names(t), QStringList({"éva", "Bence", "Árpád", "Kovács"}));
    EXPECT_THROW(t.setIndexName("nincs"), Error);
    // Clearing the index definitions also drops the active named index, so the stored order
    // returns.
    t.clearIndexDefs();
    EXPECT_EQ(names(t), QStringList({"Kovács", "Árpád", "Bence", "éva"}));
}

} // namespace
