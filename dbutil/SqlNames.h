#pragma once

#include <QString>

// Names that end up inside statement texts. A plain name (an optional "#" or "##", then letters,
// digits, "_", "@", "$" or "#", parts joined by ".") goes into the text as it is; any other name
// is bracket-quoted with "]" doubled, so that no name can change what a statement does.
bool IsPlainSqlName(const QString& name);
QString SqlObjectName(const QString& name);
// A column name inside brackets, "]" doubled: always quoted.
QString SqlColumnName(const QString& name);
// The inside of a '...' string literal: "'" doubled.
QString SqlLiteralText(const QString& text);
