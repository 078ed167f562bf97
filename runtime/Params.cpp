/*
 * Holds the settings read from the parameters table and the code that loads them. SetupParamsTable
 * points a table at dbo.PARAMS and hooks tblParamsAfterOpen, so each open reads the keys by
 * locating their PA_KOD rows and copying PA_PARAMETER into the matching globals. Boolean keys go
 * through rule tables of key, target and missing-row default, converted by ParamValueToBool.
 * ResetParamSettings returns every setting to empty or false without touching the table.
 */
#include "runtime/Params.h"

#include "platform/Error.h"
#include "runtime/uGlobalDB.h"

QString ZELORREJTALLAPOT;
bool SZIGZELORSORREND = false;
bool ZELORDOLGGRIDTILT = false;
bool ZELORGYINFGRIDTILT = false;
bool ZELORDOLGNYOMTTILT = false;
QString ZELORFELULET;
bool ParamsAlwaysTrue1 = false;
bool ParamsAlwaysTrue2 = false;
bool ZELORMHELYTILT = false;
bool ZELORRAFIDOTILT = false;
bool ZELORGEPORATILT = false;
bool ZELORSULYTILT = false;
bool ZELORMEGJTILT = false;
bool ZELORRAKTDATTILT = false;
bool ZELORRAKTKODTILT = false;
bool ZELORTOBBKEZDIS = false;
bool ZELORTOBBKEZDISDOL = false;
bool ZELORKESZUJRALEJ = false;
bool ZELORMENNYUJRALEJ = false;
bool ZELORAUTOMENNYLEJ = false;
bool LOGBEKAPCS = false;
bool SZERZMODGYARTUTAN = false;
bool BIZRAKTINFFIGY = false;

namespace {

// One boolean key: its PA_KOD text, the global it fills, and the value used when the table has no
// row for it.
struct BoolRule {
    const char* key;
    bool* setting;
    bool whenMissing;
};

// An invalid variant and a database NULL are treated alike.
bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Moves to the row of the key (exact match, letter case included); false when there is none.
bool findKey(platform::DataSet& ds, const QString& key)
{
    return ds.locate({QStringLiteral("PA_KOD")}, {key});
}

QVariant currentValue(platform::DataSet& ds)
{
    return ds.fieldByName(QStringLiteral("PA_PARAMETER")).value();
}

QString textValue(platform::DataSet& ds)
{
    const QVariant v = currentValue(ds);
    return isNull(v) ? QString() : v.toString();
}

// A conversion error is rethrown with the key appended, so the message names the bad row; the
// setting keeps its previous value, and the rules after it in the load are not applied.
void applyBool(platform::DataSet& ds, const BoolRule& rule)
{
    if (findKey(ds, QString::fromLatin1(rule.key))) {
        try {
            *rule.setting = ParamValueToBool(currentValue(ds));
        } catch (const platform::Error& e) {
            throw platform::Error(e.message() + QStringLiteral(" (PA_KOD: ") +
                                  QString::fromLatin1(rule.key) + u')');
        }
    } else {
        *rule.setting = rule.whenMissing;
    }
}

} // namespace

bool ParamValueToBool(const QVariant& value)
{
    if (isNull(value))
        return false;
    // A real bool and then any number are checked before text, so 2.5 gives true without going
    // through the word lists.
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    if (platform::isNumberValue(value))
        return value.toDouble() != 0;
    // Text is compared after trimming and upper-casing, so " igen " gives true; a blank string
    // matches the empty entry of the no list and gives false.
    const QString s = value.toString().trimmed().toUpper();
    static const QStringList yes{"T", "TRUE", "Y", "YES", "I", "IGEN"};
    static const QStringList no{"", "F", "FALSE", "N", "NO", "NEM"};
    if (yes.contains(s))
        return true;
    if (no.contains(s))
        return false;
    // Text that is neither a yes nor a no word may still be a number, e.g. "0" gives false and
    // "-3" true; anything else raises the Error.
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (ok)
        return d != 0;
    throw platform::Error(
        QStringLiteral("A(z) '%1' érték nem logikai érték.").arg(value.toString()));
}

