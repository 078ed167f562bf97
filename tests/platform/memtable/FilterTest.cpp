// Filter expressions of the memory table.
#include "platform/Error.h"
#include "platform/memtable/MemTable.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Fixture whose table holds four rows with AR values 10.5, 20, 30 and 40.25, so that AR divided by
// ten identifies each row as 1 to 4 in stored order, whatever the filter lets through.
class FilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fields must be defined before createDataSet builds the table; the rows then differ
        // on purpose: FELH is 0, 5, 5 and 10, TERMINAL differs only in letter case between rows 1
        // and 2, row 2 has no MEGJ, and row 4 has no NAP.
        t.addFieldDef("TERMINAL", FieldType::String, 50);
        t.addFieldDef("FELH", FieldType::Integer);
        t.addFieldDef("AR", FieldType::Float);
        t.addFieldDef("NAP", FieldType::Date);
        t.addFieldDef("AKTIV", FieldType::Boolean);
        t.addFieldDef("MEGJ", FieldType::String, 20);
        t.createDataSet();
        add("GEP1", 0, 10.5, QDate(2024, 1, 1), true, "Első");
        add("gep1", 5, 20, QDate(2024, 2, 1), false, {});
        add("GEP2", 5, 30, QDate(2024, 3, 1), true, "árvíz");
        add("GEP2", 10, 40.25, {}, false, "O'Neil");
        t.fieldByName("FELH"); // fields exist
    }

    // Appends and posts one row. An invalid QDate or a null QString (as `{}` gives) leaves that
    // field unset, which gives the NULL rows the cases below rely on; an empty but non-null text
    // would be stored.
    void add(const QString& term, int felh, double ar, const QDate& nap, bool aktiv,
             const QString& megj)
    {
        t.append();
        t.fieldByName("TERMINAL").setAsString(term);
        t.fieldByName("FELH").setAsInteger(felh);
        t.fieldByName("AR").setAsFloat(ar);
        if (nap.isValid())
            t.fieldByName("NAP").setValue(nap);
        t.fieldByName("AKTIV").setAsBoolean(aktiv);
        if (!megj.isNull())
            t.fieldByName("MEGJ").setAsString(megj);
        t.post();
    }

    // Record numbers (in stored order, 1-based) of the rows the filter lets through.
    std::vector<int> matching(const QString& filter)
    {
        t.setFilter(filter);
        t.setFiltered(true);
        std::vector<int> rows;
        for (t.first(); !t.eof(); t.next())
            rows.push_back(t.fieldByName("AR").asInteger() / 10);
        // Filtering is switched off again so that the next call, and the tests that walk the
        // table, start from every row.
        t.setFiltered(false);
        return rows;
    }

    MemTable t;
};

TEST_F(FilterTest, OperatorsAndPrecedence)
{
    struct Case {
        const char* filter;
        std::vector<int> rows; // AR / 10 of the matching rows: 1, 2, 3, 4
    };
    // Beyond the operators, these cases pin the typing rules. With "FELH < '10'" rows 1 to 3
    // match: 0 and 5 are below 10 as numbers, though '5' would sort after '10' as text. "TERMINAL
    // > 'GEP1'" takes in 'gep1' because the plain comparison is case sensitive. "NAP = NULL" acts
    // like IS NULL, and a bare boolean field is a whole condition.
    const Case cases[] = {
        {"FELH = 5", {2, 3}},
        {"FELH <> 5", {1, 4}},
        {"FELH != 5", {1, 4}},
        {"FELH < 5", {1}},
        {"FELH <= 5", {1, 2, 3}},
        {"FELH > 5", {4}},
        {"FELH >= 5", {2, 3, 4}},
        {"FELH=0 or FELH=10", {1, 4}},
        {"(FELH=0 or FELH=5) and TERMINAL='GEP2'", {3}},
        {"FELH=0 or FELH=5 and TERMINAL='GEP2'", {1, 3}}, // "and" binds tighter
        {"not FELH = 5", {1, 4}},
        {"not (FELH = 5 or FELH = 0)", {4}},
        {"TERMINAL = 'GEP1'", {1}},
        {"terminal = 'GEP1' AND felh = 0", {1}},
        {"TERMINAL > 'GEP1'", {2, 3, 4}},
        {"AR > 20.1", {3, 4}},
        {"AR >= '20'", {2, 3, 4}},
        {"FELH = '5'", {2, 3}}, // a quoted number with a number field compares as a number
        {"FELH = '05'", {2, 3}},
        {"FELH < '10'", {1, 2, 3}},
        {"FELH > 4.5", {2, 3, 4}},
        {"NAP >= '2024-02-01'", {2, 3}},
        {"NAP IS NULL", {4}},
        {"NAP = NULL", {4}},
        {"NAP IS NOT NULL", {1, 2, 3}},
        {"NAP <> '2024-01-01'", {2, 3}}, // a NULL date meets no comparison
        {"AKTIV", {1, 3}},
        {"AKTIV = FALSE", {2, 4}},
        {"MEGJ = ''", {2}}, // a NULL text counts as empty
        {"MEGJ = 'O''Neil'", {4}},
        {"MEGJ = \"árvíz\"", {3}},
        {"[MEGJ] = 'Első'", {1}},
        {"5 = FELH", {2, 3}},
        {"FELH = FELH", {1, 2, 3, 4}},
        {"1 = 1", {1, 2, 3, 4}},
        {"1 = 2", {}},
    };
    // Names the failing filter in the test output. fromUtf8 is needed because some literals hold
    // accented letters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(matching(QString::fromUtf8(c.filter)), c.rows);
    }
}

