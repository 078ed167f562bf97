// Component rights: the rule query run for real on SQLite (weights, form type, version, NULLs),
// its exact text and parameters, the error cases, and the mask applied to widgets.
#include "users/KomponensJog.h"
#include "platform/sql/MsQuery.h"
#include "runtime/Globals.h"
#include "runtime/RuntimeFixture.h"
#include "support/SqlFixture.h"
#include "users/ApplyJogMaszk.h"

#include <QLineEdit>
#include <QWidget>

// Lets gtest print a QString in a failure message as quoted text; because QString is in the global
// namespace, argument lookup finds this overload.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class KomponensJogTest : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        // The query is attached to the fixture's connection before each test; the tests that
        // script replies change the connection's backend later.
        query.setConnection(&connection);
    }

    // One rule: component type, component, form, version, form type, group right, user right,
    // enable, visible, tab stop. NULL where a QVariant is invalid.
    void rule(const QVariantList& values)
    {
        // Values are bound by name, so quotes and NULLs go in as data; values must hold exactly
        // ten entries, since indexes 0 to 9 are read.
        sql.exec("INSERT INTO JOGCOMP (JC_COMPTIP, JC_COMP, JC_FORM, JC_FORMVERZIO, JC_FORMTIP, "
                 "JC_CSOPJOG, JC_FELHJOG, JC_ENABLE, JC_VISIBLE, JC_TABSTOP) VALUES "
                 "(:a, :b, :c, :d, :e, :f, :g, :h, :i, :j)",
                 {{"a", values[0]},
                  {"b", values[1]},
                  {"c", values[2]},
                  {"d", values[3]},
                  {"e", values[4]},
                  {"f", values[5]},
                  {"g", values[6]},
                  {"h", values[7]},
                  {"i", values[8]},
                  {"j", values[9]}});
    }

    // Asks for the mask of a MEZO component, with form type SZLA and form fSzamla unless other
    // values are passed.
    int mezo(const QString& field, const QString& formTip = "SZLA", const QString& form = "fSzamla")
    {
        return KomponensJog(query, "MEZO", field, formTip, form);
    }

    // sql holds the SQLite database built from users_tables.sql; the tests that run the real query
    // read JOGCOMP from it.
    SqliteFixture sql{{QStringLiteral("users_tables.sql")}};
    platform::MsConnection connection;
    platform::MsQuery query;
};

TEST_F(KomponensJogTest, WithoutARuleEverythingIsAllowed)
{
    rule({"MEZO", "NEV", "", 0, "", 0, 0, "F", "F", "F"});
    // AR has no rule of its own, so it gets the full mask 7; a NEV rule under another component
    // type does not match either, while NEV with three F verdicts gives 0.
    EXPECT_EQ(mezo("AR"), 7);
    EXPECT_EQ(KomponensJog(query, "TABLA", "NEV", "SZLA", "fSzamla"), 7); // another type
    EXPECT_EQ(mezo("NEV"), 0);
}

// Each case: the rules stored, the current group and user right, the mask of field "AR".
struct RuleCase {
    // The name becomes the suffix of the generated test name.
    const char* name;
    // Each rule holds the ten values in the order rule() expects.
    std::vector<QVariantList> rules;
    int csopJog;
    int felhJog;
    int expected;
};

class KomponensJogRules : public KomponensJogTest,
                          public ::testing::WithParamInterface<RuleCase> {};

TEST_P(KomponensJogRules, TheBestRuleDecides)
{
    const RuleCase& c = GetParam();
    for (const QVariantList& r : c.rules)
        rule(r);
    // The current group and user rights are globals that the query reads when it binds its
    // parameters.
    CsopJog = c.csopJog;
    FelhJog = c.felhJog;
    EXPECT_EQ(mezo("AR"), c.expected);
}

// A default QVariant is invalid, so rule() binds it as NULL.
const QVariant kNull;

