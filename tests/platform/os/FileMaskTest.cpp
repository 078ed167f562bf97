/*
 * Drives platform::matchesFileMask through a table of Windows-style mask rules, then through very
 * long names and masks with many stars. Each row is decoded from UTF-8 and checked with EXPECT_EQ,
 * so a failing row reports its own mask and name and the other rows still run. The table covers
 * letter case, '*', '?', masks ending in a point, Hungarian letters, and characters such as '[',
 * '+' and '(' that must match only themselves.
 */
#include "platform/os/FileMask.h"

#include <gtest/gtest.h>

using platform::matchesFileMask;

TEST(FileMask, MatchesAsWindowsDoes)
{
    const struct {
        const char* mask;
        const char* name;
        bool expected;
    } cases[] = {
        // Plain stars and letter case.
        {"*", "anything.txt", true},
        {"*", "noext", true},
        {"*.txt", "a.txt", true},
        {"*.txt", "A.TXT", true},
        {"*.TXT", "a.txt", true},
        {"*.txt", "a.txt.bak", false},
        {"*.txt", "a.b.txt", true},
        {"*.txt", "txt", false},
        {"*.txt", ".txt", true},
        {"*.txt", "a.txtx", false},
        {"a*", "abc", true},
        {"a*", "bac", false},
        {"*b*", "abc", true},
        {"*b*", "acd", false},
        {"merkant*.zip", "merkant_1_0_5.zip", true},
        {"merkant*.zip", "Merkant.ZIP", true},
        {"*_alap.bak", "merkant_alap.bak", true},
        {"*_alap.bak", "merkant_alap.bak.old", false},
        // "*.*" also matches names without a point.
        {"*.*", "noext", true},
        {"*.*", "a.b", true},
        {"*.*", ".hidden", true},
        // A mask ending in "." matches names without an extension.
        {"*.", "noext", true},
        {"*.", "a.txt", false},
        {"*.", "a.b.c", false},
        {"abc.", "abc", true},
        {"abc.", "abc.d", false},
        // '?' is one character, or nothing before a point or at the end.
        {"?", "a", true},
        {"?", "ab", false},
        {"???", "ab", true},
        {"???", "abcd", false},
        {"???", "a.b", false},
        {"a?.txt", "ab.txt", true},
        {"a?.txt", "a.txt", true},
        {"a?.txt", "abc.txt", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*.?", "a.b", true},
        {"*.?", "a", true},
        {"*.?", "a.bc", false},
        {"*.??", "a.b", true},
        {"f??.*", "f.txt", true},
        {"f??.*", "fab.txt", true},
        {"f??.*", "fabc.txt", false},
        // Hungarian letters ignore case as well.
        {"ÁRVÍZ*.TXT", "árvíztűrő.txt", true},
        {"*.ŐŰ", "a.őű", true},
        // Literal characters.
        {"a.txt", "a.txt", true},
        {"a.txt", "a.tx", false},
        {"a.txt", "aXtxt", false},
        {"[ab].txt", "[ab].txt", true},
        {"[ab].txt", "a.txt", false},
        {"a+b(1).txt", "A+B(1).TXT", true},
    };
    for (const auto& c : cases) {
        // fromUtf8 keeps each Hungarian letter as one character; a Latin-1 decode would turn each
        // accented letter into two characters and break the case-insensitive rows.
        const QString mask = QString::fromUtf8(c.mask);
        const QString name = QString::fromUtf8(c.name);
        // The name comes first and the mask second, the reverse of the row order.
        EXPECT_EQ(matchesFileMask(name, mask), c.expected)
            << "mask \"" << c.mask << "\" name \"" << c.name << "\"";
    }
}

TEST(FileMask, LongNamesAndManyStarsStayFast)
{
    const QString name = QString(250, u'a') + ".txt";
    // The failing mask has eight stars and ends in 'b', which the name never holds. A matcher that
    // backtracked through every split of the 250 letters among the stars would take very long
    // before answering false.
    EXPECT_TRUE(matchesFileMask(name, "*a*a*a*a*a*a*a*a*.txt"));
    EXPECT_FALSE(matchesFileMask(name, "*a*a*a*a*a*a*a*a*b"));
    // Not a file name, but it must not exhaust the stack either.
    const QString huge = QString(200000, u'x') + ".log";
    // This name is about 200,000 characters long, so a matcher that recursed once per character
    // would go that deep.
    EXPECT_TRUE(matchesFileMask(huge, "*x.log"));
    EXPECT_FALSE(matchesFileMask(huge, "*y*"));
}