// With the option on, 'gep1' matches both GEP1 and gep1, and 'ÁRVÍZ' matches 'árvíz', so accented
// capitals are folded too. With the option off, only the exact row 2 is left.
TEST_F(FilterTest, LetterCaseIsIgnoredOnRequest)
{
    t.setFilterCaseInsensitive(true);
    EXPECT_EQ(matching("TERMINAL = 'gep1'"), std::vector<int>({1, 2}));
    EXPECT_EQ(matching("MEGJ = 'ÁRVÍZ'"), std::vector<int>({3}));
    t.setFilterCaseInsensitive(false);
    EXPECT_EQ(matching("TERMINAL = 'gep1'"), std::vector<int>({2}));
}

// A good filter is applied first and the cursor is put on its last row, which is stored row 3,
// second of the two visible. Each rejected text must then throw an Error whose message starts with
// the prefix and leave the filter text, the filtered flag, the count and the position as they
// were. "FELH < NULL" is refused even though "NAP = NULL" is accepted.
TEST_F(FilterTest, MalformedExpressionRaisesAndLeavesTheTableAsItWas)
{
    t.setFilter("FELH = 5");
    t.setFiltered(true);
    t.last();
    const char* bad[] = {
        "FELH =",         "FELH = 5 and",
        "(FELH = 5",      "FELH = 5)",
        "FELH 5",         "NINCS = 1",
        "TERMINAL = 'x",  "FELH = 'abc'",
        "NAP = 'tegnap'", "",
        "FELH = 5 FELH",  "and FELH = 5",
        "FELH # 5",       "FELH < NULL",
        "[FELH = 1",      "CSOP_PROG_ID = 0 or CSOP_PROG_ID =",
    };
    for (const char* f : bad) {
        SCOPED_TRACE(f);
        // Setting it would replace "FELH = 5" and make the unchanged-state checks below fail.
        if (QString::fromUtf8(f).isEmpty())
            continue; // an empty filter is allowed: it lets every row through
        try {
            t.setFilter(QString::fromUtf8(f));
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith("Hibás szűrőfeltétel")) << e.what();
        }
        EXPECT_EQ(t.filter(), "FELH = 5");
        EXPECT_TRUE(t.filtered());
        EXPECT_EQ(t.recordCount(), 2);
        EXPECT_EQ(t.recNo(), 2);
    }
}

// Only rows 3 and 4 are visible. locate cannot reach row 1's FELH of 0, and it finds FELH 10 in
// stored row 4, which recNo reports as 2 because recNo counts only the visible rows.
TEST_F(FilterTest, WalkingLocatingAndEditingSeeOnlyMatchingRows)
{
    t.setFilter("TERMINAL = 'GEP2'");
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_FALSE(t.locate({"FELH"}, {0}));
    EXPECT_TRUE(t.locate({"FELH"}, {10}));
    EXPECT_EQ(t.recNo(), 2);

    // A row edited out of the filter leaves the visible set.
    t.first();
    // The first visible row is stored row 3; once it is posted as GEP3 it no longer matches, so
    // only row 4 stays visible.
    t.edit();
    t.fieldByName("TERMINAL").setAsString("GEP3");
    t.post();
    EXPECT_EQ(t.recordCount(), 1);
    // A new matching row joins it, a new other row does not.
    add("GEP2", 7, 50, {}, true, {});
    add("GEP9", 7, 60, {}, true, {});
    EXPECT_EQ(t.recordCount(), 2);

    // Deleting every matching row leaves the others.
    while (!t.isEmpty())
        t.deleteRecord();
    t.setFiltered(false);
    EXPECT_EQ(t.recordCount(), 4);
}