// The verdicts map as enable 1, visible 2 and tab stop 4; only an exact "F" withholds a right, so
// "f", empty or NULL grant it. Weight SULY is 0 for a general rule, 1 for a group rule, 2 for a
// user rule and 3 for one naming both, and the highest weight wins. At equal weight, JC_FORMTIP
// sorts ascending and '' comes before SZLA. Example: a rule for group 5 and user 9 with T,T,F
// beats the user rule and gives 1 + 2 = 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, KomponensJogRules,
    ::testing::Values(
        RuleCase{"GeneralRuleTakesEditingAway",
                 {{"MEZO", "AR", "", 0, "", 0, 0, "F", "T", "T"}},
                 0,
                 0,
                 JogVisible | JogTabStop},
        RuleCase{"GroupRuleBeatsGeneralRule",
                 {{"MEZO", "AR", "", 0, "", 0, 0, "F", "T", "T"},
                  {"MEZO", "AR", "", 0, "", 5, 0, "T", "T", "T"}},
                 5,
                 0,
                 7},
        RuleCase{"GroupRuleOfAnotherGroupDoesNotQualify",
                 {{"MEZO", "AR", "", 0, "", 0, 0, "F", "T", "T"},
                  {"MEZO", "AR", "", 0, "", 5, 0, "T", "T", "T"}},
                 6,
                 0,
                 6},
        RuleCase{"WithBothRightsZeroOnlyGeneralRulesQualify",
                 {{"MEZO", "AR", "", 0, "", 5, 0, "F", "F", "F"},
                  {"MEZO", "AR", "", 0, "", 0, 9, "F", "F", "F"}},
                 0,
                 0,
                 7},
        RuleCase{"UserRuleBeatsGroupRule",
                 {{"MEZO", "AR", "", 0, "", 5, 0, "T", "T", "T"},
                  {"MEZO", "AR", "", 0, "", 0, 9, "T", "F", "T"}},
                 5,
                 9,
                 JogEnabled | JogTabStop},
        RuleCase{"RuleNamingBothRightsBeatsUserRule",
                 {{"MEZO", "AR", "", 0, "", 0, 9, "T", "F", "T"},
                  {"MEZO", "AR", "", 0, "", 5, 9, "T", "T", "F"}},
                 5,
                 9,
                 JogEnabled | JogVisible},
        RuleCase{"EqualWeightEmptyFormTypeBeatsNamedFormType",
                 {{"MEZO", "AR", "", 0, "SZLA", 0, 0, "T", "T", "T"},
                  {"MEZO", "AR", "", 0, "", 0, 0, "T", "F", "T"}},
                 0,
                 0,
                 JogEnabled | JogTabStop},
        RuleCase{"NamedFormTypeAloneApplies",
                 {{"MEZO", "AR", "", 0, "SZLA", 0, 0, "T", "F", "T"}},
                 0,
                 0,
                 JogEnabled | JogTabStop},
        RuleCase{"AnotherFormTypeDoesNotApply",
                 {{"MEZO", "AR", "", 0, "RENDELES", 0, 0, "F", "F", "F"}},
                 0,
                 0,
                 7},
        RuleCase{"RuleOfTheAskedFormApplies",
                 {{"MEZO", "AR", "fSzamla", 0, "", 0, 0, "F", "T", "T"}},
                 0,
                 0,
                 JogVisible | JogTabStop},
        RuleCase{"RuleOfAnotherFormDoesNotApply",
                 {{"MEZO", "AR", "fRendeles", 0, "", 0, 0, "F", "F", "F"}},
                 0,
                 0,
                 7},
        RuleCase{"FormVersionOtherThanZeroNeverApplies",
                 {{"MEZO", "AR", "", 1, "", 0, 0, "F", "F", "F"}},
                 0,
                 0,
                 7},
        RuleCase{
            "LowerCaseFCountsAsYes", {{"MEZO", "AR", "", 0, "", 0, 0, "f", "f", "f"}}, 0, 0, 7},
        RuleCase{"EmptyAndNullVerdictsCountAsYes",
                 {{"MEZO", "AR", "", 0, "", 0, 0, "", kNull, "F"}},
                 0,
                 0,
                 JogEnabled | JogVisible},
        RuleCase{"NullInAFilteredColumnNeverQualifies",
                 {{"MEZO", "AR", kNull, 0, "", 0, 0, "F", "F", "F"},
                  {"MEZO", "AR", "", kNull, "", 0, 0, "F", "F", "F"},
                  {"MEZO", "AR", "", 0, kNull, 0, 0, "F", "F", "F"},
                  {"MEZO", "AR", "", 0, "", kNull, 0, "F", "F", "F"}},
                 0,
                 0,
                 7}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST_F(KomponensJogTest, TablesAreAskedWithoutTheirSchema)
{
    // F,T,T gives 2 + 4 = 6.
    rule({"TABLA", "CIKKTORZS", "", 0, "", 0, 0, "F", "T", "T"});
    // This stored name still carries one dbo., so a name asked with three, once it loses its
    // first, matches it: T,F,T gives 1 + 4 = 5.
    rule({"TABLA", "dbo.dbo.UGYFEL", "", 0, "", 0, 0, "T", "F", "T"});
    for (const char* name : {"dbo.CIKKTORZS", "DBO.CIKKTORZS", "CIKKTORZS"})
        EXPECT_EQ(KomponensJog(query, "TABLA", name, "", "f"), 6) << name;
    // Only the first occurrence goes.
    EXPECT_EQ(KomponensJog(query, "TABLA", "Dbo.dbo.dbo.UGYFEL", "", "f"), 5);
    // Other component types keep their names.
    rule({"MEZO", "dbo.X", "", 0, "", 0, 0, "F", "F", "T"});
    // A MEZO name keeps its dbo. and meets the F,F,T rule: 4.
    EXPECT_EQ(KomponensJog(query, "MEZO", "dbo.X", "", "f"), 4);
}

TEST_F(KomponensJogTest, QuotesInNamesStayValues)
{
    rule({"MEZO", "O'Brien", "f'x", 0, "", 0, 0, "F", "T", "T"});
    rule({"MEZO", "AR", "", 0, "", 0, 0, "F", "F", "F"});
    // The quotes travel as bound values, so O'Brien on form f'x matches its own row: F,T,T gives
    // 6.
    EXPECT_EQ(KomponensJog(query, "MEZO", "O'Brien", "", "f'x"), 6);
    // The whole text is one name that matches no row, so it gets the full 7 and not AR's 0.
    EXPECT_EQ(KomponensJog(query, "MEZO", "AR' or JC_COMP = 'AR", "", "f"), 7);
    EXPECT_EQ(mezo("AR"), 0);
}

TEST_F(KomponensJogTest, TheStatementAndItsParametersAreTheFamilys)
{
    auto scripted = std::make_shared<platform::ScriptedBackend>();
    // The scripted backend takes SQLite's place, records each statement it is given, and answers
    // with the queued table.
    connection.setBackend(scripted);
    scripted->enqueue(platform::ScriptedBackend::Reply::table(
        {"JC_ENABLE", "JC_VISIBLE", "JC_TABSTOP", "SULY"}, {{"T", "F", "T", 1}}));
    CsopJog = 12;
    FelhJog = 34;
    // The scripted row T,F,T gives 1 + 4 = 5.
    EXPECT_EQ(KomponensJog(query, "MEZO", "AR", "SZLA", "fSzamla"), 5);
    ASSERT_EQ(scripted->statements().size(), 1u);
    const auto& st = scripted->statements()[0];
    // Each filter also accepts the general value '' or 0, and a NULL in any filtered column fails
    // both comparisons, so that row never qualifies. The sort puts the heaviest rule first within
    // the asked component.
    EXPECT_EQ(st.text,
              " select *, CASE WHEN ((JC_CSOPJOG=0) and (JC_FELHJOG=0)) THEN 0 ELSE\r"
              "  CASE WHEN ((JC_CSOPJOG<>0) and (JC_FELHJOG=0)) THEN 1 ELSE\r"
              "   CASE WHEN ((JC_CSOPJOG=0) and (JC_FELHJOG<>0)) THEN 2 ELSE\r"
              "    CASE WHEN ((JC_CSOPJOG<>0) and (JC_FELHJOG<>0)) THEN 3 ELSE 4\r    END\r"
              "   END\r  END\r END SULY\r from JOGCOMP where JC_COMPTIP = :JC_COMPTIP  and "
              "JC_COMP = :JC_COMP  and (JC_FORM = :JC_FORM or JC_FORM = '') and (JC_FORMVERZIO "
              "= :JC_FORMVERZIO or JC_FORMVERZIO = 0) and (JC_FORMTIP = :JC_FORMTIP or "
              "JC_FORMTIP = '') and (JC_CSOPJOG = :JC_CSOPJOG or JC_CSOPJOG = 0) and (JC_FELHJOG "
              "= :JC_FELHJOG or JC_FELHJOG = 0) order by JC_COMP, JC_FORMVERZIO, SULY desc, "
              "JC_FORMTIP");
    // Copying the parameters into a map lets each one be read by name.
    std::map<QString, QVariant> params(st.params.begin(), st.params.end());
    EXPECT_EQ(params.size(), 7u);
    EXPECT_EQ(params["JC_COMPTIP"], QVariant("MEZO"));
    EXPECT_EQ(params["JC_COMP"], QVariant("AR"));
    EXPECT_EQ(params["JC_FORM"], QVariant("fSzamla"));
    EXPECT_EQ(params["JC_FORMTIP"], QVariant("SZLA"));
    // The version is bound here as the int 0, so only rules with version 0 can match this call.
    EXPECT_EQ(params["JC_FORMVERZIO"].typeId(), QMetaType::Int);
    EXPECT_EQ(params["JC_FORMVERZIO"].toInt(), 0);
    EXPECT_EQ(params["JC_CSOPJOG"], QVariant(12));
    EXPECT_EQ(params["JC_FELHJOG"], QVariant(34));
}

TEST_F(KomponensJogTest, OnlyTheFirstRowCounts)
{
    auto scripted = std::make_shared<platform::ScriptedBackend>();
    connection.setBackend(scripted);
    scripted->enqueue(platform::ScriptedBackend::Reply::table(
        {"JC_ENABLE", "JC_VISIBLE", "JC_TABSTOP"}, {{"F", "T", "T"}, {"T", "F", "F"}}));
    // Two rows come back but only the first, F,T,T, is read: 2 + 4 = 6; the reply has no SULY
    // column, and the reading does not need one.
    EXPECT_EQ(KomponensJog(query, "MEZO", "AR", "", ""), 6);
}

TEST_F(KomponensJogTest, AQueryThatCannotOpenGivesZero)
{
    sql.exec("DROP TABLE JOGCOMP");
    // Without JOGCOMP the query cannot open, so the answer is 0 rather than the full 7, and the
    // query is left inactive.
    EXPECT_EQ(mezo("AR"), 0);
    EXPECT_FALSE(query.active());
}

TEST_F(KomponensJogTest, AMissingColumnKeepsTheSumReachedSoFar)
{
    sql.exec("DROP TABLE JOGCOMP");
    // The table is rebuilt without the JC_TABSTOP column.
    sql.exec("CREATE TABLE JOGCOMP (JC_COMPTIP VARCHAR(10), JC_COMP VARCHAR(100), JC_FORM "
             "VARCHAR(50), JC_FORMVERZIO INTEGER, JC_FORMTIP VARCHAR(50), JC_CSOPJOG INTEGER, "
             "JC_FELHJOG INTEGER, JC_ENABLE CHAR(1), JC_VISIBLE CHAR(1))");
    // The rule's T for enable adds 1 and its F for visible adds nothing, so the sum is still 1
    // when the tab stop column is found missing.
    sql.exec("INSERT INTO JOGCOMP VALUES ('MEZO', 'AR', '', 0, '', 0, 0, 'T', 'F')");
    EXPECT_EQ(mezo("AR"), JogEnabled); // enable read, visible "F", tab stop column missing
}

TEST_F(KomponensJogTest, WithoutTheSharedRoutinesObjectTheAnswerIsZero)
{
    // The overload that takes no query answers 0 in this fixture.
    EXPECT_EQ(KomponensJog("MEZO", "AR", "", ""), 0);
}

TEST_F(KomponensJogTest, TheMaskSwitchesAWidgetsRights)
{
    QWidget form;
    form.setObjectName("fSzamla");
    auto* edit = new QLineEdit(&form);
    edit->setObjectName("AR");
    // A QLineEdit starts with StrongFocus, and this is the policy the mask must restore once the
    // tab stop right comes back.
    ASSERT_EQ(edit->focusPolicy(), Qt::StrongFocus);

    ApplyJogMaszk(*edit, JogVisible);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(edit->isHidden());
    // Without JogTabStop, StrongFocus becomes ClickFocus: the field can still be clicked into but
    // drops out of the Tab order.
    EXPECT_EQ(edit->focusPolicy(), Qt::ClickFocus);

    ApplyJogMaszk(*edit, JogEnabled);
    EXPECT_TRUE(edit->isEnabled());
    // Enabled alone leaves the field enabled but hidden, and still out of the Tab order.
    EXPECT_TRUE(edit->isHidden());
    EXPECT_EQ(edit->focusPolicy(), Qt::ClickFocus);

    ApplyJogMaszk(*edit, JogMindent);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_FALSE(edit->isHidden());
    // JogMindent gives back all three rights, and the focus policy returns to the StrongFocus the
    // field had before.
    EXPECT_EQ(edit->focusPolicy(), Qt::StrongFocus);

    // A widget that never took focus does not gain it.
    QWidget plain(&form);
    ASSERT_EQ(plain.focusPolicy(), Qt::NoFocus);
    ApplyJogMaszk(plain, 0);
    ApplyJogMaszk(plain, JogMindent);
    // A widget with NoFocus keeps it through a zero mask and a full mask, so the full mask
    // restores the earlier policy rather than forcing StrongFocus.
    EXPECT_EQ(plain.focusPolicy(), Qt::NoFocus);
}

TEST_F(KomponensJogTest, RightsOnlyTakeAwayWhatTheFormAllowed)
{
    QWidget form;
    auto* hidden = new QLineEdit(&form);
    auto* disabled = new QLineEdit(&form);
    auto* free = new QLineEdit(&form);
    hidden->hide();
    disabled->setEnabled(false);
    // The form is shown so that isVisible reflects each field's own hidden state.
    form.show();
    // Full rights, or rights taken and given back, leave what the form itself decided.
    for (const int mask : std::initializer_list<int>{JogMindent, 0, JogMindent, JogVisible,
                                                     JogEnabled, JogMindent}) {
        ApplyJogMaszk(*hidden, mask);
        ApplyJogMaszk(*disabled, mask);
        ApplyJogMaszk(*free, mask);
        EXPECT_FALSE(hidden->isVisible()) << mask;
        EXPECT_FALSE(disabled->isEnabled()) << mask;
        // JogAllows tells whether a mask grants a right; free follows the mask alone in every
        // round.
        EXPECT_EQ(free->isVisible(), JogAllows(mask, JogVisible)) << mask;
        EXPECT_EQ(free->isEnabled(), JogAllows(mask, JogEnabled)) << mask;
    }
    // What the rights took away comes back with them; what the form took stays taken.
    EXPECT_TRUE(hidden->isEnabled());
    EXPECT_FALSE(disabled->isHidden());
}

} // namespace
