/*
 * Compiles a filter condition text against a list of field definitions into a tree of Node
 * objects, then evaluates that tree on a TableData, either for one row or for all rows at once.
 * The Parser tokenizes the whole text first. It then parses by precedence (or, then and, then not,
 * then a comparison), binds field names to column indexes and converts each literal to the field's
 * stored form, raising an Error with the character position on any problem. matchRow walks the
 * tree for one row, while Evaluation walks it once for the whole table, writing 0/1 masks and
 * using column-wide loops where a node allows. Node column indexes refer to data.columns, so the
 * table's columns must follow the order of the definitions given to compile.
 */
#include "platform/memtable/FilterExpression.h"

#include "platform/Error.h"

#include <cmath>
#include <cstring>

namespace platform {

namespace {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

// Turns an operator around when the operands are swapped, so that 5 < Qty becomes Qty > 5; = and
// <> stay as they are.
Op mirror(Op op)
{
    switch (op) {
    case Op::Lt:
        return Op::Gt;
    case Op::Gt:
        return Op::Lt;
    case Op::Le:
        return Op::Ge;
    case Op::Ge:
        return Op::Le;
    default:
        return op;
    }
}

// The operators themselves, as the whole-table evaluation uses them: a NaN meets only "<>".
template <typename T> bool applyOp(Op op, const T& a, const T& b)
{
    switch (op) {
    case Op::Eq:
        return a == b;
    case Op::Ne:
        return a != b;
    case Op::Lt:
        return a < b;
    case Op::Gt:
        return a > b;
    case Op::Le:
        return a <= b;
    case Op::Ge:
        return a >= b;
    }
    // Reached only with an Op value outside the enumerators.
    return false;
}

// Applies an operator to the sign of a three-way comparison result: c = -3 with Lt tests -3 < 0,
// which is true.
bool applyCmp(Op op, int c)
{
    return applyOp(op, c, 0);
}

struct Token {
    enum Kind { End, Ident, Text, Number, Oper, LParen, RParen } kind = End;
    QString text;
    int pos = 0; // 1-based character position
    Op op = Op::Eq;
};

} // namespace

// A node of the expression tree.
struct FilterExpression::Node {
    enum Kind {
        And,
        Or,
        Not,
        Const,       // a fixed outcome
        IsNull,      // field IS NULL (negate: IS NOT NULL)
        FieldValue,  // field op literal, literal converted to the field's type
        FieldDouble, // integer field op non-integral number
        FieldField,  // field op field
    } kind = Const;
    // a and b are the operands of And and Or; Not uses only a.
    std::unique_ptr<Node> a, b;
    bool constValue = false;
    bool negate = false;
    Op op = Op::Eq;
    // col indexes both the definitions given to compile and TableData::columns; col2 is the second
    // field of a FieldField node.
    int col = -1;
    int col2 = -1;
    Qt::CaseSensitivity cs = Qt::CaseSensitive;
    // The constant of a FieldValue node sits in the member that matches the column's storage: text
    // as written for text fields, integer in Column::encode form for Int columns, number for Float
    // columns and for FieldDouble, and bytes for binary columns.
    QString text;
    qint64 integer = 0;
    double number = 0;
    QByteArray bytes;
};

namespace {

using Node = FilterExpression::Node;

// Holds the token list of one condition text and a cursor into it. The constructor tokenizes at
// once, so a bad character or an unclosed quote raises before parse is called.
class Parser {
public:
    Parser(const QString& text, const std::vector<FieldDef>& defs, bool ci)
        : src_(text), defs_(defs), cs_(ci ? Qt::CaseInsensitive : Qt::CaseSensitive)
    {
        tokenize();
    }

    std::unique_ptr<Node> parse()
    {
        // Only the End token is present, meaning the text is empty or holds only spaces.
        if (tokens_.size() == 1)
            fail(1, QStringLiteral("üres feltétel"));
        auto n = parseOr();
        // Anything left after a complete expression is an error, such as the stray ')' in "a =
        // 1)".
        if (peek().kind != Token::End)
            fail(peek().pos, QStringLiteral("váratlan \"%1\"").arg(peek().text));
        return n;
    }

private:
    // An operand before it is bound to a comparison.
    struct Operand {
        enum Kind { Field, Literal, Null } kind = Literal;
        int col = -1;
        QVariant value; // literal: QString for quoted texts, double/qint64 for numbers, bool
        QString source; // literal as written
        int pos = 0;
    };