TEST_F(FilterTest, FilterSetBeforeCreationIsCheckedWhenSwitchedOn)
{
    MemTable u;
    // The broken text is accepted here without being checked, and createDataSet succeeds too; only
    // switching filtering on throws. Afterwards the flag stays false until a valid filter is
    // given.
    u.setFilter("A = 1 or");
    u.addFieldDef("A", FieldType::Integer);
    u.createDataSet(); // the filter is off: creation goes on
    EXPECT_THROW(u.setFiltered(true), Error);
    EXPECT_FALSE(u.filtered());
    u.setFilter("A = 1");
    u.setFiltered(true);
    EXPECT_TRUE(u.filtered());
}

// Text equality in the filter and in locate, after rows were inserted, deleted and edited and
// after a round trip through the binary file, against QString's own comparison of every row.
TEST(FilterTextEquality, FollowsEditedAndLoadedRows)
{
    MemTable edited;
    edited.addFieldDef("K", FieldType::String, 30);
    edited.createDataSet();
    // The keys hold prefixes of one another, pairs that differ only in case, accented letters, a
    // non-Latin character and a null text. Matches are therefore decided on the whole value, and
    // case folding is decided beyond ASCII.
    for (const QString& s :
         {QStringLiteral("abc"), QStringLiteral("ABCD"), QStringLiteral("abcde"),
          QStringLiteral("Abcdef"), QStringLiteral("árvíz"), QStringLiteral("ÁRVÍZ"),
          QStringLiteral("K\u212A"), QString(), QStringLiteral("x")}) {
        edited.append();
        edited.fieldByName("K").setAsString(s);
        edited.post();
    }
    edited.first();
    edited.next();
    // The cursor is on the second row, so insert puts the new row in front of "ABCD". The deletion
    // and the edit below then make sure the data has been changed all three ways before it is
    // compared.
    edited.insert(); // before "ABCD"
    edited.fieldByName("K").setAsString("abcd");
    edited.post();
    ASSERT_TRUE(edited.locate({"K"}, {"Abcdef"}));
    edited.deleteRecord();
    ASSERT_TRUE(edited.locate({"K"}, {"abcde"}));
    edited.edit();
    edited.fieldByName("K").setAsString("ABCDE");
    edited.post();
    MemTable loaded;
    // The same data is rebuilt from its binary form, so both the edited table and the loaded one
    // must give the same answers.
    loaded.loadFromBytes(edited.saveToBytes(MemTable::FileFormat::Binary));

    const struct {
        const char16_t* key;
        bool caseInsensitive;
    } cases[] = {{u"abcd", false}, {u"abcd", true},   {u"abcde", false}, {u"abcde", true},
                 {u"abc", true},   {u"ABCDEF", true}, {u"árvíz", false}, {u"árvíz", true},
                 {u"kk", true},    {u"x", false},     {u"", false}};
    for (MemTable* t : {&edited, &loaded}) {
        for (const auto& c : cases) {
            const QString key = QString::fromUtf16(c.key);
            const Qt::CaseSensitivity cs =
                c.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            SCOPED_TRACE(key.toStdString() + (c.caseInsensitive ? " ci" : " cs") +
                         (t == &loaded ? " loaded" : " edited"));
            // The expected rows come from QString::compare over every row. Requiring equal lengths
            // first counts only whole-value matches.
            std::vector<int> expected;
            for (t->first(); !t->eof(); t->next()) {
                const QString v = t->fieldByName("K").asString();
                if (v.size() == key.size() && v.compare(key, cs) == 0)
                    expected.push_back(t->recNo());
            }
            LocateOptions options;
            options.caseInsensitive = c.caseInsensitive;
            t->first();
            // locate, started from the first row, must succeed exactly when some row matches and
            // must stop on the first of those rows.
            EXPECT_EQ(t->locate({"K"}, {key}, options), !expected.empty());
            if (!expected.empty()) {
                EXPECT_EQ(t->recNo(), expected.front());
            }

            t->setFilterCaseInsensitive(c.caseInsensitive);
            QString quoted = key;
            // Apostrophes are doubled, as in the 'O''Neil' case, so that keys holding one stay a
            // single quoted literal.
            t->setFilter("K = '" + quoted.replace("'", "''") + "'");
            t->setFiltered(true);
            EXPECT_EQ(t->recordCount(), static_cast<int>(expected.size()));
            t->setFiltered(false);
        }
    }
}

} // namespace
