// Named parameters in statement texts: every occurrence is a colon and a name at its place; the
// positional text replaces exactly those; setting a name the text lacks is refused and changes
// nothing; a quoted identifier neither hides nor makes a parameter.
#include "FuzzSupport.h"

#include "platform/Error.h"
#include "platform/sql/SqlText.h"

using platform::Error;
using platform::SqlParamList;
using platform::SqlText;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data),
                                          static_cast<qsizetype>(size));
    const auto occurrences = SqlText::parameters(sql);
    int end = 0;
    qsizetype removed = 0;
    for (const auto& o : occurrences) {
        FUZZ_CHECK(o.position >= end && o.length >= 2 && o.position + o.length <= sql.size());
        FUZZ_CHECK(sql[o.position] == u':' && sql.mid(o.position + 1, o.length - 1) == o.name);
        end = o.position + o.length;
        removed += o.length - 1;
    }

    const QStringList names = SqlText::parameterNames(sql);
    SqlParamList params;
    for (int i = 0; i < names.size(); ++i)
        SqlText::setValue(params, sql, names[i], i);
    const SqlParamList before = params;
    try {
        SqlText::setValue(params, sql, QStringLiteral(":nincs_ilyen_parameter"), 1);
        FUZZ_CHECK(names.contains(QStringLiteral("nincs_ilyen_parameter"), Qt::CaseInsensitive));
    } catch (const Error&) {
        FUZZ_CHECK(params == before);
    }

    QVariantList values;
    const QString positional = SqlText::toPositional(sql, params, &values);
    FUZZ_CHECK(values.size() == static_cast<qsizetype>(occurrences.size()));
    FUZZ_CHECK(positional.size() == sql.size() - removed);
    const SqlParamList bound = SqlText::bound(sql, params);
    FUZZ_CHECK(bound.size() == static_cast<size_t>(names.size()));

    const QString quoted = SqlText::quoteIdentifier(sql) + QStringLiteral(" = :p");
    FUZZ_CHECK(SqlText::parameterNames(quoted) == QStringList{QStringLiteral("p")});
    return 0;
}