    // Throws an Error that names the 1-based position and quotes the whole condition; callers rely
    // on it never returning.
    [[noreturn]] void fail(int pos, const QString& what) const
    {
        throw Error(
            QStringLiteral("Hibás szűrőfeltétel (%1. karakter): %2\n%3").arg(pos).arg(what, src_));
    }

    void tokenize()
    {
        const int n = src_.size();
        int i = 0;
        while (i < n) {
            const QChar c = src_[i];
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i + 1;
            if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
                t.kind = c == QLatin1Char('(') ? Token::LParen : Token::RParen;
                t.text = c;
                ++i;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                t.kind = Token::Text;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (src_[i] == c) {
                        if (i + 1 < n && src_[i + 1] == c) {
                            t.text += c;
                            i += 2;
                            continue;
                        }
                        closed = true;
                        ++i;
                        break;
                    }
                    t.text += src_[i++];
                }
                if (!closed)
                    fail(t.pos, QStringLiteral("lezáratlan idézőjel"));
            } else if (c == QLatin1Char('[')) {
                t.kind = Token::Ident;
                const int close = src_.indexOf(QLatin1Char(']'), i + 1);
                if (close < 0)
                    fail(t.pos, QStringLiteral("hiányzó ']'"));
                t.text = src_.mid(i + 1, close - i - 1).trimmed();
                i = close + 1;
            } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
                       c == QLatin1Char('!')) {
                // Two-character operators are tried first; '!' is accepted only as part of '!='.
                t.kind = Token::Oper;
                const QChar d = i + 1 < n ? src_[i + 1] : QChar();
                if (c == QLatin1Char('<') && d == QLatin1Char('>')) {
                    t.op = Op::Ne;
                    i += 2;
                } else if (c == QLatin1Char('!') && d == QLatin1Char('=')) {
                    t.op = Op::Ne;
                    i += 2;
                } else if (c == QLatin1Char('<') && d == QLatin1Char('=')) {
                    t.op = Op::Le;
                    i += 2;
                } else if (c == QLatin1Char('>') && d == QLatin1Char('=')) {
                    t.op = Op::Ge;
                    i += 2;
                } else if (c == QLatin1Char('!')) {
                    fail(t.pos, QStringLiteral("ismeretlen jel \"!\""));
                } else {
                    t.op = c == QLatin1Char('=') ? Op::Eq : c == QLatin1Char('<') ? Op::Lt : Op::Gt;
                    ++i;
                }
                // Keeps the operator as written, such as "<=", for error messages.
                t.text = src_.mid(t.pos - 1, i - t.pos + 1);
            } else if (c.isDigit() || c == QLatin1Char('.') ||
                       ((c == QLatin1Char('-') || c == QLatin1Char('+')) && i + 1 < n &&
                        (src_[i + 1].isDigit() || src_[i + 1] == QLatin1Char('.')) &&
                        !previousIsOperand())) {
                // A sign starts a number only where no operand precedes it. In "Qty = -5" the '-'
                // follows an operator, but in "Qty -5" it follows a field and is rejected as an
                // unknown character. A number takes only digits and dots, so "1.2.3" is one token
                // that fails later.
                t.kind = Token::Number;
                int j = i + 1;
                while (j < n && (src_[j].isDigit() || src_[j] == QLatin1Char('.')))
                    ++j;
                t.text = src_.mid(i, j - i);
                i = j;
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                t.kind = Token::Ident;
                int j = i + 1;
                while (j < n && (src_[j].isLetterOrNumber() || src_[j] == QLatin1Char('_')))
                    ++j;
                t.text = src_.mid(i, j - i);
                i = j;
            } else {
                fail(t.pos, QStringLiteral("ismeretlen jel \"%1\"").arg(c));
            }
            tokens_.push_back(t);
        }
        // The End token sits one past the last character, so errors at the end point there and
        // take() can stop on it.
        Token end;
        end.pos = n + 1;
        tokens_.push_back(end);
    }

    // Tells whether the last token is a value or a closing parenthesis; an and/or/not keyword
    // counts as an operator, so a sign after it can start a number.
    bool previousIsOperand() const
    {
        if (tokens_.empty())
            return false;
        const Token& t = tokens_.back();
        if (t.kind == Token::Ident)
            return !isKeyword(t, "and") && !isKeyword(t, "or") && !isKeyword(t, "not");
        return t.kind == Token::Text || t.kind == Token::Number || t.kind == Token::RParen;
    }

    static bool isKeyword(const Token& t, const char* word)
    {
        return t.kind == Token::Ident &&
               t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    const Token& peek() const { return tokens_[pos_]; }
    // Never moves past the End token, so repeated reads at the end keep returning End instead of
    // running off the list.
    const Token& take() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
    bool acceptKeyword(const char* w)
    {
        if (isKeyword(peek(), w)) {
            ++pos_;
            return true;
        }
        return false;
    }

    static std::unique_ptr<Node> makeBinary(Node::Kind k, std::unique_ptr<Node> a,
                                            std::unique_ptr<Node> b)
    {
        auto n = std::make_unique<Node>();
        n->kind = k;
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }

    // or binds loosest, so a or b and c parses as a or (b and c); both chains group to the left.
    std::unique_ptr<Node> parseOr()
    {
        auto left = parseAnd();
        while (acceptKeyword("or"))
            left = makeBinary(Node::Or, std::move(left), parseAnd());
        return left;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto left = parseNot();
        while (acceptKeyword("and"))
            left = makeBinary(Node::And, std::move(left), parseNot());
        return left;
    }

    std::unique_ptr<Node> parseNot()
    {
        // not applies to the following not-expression, so not not a is a.
        if (acceptKeyword("not")) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Not;
            n->a = parseNot();
            return n;
        }
        return parsePrimary();
    }

    std::unique_ptr<Node> parsePrimary()
    {
        if (peek().kind == Token::LParen) {
            const int open = peek().pos;
            take();
            auto n = parseOr();
            if (peek().kind != Token::RParen)
                fail(peek().pos,
                     QStringLiteral("hiányzó ')' (a(z) %1. karakternél nyílt)").arg(open));
            take();
            return n;
        }
        const Operand left = parseOperand();
        // Only a field may precede IS [NOT] NULL. The keywords are checked first, so a missing
        // NULL is reported before a non-field operand.
        if (acceptKeyword("is")) {
            const bool negate = acceptKeyword("not");
            if (!acceptKeyword("null"))
                fail(peek().pos, QStringLiteral("IS után NULL kell"));
            if (left.kind != Operand::Field)
                fail(left.pos, QStringLiteral("IS NULL csak mező után állhat"));
            return isNullNode(left.col, negate);
        }
        if (peek().kind != Token::Oper) {
            // A Boolean field or literal alone is a condition.
            if (left.kind == Operand::Field &&
                defs_[static_cast<size_t>(left.col)].type == FieldType::Boolean) {
                // A Boolean field alone, as in "Active and Paid", is read as Active = TRUE.
                Operand t;
                t.kind = Operand::Literal;
                t.value = true;
                t.source = QStringLiteral("TRUE");
                return comparison(left, Op::Eq, t);
            }
            // A bare TRUE or FALSE that is not a field name becomes a fixed outcome.
            if (left.kind == Operand::Literal && left.value.metaType().id() == QMetaType::Bool)
                return constNode(left.value.toBool());
            fail(peek().pos, QStringLiteral("összehasonlító jel (=, <>, <, >, <=, >=) kell"));
        }
        // The literal may stand on either side; comparison swaps it to the right.
        const Op op = take().op;
        const Operand right = parseOperand();
        return comparison(left, op, right);
    }

    Operand parseOperand()
    {
        const Token t = take();
        Operand o;
        o.pos = t.pos;
        o.source = t.text;
        switch (t.kind) {
        case Token::Text:
            o.kind = Operand::Literal;
            o.value = t.text;
            return o;
        case Token::Number: {
            bool ok = false;
            o.kind = Operand::Literal;
            // A number without a dot is read as a 64-bit integer, so 12 gives qint64 12. A dotted
            // number, or one too large for qint64, is read as a double, so 12.5 gives 12.5.
            if (!t.text.contains(QLatin1Char('.'))) {
                const qint64 v = t.text.toLongLong(&ok);
                if (ok) {
                    o.value = QVariant::fromValue<qint64>(v);
                    return o;
                }
            }
            const double d = t.text.toDouble(&ok);
            if (!ok)
                fail(t.pos, QStringLiteral("hibás szám \"%1\"").arg(t.text));
            o.value = d;
            return o;
        }
        case Token::Ident: {
            if (isKeyword(t, "null")) {
                o.kind = Operand::Null;
                return o;
            }
            // Field names match regardless of case and are tried before TRUE and FALSE, so a field
            // named True means the field, not the literal.
            for (size_t i = 0; i < defs_.size(); ++i) {
                if (defs_[i].name.compare(t.text, Qt::CaseInsensitive) == 0) {
                    o.kind = Operand::Field;
                    o.col = static_cast<int>(i);
                    return o;
                }
            }
            if (isKeyword(t, "true") || isKeyword(t, "false")) {
                o.kind = Operand::Literal;
                o.value = isKeyword(t, "true");
                return o;
            }
            if (isKeyword(t, "and") || isKeyword(t, "or") || isKeyword(t, "not"))
                fail(t.pos, QStringLiteral("váratlan \"%1\"").arg(t.text));
            fail(t.pos, QStringLiteral("ismeretlen mező \"%1\"").arg(t.text));
        }
        // A condition that stops after an operator, as in "Qty >", reaches the End token here.
        case Token::End:
            fail(t.pos, QStringLiteral("a feltétel félbemaradt"));
        default:
            fail(t.pos, QStringLiteral("váratlan \"%1\"").arg(t.text));
        }
    }

    static std::unique_ptr<Node> constNode(bool v)
    {
        auto n = std::make_unique<Node>();
        n->kind = Node::Const;
        n->constValue = v;
        return n;
    }

    static std::unique_ptr<Node> isNullNode(int col, bool negate)
    {
        auto n = std::make_unique<Node>();
        n->kind = Node::IsNull;
        n->col = col;
        n->negate = negate;
        return n;
    }

    // Binds two operands into a node and converts the literal once here, so that evaluation
    // compares stored values.
    std::unique_ptr<Node> comparison(Operand left, Op op, Operand right)
    {
        if (left.kind != Operand::Field && right.kind == Operand::Field) {
            std::swap(left, right);
            op = mirror(op);
        }
        // Only = and <> may stand beside NULL: Qty = NULL becomes Qty IS NULL, and Qty <> NULL
        // becomes Qty IS NOT NULL.
        if (right.kind == Operand::Null || left.kind == Operand::Null) {
            if (op != Op::Eq && op != Op::Ne)
                fail(right.pos, QStringLiteral("NULL csak = és <> mellett állhat"));
            if (left.kind == Operand::Field)
                return isNullNode(left.col, op == Op::Ne);
            if (right.kind == Operand::Field)
                return isNullNode(right.col, op == Op::Ne);
            // With no field on either side the outcome is fixed: NULL = NULL is true and 'a' =
            // NULL is false, while <> gives the opposite.
            return constNode((left.kind == right.kind) == (op == Op::Eq));
        }
        if (left.kind == Operand::Literal) {
            // Two literals: compare them once, as numbers when both are numbers.
            bool okA = false, okB = false;
            // Texts that read as numbers count as numbers, so '10' > 9 compares 10 with 9.
            // Otherwise both sides compare as texts under the chosen case rule.
            const double a = left.value.toDouble(&okA);
            const double b = right.value.toDouble(&okB);
            if (okA && okB)
                return constNode(applyOp(op, a, b));
            return constNode(
                applyCmp(op, left.value.toString().compare(right.value.toString(), cs_)));
        }
        auto n = std::make_unique<Node>();
        n->op = op;
        n->col = left.col;
        n->cs = cs_;
        const FieldDef& def = defs_[static_cast<size_t>(left.col)];
        if (right.kind == Operand::Field) {
            n->kind = Node::FieldField;
            n->col2 = right.col;
            return n;
        }
        n->kind = Node::FieldValue;
        QVariant literal = right.value;
        // A text field keeps the literal as it was written, so Code = 007 looks for "007" rather
        // than "7".
        if (isTextType(def.type)) {
            n->text = right.source; // a number keeps the digits as written
            return n;
        }
        // An integer field against a fractional number, as in Qty < 2.5, compares as doubles per
        // row so the fraction is not lost in conversion.
        if (isIntegerType(def.type) && literal.metaType().id() == QMetaType::Double &&
            literal.toDouble() != std::trunc(literal.toDouble())) {
            n->kind = Node::FieldDouble;
            n->number = literal.toDouble();
            return n;
        }
        QVariant v;
        // A conversion error is treated like a NULL result, and both end in the error below, which
        // names the literal and the field. An empty text for a non-text field, such as Born = '',
        // lands there too.
        try {
            v = toFieldValue(def.type, literal);
        } catch (const Error&) {
            v = QVariant();
        }
        if (!v.isValid() || v.isNull())
            fail(right.pos, QStringLiteral("\"%1\" nem hasonlítható a(z) %2 mezőhöz")
                                .arg(right.source, def.name));
        // Stores the constant in the form the column keeps, so rows compare without converting
        // each cell.
        switch (columnKind(def.type)) {
        case ColumnKind::Int:
            n->integer = Column::encode(def.type, v);
            break;
        case ColumnKind::Float:
            n->number = v.toDouble();
            break;
        case ColumnKind::Bytes:
            n->bytes = v.toByteArray();
            break;
        case ColumnKind::Text:
            break;
        }
        return n;
    }

    // defs_ is a reference, so the definitions must outlive the Parser; compile uses the Parser
    // only within its own call.
    QString src_;
    const std::vector<FieldDef>& defs_;
    Qt::CaseSensitivity cs_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
};

