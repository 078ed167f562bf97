#pragma once

#include "platform/sql/SqlBackend.h"

#include <QString>
#include <QStringList>

namespace platform {

// Named parameters in statement texts: a colon followed by a name. Colons inside string
// literals, quoted or bracketed identifiers and comments, and doubled colons, are not parameters.
class SqlText {
public:
    struct Occurrence {
        int position; // of the colon
        int length;   // colon and name
        QString name;
    };
    static std::vector<Occurrence> parameters(const QString& sql);
    // Distinct names in order of first appearance.
    static QStringList parameterNames(const QString& sql);
    // The text with every parameter replaced by "?", and the values in that order (a name that
    // stands several times gives its value once per occurrence). Names are matched ignoring case;
    // a name without a value is bound as NULL.
    static QString toPositional(const QString& sql, const SqlParamList& params,
                                QVariantList* values);
    // Value of a name (with or without its colon), letter case ignored; an invalid QVariant
    // when absent.
    static QVariant valueOf(const SqlParamList& params, const QString& name);
    // Sets the value of a parameter of the statement (name with or without its colon, letter
    // case ignored); a name that does not stand in the text raises an Error.
    static void setValue(SqlParamList& params, const QString& sql, const QString& name,
                         const QVariant& value);
    // The statement's parameters in order of first appearance, each with its value (NULL when
    // none was set).
    static SqlParamList bound(const QString& sql, const SqlParamList& params);
    // [name] with "]" doubled.
    static QString quoteIdentifier(const QString& name);
    // The text with string literals and comments blanked out (same length), for searching the
    // statement's own words.
    static QString withoutLiterals(const QString& sql);
    // A possibly qualified name ("dbo.UGYFEL", "[dbo].[a]]b]") with every part in brackets.
    // Parts already in well-formed brackets keep their name; anything else is one plain name.
    static QString quoteQualifiedName(const QString& dotted);
    // The statements of a script: each ends with ";" at the end of a line (the ";" is dropped);
    // lines beginning with "--" are comments; a last statement without ";" counts too.
    static QStringList splitScript(const QString& script);
};

} // namespace platform
