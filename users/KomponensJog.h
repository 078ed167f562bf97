#pragma once

#include <QString>

namespace platform {
class MsQuery;
}

// A component's rights (JogMaszk): the sum of the bits below, 0 to 7.
enum JogMaszkBit : int {
    JogEnabled = 1, // may be used (edited)
    JogVisible = 2, // shown
    JogTabStop = 4  // takes part in keyboard tabbing
};
constexpr int JogMindent = JogEnabled | JogVisible | JogTabStop;

// Whether a mask grants a right.
constexpr bool JogAllows(int maszk, JogMaszkBit bit)
{
    return (maszk & bit) != 0;
}

// The rule query of JOGCOMP: the best rule for one component comes first.
extern const QString KomponensJogSQL;

// Asks JOGCOMP, on the query given, for the rule that fits the component best for the current
// group right (CsopJog) and user right (FelhJog) and returns its mask. With no rule everything is
// allowed (7). For component type "TABLA" the first "dbo." of the name (any letter case) is
// dropped. An error opening the query or reading a column is not reported: the sum reached so far
// is returned, so a query that cannot open gives 0.
int KomponensJog(platform::MsQuery& query, const QString& compTip, const QString& comp,
                 const QString& formTip, const QString& form);

// The same on the shared routines object's rights query; 0 when there is none.
int KomponensJog(const QString& compTip, const QString& comp, const QString& formTip,
                 const QString& form);