// Compares one row of two columns for FieldField nodes and sets *comparable to false when a NULL
// prevents the comparison.
int compareCells(const Column& a, int row, const Column& b, Qt::CaseSensitivity cs,
                 bool* comparable)
{
    *comparable = true;
    const auto r = static_cast<size_t>(row);
    // Two text columns compare as texts before the NULL check, so a NULL text cell still takes
    // part.
    if (a.kind == ColumnKind::Text && b.kind == ColumnKind::Text)
        return a.text.view(r).compare(b.text.view(r), cs);
    if (a.isNull(row) || b.isNull(row)) {
        *comparable = false;
        return 0;
    }
    // Integer columns of the same type compare raw values; every other pair goes through QVariant.
    if (a.kind == ColumnKind::Int && b.kind == ColumnKind::Int && a.type == b.type)
        return a.ints[r] < b.ints[r] ? -1 : a.ints[r] > b.ints[r] ? 1 : 0;
    const QVariant va = a.get(row);
    const QVariant vb = b.get(row);
    bool okA = false, okB = false;
    // A text side never counts as a number, so a text column against an Integer column compares
    // both as texts: "10" against 9 gives "10" < "9".
    const double da = a.kind == ColumnKind::Text ? 0 : va.toDouble(&okA);
    const double db = b.kind == ColumnKind::Text ? 0 : vb.toDouble(&okB);
    if (okA && okB)
        return da < db ? -1 : da > db ? 1 : 0;
    return va.toString().compare(vb.toString(), cs);
}