void ResetParamSettings()
{
    ZELORREJTALLAPOT.clear();
    ZELORFELULET.clear();
    for (bool* b :
         {&SZIGZELORSORREND,  &ZELORDOLGGRIDTILT, &ZELORGYINFGRIDTILT, &ZELORDOLGNYOMTTILT,
          &ParamsAlwaysTrue1, &ParamsAlwaysTrue2, &ZELORMHELYTILT,     &ZELORRAFIDOTILT,
          &ZELORGEPORATILT,   &ZELORSULYTILT,     &ZELORMEGJTILT,      &ZELORRAKTDATTILT,
          &ZELORRAKTKODTILT,  &ZELORTOBBKEZDIS,   &ZELORTOBBKEZDISDOL, &ZELORKESZUJRALEJ,
          &ZELORMENNYUJRALEJ, &ZELORAUTOMENNYLEJ, &LOGBEKAPCS,         &SZERZMODGYARTUTAN,
          &BIZRAKTINFFIGY})
        *b = false;
}

void SetupParamsTable(platform::MsTable& tblParams)
{
    tblParams.setTableName(QStringLiteral("dbo.PARAMS"));
    tblParams.setOrderFields(QStringLiteral("PA_KOD"));
    // An existing connection is kept; without the database module (fGlobalDB null) the table is
    // left without one.
    if (!tblParams.connection() && fGlobalDB)
        tblParams.setConnection(fGlobalDB->mscMerkant);
    tblParams.afterOpen = tblParamsAfterOpen;
}

void tblParamsAfterOpen(platform::DataSet& ds)
{
    // 1
    ZELORREJTALLAPOT.clear();
    // A missing row and an empty value both end as "5"; because the setting is cleared first, a
    // previous load's value never survives here.
    if (findKey(ds, QStringLiteral("ZELORREJTALLAPOT")))
        ZELORREJTALLAPOT = textValue(ds);
    if (ZELORREJTALLAPOT.isEmpty())
        ZELORREJTALLAPOT = QStringLiteral("5");
    // 2 to 5
    static const BoolRule first[] = {
        {"SZIGZELORSORREND", &SZIGZELORSORREND, true},
        {"ZELORDOLGGRIDTILT", &ZELORDOLGGRIDTILT, false},
        {"ZELORGYINFGRIDTILT", &ZELORGYINFGRIDTILT, false},
        {"ZELORDOLGNYOMTTILT", &ZELORDOLGNYOMTTILT, false},
    };
    for (const BoolRule& r : first)
        applyBool(ds, r);
    // 6: a missing row keeps the previous value
    if (findKey(ds, QStringLiteral("ZELORFELULET")))
        ZELORFELULET = textValue(ds);
    // A blank value, or a missing row on the first load, becomes "ERINTO"; a missing row on a
    // later load keeps the earlier non-blank value.
    if (ZELORFELULET.trimmed().isEmpty())
        ZELORFELULET = QStringLiteral("ERINTO");
    // 7
    ParamsAlwaysTrue1 = true;
    ParamsAlwaysTrue2 = true;
    // 8 to 22
    static const BoolRule rest[] = {
        {"ZELORMHELYTILT", &ZELORMHELYTILT, false},
        {"ZELORRAFIDOTILT", &ZELORRAFIDOTILT, false},
        {"ZELORGEPORATILT", &ZELORGEPORATILT, false},
        {"ZELORSULYTILT", &ZELORSULYTILT, false},
        {"ZELORMEGJTILT", &ZELORMEGJTILT, false},
        {"ZELORRAKTDATTILT", &ZELORRAKTDATTILT, false},
        {"ZELORRAKTKODTILT", &ZELORRAKTKODTILT, false},
        {"ZELORTOBBKEZDIS", &ZELORTOBBKEZDIS, false},
        {"ZELORTOBBKEZDISDOL", &ZELORTOBBKEZDISDOL, false},
        {"ZELORKESZUJRALEJ", &ZELORKESZUJRALEJ, false},
        {"ZELORMENNYUJRALEJ", &ZELORMENNYUJRALEJ, false},
        {"ZELORAUTOMENNYLEJ", &ZELORAUTOMENNYLEJ, false},
        {"LOGBEKAPCS", &LOGBEKAPCS, false},
        {"SZERZMODGYARTUTAN", &SZERZMODGYARTUTAN, false},
        {"BIZRAKTINFFIGY", &BIZRAKTINFFIGY, false},
    };
    for (const BoolRule& r : rest)
        applyBool(ds, r);
}
