/*
 * Looks up a component's rights in JOGCOMP and turns the row ranked first into a rights mask. The
 * query accepts rules that match each key exactly or leave it open (empty text or 0), and it sorts
 * rules with a group or user right ahead of general ones. The overload that takes a query reads
 * only the first row. The other overload goes through the shared user tables' own rights query.
 */
#include "users/KomponensJog.h"

#include "platform/Error.h"
#include "platform/sql/MsQuery.h"
#include "runtime/Globals.h"
#include "users/UserTables.h"

// The weight (SULY) ranks a rule: 0 general, 1 group right only, 2 user right only, 3 both.
const QString KomponensJogSQL =
    QStringLiteral(" select *, CASE WHEN ((JC_CSOPJOG=0) and (JC_FELHJOG=0)) THEN 0 ELSE\r"
                   "  CASE WHEN ((JC_CSOPJOG<>0) and (JC_FELHJOG=0)) THEN 1 ELSE\r"
                   "   CASE WHEN ((JC_CSOPJOG=0) and (JC_FELHJOG<>0)) THEN 2 ELSE\r"
                   "    CASE WHEN ((JC_CSOPJOG<>0) and (JC_FELHJOG<>0)) THEN 3 ELSE 4\r"
                   "    END\r"
                   "   END\r"
                   "  END\r"
                   " END SULY\r"
                   " from JOGCOMP where JC_COMPTIP = :JC_COMPTIP  and JC_COMP = :JC_COMP "
                   " and (JC_FORM = :JC_FORM or JC_FORM = '')"
                   " and (JC_FORMVERZIO = :JC_FORMVERZIO or JC_FORMVERZIO = 0)"
                   " and (JC_FORMTIP = :JC_FORMTIP or JC_FORMTIP = '')"
                   " and (JC_CSOPJOG = :JC_CSOPJOG or JC_CSOPJOG = 0)"
                   " and (JC_FELHJOG = :JC_FELHJOG or JC_FELHJOG = 0)"
                   " order by JC_COMP, JC_FORMVERZIO, SULY desc, JC_FORMTIP");

int KomponensJog(platform::MsQuery& query, const QString& compTip, const QString& comp,
                 const QString& formTip, const QString& form)
{
    QString name = comp;
    // Only the first "dbo." goes, whatever its letter case: "DBO.ARU" becomes "ARU".
    if (compTip == QLatin1String("TABLA")) {
        const int at = name.indexOf(QLatin1String("dbo."), 0, Qt::CaseInsensitive);
        if (at >= 0)
            name.remove(at, 4);
    }

    // Bits are added one at a time from 0, which is what lets a failing read leave a partial sum
    // behind.
    int maszk = 0;
    try {
        query.setSQL(KomponensJogSQL);
        query.setParam(QStringLiteral("JC_COMPTIP"), compTip);
        query.setParam(QStringLiteral("JC_COMP"), name);
        query.setParam(QStringLiteral("JC_FORM"), form);
        // The version is fixed at 0, so only rules stored with version 0 can match.
        query.setParam(QStringLiteral("JC_FORMVERZIO"), 0);
        query.setParam(QStringLiteral("JC_FORMTIP"), formTip);
        // A rule with 0 in either right column applies to every group or user.
        query.setParam(QStringLiteral("JC_CSOPJOG"), CsopJog);
        query.setParam(QStringLiteral("JC_FELHJOG"), FelhJog);
        query.open();
        query.first();
        // Only "F" takes a right away; no rule reads as empty texts, so everything is allowed.
        const auto allowed = [&](const char* column) {
            return query.fieldByName(QString::fromLatin1(column)).asString() != QLatin1String("F");
        };
        // Example: JC_ENABLE "F", JC_VISIBLE "T" and JC_TABSTOP empty give 2 + 4 = 6.
        if (allowed("JC_ENABLE"))
            maszk += JogEnabled;
        if (allowed("JC_VISIBLE"))
            maszk += JogVisible;
        if (allowed("JC_TABSTOP"))
            maszk += JogTabStop;
    } catch (const platform::Error&) {
        // The sum so far stands: a query that cannot open leaves the component read-only and
        // hidden.
    }
    // Close also runs after a caught error, so the shared query is closed on both paths.
    query.close();
    return maszk;
}

int KomponensJog(const QString& compTip, const QString& comp, const QString& formTip,
                 const QString& form)
{
    // With no tables object there is no query to ask, so every right is denied.
    TUserTables* tables = UserTables();
    return tables ? tables->KomponensJog(compTip, comp, formTip, form) : 0;
}