// Evaluates the tree for one row by recursion; and/or stop at the first side that decides the
// outcome.
bool matchRow(const Node& n, const TableData& data, int row)
{
    switch (n.kind) {
    case Node::And:
        return matchRow(*n.a, data, row) && matchRow(*n.b, data, row);
    case Node::Or:
        return matchRow(*n.a, data, row) || matchRow(*n.b, data, row);
    case Node::Not:
        return !matchRow(*n.a, data, row);
    case Node::Const:
        return n.constValue;
    case Node::IsNull: {
        const Column& c = data.columns[static_cast<size_t>(n.col)];
        bool null = c.isNull(row);
        // An empty text counts as NULL here, so Name IS NULL matches both.
        if (c.kind == ColumnKind::Text)
            null = null || c.text.length(static_cast<size_t>(row)) == 0;
        return null != n.negate;
    }
    case Node::FieldValue: {
        const Column& c = data.columns[static_cast<size_t>(n.col)];
        const auto r = static_cast<size_t>(row);
        switch (c.kind) {
        // Text comparisons do not consult the NULL flag.
        case ColumnKind::Text:
            return applyCmp(n.op, c.text.view(r).compare(n.text, n.cs));
        case ColumnKind::Int:
            // A NULL cell fails every operator, <> included.
            return !c.nulls[r] && applyOp(n.op, c.ints[r], n.integer);
        case ColumnKind::Float:
            return !c.nulls[r] && applyOp(n.op, c.floats[r], n.number);
        case ColumnKind::Bytes:
            return !c.nulls[r] && applyOp(n.op, c.bytes[r], n.bytes);
        }
        return false;
    }
    case Node::FieldDouble: {
        const Column& c = data.columns[static_cast<size_t>(n.col)];
        const auto r = static_cast<size_t>(row);
        // The integer cell is widened to double, so 3 < 2.5 is false and 2 < 2.5 is true.
        return !c.nulls[r] && applyOp(n.op, static_cast<double>(c.ints[r]), n.number);
    }
    case Node::FieldField: {
        bool comparable = false;
        const int cmp = compareCells(data.columns[static_cast<size_t>(n.col)], row,
                                     data.columns[static_cast<size_t>(n.col2)], n.cs, &comparable);
        // Without comparable, a NULL on either side fails every operator.
        return comparable && applyCmp(n.op, cmp);
    }
    }
    return false;
}

