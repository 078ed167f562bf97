#pragma once

#include "platform/memtable/TableData.h"

#include <QString>
#include <memory>
#include <vector>

namespace platform {

// A compiled row filter over a memory table's own fields.
//
// Syntax: comparisons joined by "and", "or", "not" and parentheses, keywords in any letter case.
// A comparison is  operand op operand  with op one of = <> != < > <= >=, or  operand IS [NOT] NULL.
// An operand is a field name (plain, or in [brackets] when it has blanks), a quoted text ('...'
// with '' for a quote, or "..."), a number, NULL, TRUE or FALSE. A Boolean field alone is a
// condition too.
//
// Comparison rules: a literal compared with a field is converted to the field's type, so a quoted
// number compares with a number field as a number and '2024.01.31' with a date field as a date.
// Text compares by character codes, letter case ignored when the filter asks so. A NULL text
// counts as the empty text; a NULL of any other type meets no comparison except IS NULL (= NULL).
class FilterExpression {
public:
    // Compiles the text for the fields; a malformed expression, an unknown field or a literal that
    // does not fit its field's type raises an Error naming the fault and its position.
    static std::unique_ptr<FilterExpression>
    compile(const QString& text, const std::vector<FieldDef>& defs, bool caseInsensitive);
    ~FilterExpression();

    // Whether a stored row matches.
    bool matches(const TableData& data, int row) const;
    // Evaluates every stored row at once: out[row] is 1 for matching rows.
    void evaluateAll(const TableData& data, std::vector<uint8_t>& out) const;

    struct Node;

private:
    FilterExpression();
    std::unique_ptr<Node> root_;
};

} // namespace platform
