/*
 * Checks how SqlText treats named parameters written as a colon and a name. It finds them only
 * outside string literals, bracketed or double-quoted identifiers and comments. Names match
 * without regard to case, and the first spelling is kept. The tests also cover rewriting the names
 * to positional "?" markers with one value per marker, bracket-quoting identifiers, and keeping
 * values by name in a SqlParamList.
 */
#include "platform/sql/SqlText.h"

#include <gtest/gtest.h>

using platform::SqlText;

// One SQL text and the names expected from it, in order of first appearance, each name once
// whatever its case.
struct ParamCase {
    const char* sql;
    QStringList names;
};

TEST(SqlText, FindsParametersOutsideLiteralsIdentifiersAndComments)
{
    // The "SCHEMA::dbo" case shows a colon after another colon starts no parameter. "a : b" shows
    // the name must follow the colon at once. "\r" ends a line comment, and non-ASCII letters such
    // as "é" are name characters.
    const ParamCase cases[] = {
        {"SELECT * FROM T WHERE A = :a AND B = :B", {"a", "B"}},
        {"UPDATE T SET A = :x WHERE B = :X OR C = :x", {"x"}},
        {"SELECT ':notme', [col:umn], \"q:uoted\" FROM T WHERE A = :yes", {"yes"}},
        {"SELECT 'it''s :still text' + :p", {"p"}},
        {"SELECT 1 -- :comment\r WHERE A = :after", {"after"}},
        {"SELECT /* :block */ :p1, :p_2", {"p1", "p_2"}},
        {"GRANT SELECT ON SCHEMA::dbo TO x", {}},
        {"SELECT CONVERT(varchar, GETDATE(), 108) WHERE t > '10:30'", {}},
        {"SELECT :ékezet", {"ékezet"}},
        {"SELECT a : b", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SqlText::parameterNames(QString::fromUtf8(c.sql)), c.names) << c.sql;
}

TEST(SqlText, PositionalFormBindsEveryOccurrenceAndKeepsTheRest)
{
    QVariantList values;
    // Lookup ignores case, so :x and :X both get 1 and :Y gets "two". The values follow marker
    // order (1, "two", 1), while the ':x' literal and the "\r" are left as they are.
    const QString text = SqlText::toPositional(
        "SELECT ':x'\r FROM T WHERE A = :x OR B = :Y OR C = :X", {{"x", 1}, {"y", "two"}}, &values);
    EXPECT_EQ(text, "SELECT ':x'\r FROM T WHERE A = ? OR B = ? OR C = ?");
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[0], QVariant(1));
    EXPECT_EQ(values[1], QVariant("two"));
    EXPECT_EQ(values[2], QVariant(1));

    values.clear();
    // A name with no value still becomes a marker and gets an invalid QVariant.
    SqlText::toPositional("SELECT :missing", {}, &values);
    ASSERT_EQ(values.size(), 1);
    EXPECT_FALSE(values[0].isValid()); // bound as NULL
}

TEST(SqlText, QuotesIdentifiers)
{
    EXPECT_EQ(SqlText::quoteIdentifier("PA_KOD"), "[PA_KOD]");
    // A closing bracket inside the name is doubled, so "a]b" stays one identifier.
    EXPECT_EQ(SqlText::quoteIdentifier("a]b"), "[a]]b]");
}

TEST(SqlText, ValuesAreSetByNameAndBoundInOrderOfFirstAppearance)
{
    const QString sql = "UPDATE T SET A = :a, B = :Kod\r WHERE C = :kod OR D = ':z'";
    platform::SqlParamList params;
    // The leading colon is dropped. The key keeps this first spelling "KOD", and the later "kod"
    // only replaces the value.
    SqlText::setValue(params, sql, ":KOD", 1);
    SqlText::setValue(params, sql, "kod", 2); // the same parameter, replaced
    EXPECT_EQ(params, platform::SqlParamList({{"KOD", 2}}));
    EXPECT_EQ(SqlText::valueOf(params, ":Kod"), QVariant(2));
    EXPECT_THROW(SqlText::setValue(params, sql, "z", 3), platform::Error); // only inside a text
    EXPECT_THROW(SqlText::setValue(params, sql, "nincs", 3), platform::Error);
    EXPECT_EQ(params.size(), 1u);

    // bound spells each name as the SQL does ("Kod", not the stored "KOD"), in order of first
    // appearance.
    const platform::SqlParamList bound = SqlText::bound(sql, params);
    ASSERT_EQ(bound.size(), 2u);
    EXPECT_EQ(bound[0].first, "a");
    EXPECT_FALSE(bound[0].second.isValid()); // not set: NULL
    EXPECT_EQ(bound[1].first, "Kod");
    EXPECT_EQ(bound[1].second, QVariant(2));
}