// The whole-column loops also come in an AVX2 form, chosen when the program starts on a processor
// that has it: the baseline instruction set has no vector compare of 64-bit values. The choice
// is made by the loader (an indirect function), which Windows executables do not have.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
#define COLUMN_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define COLUMN_LOOP
#endif

// Fills out[r] for every row with the comparison of a typed column against a constant: 0 for a
// NULL. One operator per loop over plain pointers, so that each loop becomes vector instructions.
template <typename T>
COLUMN_LOOP void compareColumn(Op op, const T* __restrict values, const uint8_t* __restrict nulls,
                               size_t n, T k, uint8_t* __restrict out)
{
    switch (op) {
    case Op::Eq:
        // nulls[r] ^ 1 turns the 0/1 NULL flag into 1 for a present value, and & instead of &&
        // keeps the loop free of branches so it can be vectorised.
        for (size_t r = 0; r < n; ++r)
            out[r] = static_cast<uint8_t>((nulls[r] ^ 1) & (values[r] == k));
        break;
    case Op::Ne:
        for (size_t r = 0; r < n; ++r)
            out[r] = static_cast<uint8_t>((nulls[r] ^ 1) & (values[r] != k));
        break;
    case Op::Lt:
        for (size_t r = 0; r < n; ++r)
            out[r] = static_cast<uint8_t>((nulls[r] ^ 1) & (values[r] < k));
        break;
    case Op::Gt:
        for (size_t r = 0; r < n; ++r)
            out[r] = static_cast<uint8_t>((nulls[r] ^ 1) & (values[r] > k));
        break;
    case Op::Le:
        for (size_t r = 0; r < n; ++r)
            out[r] = static_cast<uint8_t>((nulls[r] ^ 1) & (values[r] <= k));
        break;
    case Op::Ge:
        for (size_t r = 0; r < n; ++r)
            out[r] = static_cast<uint8_t>((nulls[r] ^ 1) & (values[r] >= k));
        break;
    }
}

template <typename T>
void compareOp(Op op, const std::vector<T>& v, const std::vector<uint8_t>& nulls, T k, uint8_t* out)
{
    // The values and NULL flags must hold the same number of rows; the count is taken from the
    // values.
    compareColumn<T>(op, v.data(), nulls.data(), v.size(), k, out);
}

// The masks of one whole-table evaluation: out of every node, and one scratch mask per depth of
// "and"/"or" for its right side, allocated once and reused by the nodes beside each other.
class Evaluation {
public:
    explicit Evaluation(const TableData& data)
        : data_(data), rows_(static_cast<size_t>(data.rowCount))
    {}

    // Writes 0 or 1 for each row into out, which must hold rows_ bytes; depth selects the scratch
    // mask for an and/or's right side.
    void run(const Node& n, uint8_t* out, size_t depth)
    {
        switch (n.kind) {
        case Node::And:
        case Node::Or: {
            // The left side writes straight into out and the right side into scratch_[depth]. Both
            // recurse at depth + 1, so a nested and/or uses a deeper mask and never overwrites
            // this one.
            run(*n.a, out, depth + 1);
            if (scratch_.size() <= depth)
                scratch_.resize(depth + 1);
            std::vector<uint8_t>& side = scratch_[depth];
            side.resize(rows_);
            // Only the buffer pointer is used after the deeper call, which may grow scratch_ and
            // move the inner vector objects.
            uint8_t* __restrict other = side.data();
            run(*n.b, other, depth + 1);
            uint8_t* __restrict o = out;
            const size_t rows = rows_;
            // Unlike matchRow, both sides are evaluated for every row before the masks are
            // combined.
            if (n.kind == Node::And) {
                for (size_t r = 0; r < rows; ++r)
                    o[r] &= other[r];
            } else {
                for (size_t r = 0; r < rows; ++r)
                    o[r] |= other[r];
            }
            return;
        }
        case Node::Not: {
            // Not reuses out at the same depth because it needs no second mask; ^ 1 flips each
            // 0/1.
            run(*n.a, out, depth);
            const size_t rows = rows_;
            for (size_t r = 0; r < rows; ++r)
                out[r] ^= 1;
            return;
        }
        case Node::Const:
            std::fill(out, out + rows_, n.constValue ? 1 : 0);
            return;
        // FieldValue nodes without a column-wide form fall through to the per-row loop below, as
        // do IsNull, FieldDouble and FieldField nodes.
        case Node::FieldValue:
            if (fieldValue(n, out))
                return;
            break;
        default:
            break;
        }
        for (size_t r = 0; r < rows_; ++r)
            out[r] = matchRow(n, data_, static_cast<int>(r)) ? 1 : 0;
    }

private:
    // The comparisons of a field with a constant that have a whole-column form.
    bool fieldValue(const Node& n, uint8_t* out) const
    {
        const Column& c = data_.columns[static_cast<size_t>(n.col)];
        if (c.kind == ColumnKind::Int) {
            compareOp(n.op, c.ints, c.nulls, n.integer, out);
            return true;
        }
        if (c.kind == ColumnKind::Float) {
            compareOp(n.op, c.floats, c.nulls, n.number, out);
            return true;
        }
        // Only = and <> on text have a column-wide form; ordering operators on text, and Bytes
        // columns, return false and take the per-row path.
        if (c.kind == ColumnKind::Text && (n.op == Op::Eq || n.op == Op::Ne)) {
            const bool want = n.op == Op::Eq;
            // The rows whose text equals the constant, found in one pass over the column.
            const size_t rows = rows_;
            if (rows == 0) // an empty table's buffer may be null
                return true;
            // Every row starts with the answer for a non-match, and each row that find reports is
            // then set to the answer for a match. For <> over six rows with matches in rows 2 and
            // 5, this gives 1 1 0 1 1 0.
            std::memset(out, want ? 0 : 1, rows);
            // The loop treats a result of rows or more as no further match.
            for (size_t r = c.text.find(0, rows, n.text, n.cs); r < rows;
                 r = c.text.find(r + 1, rows, n.text, n.cs))
                out[r] = want ? 1 : 0;
            return true;
        }
        return false;
    }

    const TableData& data_;
    size_t rows_;
    // One mask per and/or depth, grown on demand and reused by sibling nodes at that depth.
    std::vector<std::vector<uint8_t>> scratch_;
};

} // namespace

FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;

// Throws an Error on any syntax, field-name or conversion problem found in the text.
std::unique_ptr<FilterExpression> FilterExpression::compile(const QString& text,
                                                            const std::vector<FieldDef>& defs,
                                                            bool caseInsensitive)
{
    Parser parser(text, defs, caseInsensitive);
    std::unique_ptr<FilterExpression> e(new FilterExpression);
    e->root_ = parser.parse();
    return e;
}

bool FilterExpression::matches(const TableData& data, int row) const
{
    // Walks the tree for a single row, stopping and/or early; row must be a valid row of data.
    return matchRow(*root_, data, row);
}

void FilterExpression::evaluateAll(const TableData& data, std::vector<uint8_t>& out) const
{
    // out ends with one byte per row, 1 for a match and 0 otherwise. A new Evaluation is made per
    // call, so scratch masks are not kept between calls.
    out.resize(static_cast<size_t>(data.rowCount));
    Evaluation(data).run(*root_, out.data(), 0);
}

} // namespace platform
