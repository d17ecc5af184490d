/*
 * Turns filter text into a parameterized WHERE clause and writes such text. Lexer walks the text
 * with a single position; parse reads comparisons "field op value" joined by AND, where a value is
 * quoted, a bare word, or absent. bindFilter checks each field and value against the types its
 * caller supplies and emits one "name op ?" term per bound value, with the values in the same
 * order. FilterText builds the text side, quoting values so that parse reads each one back as
 * given.
 */
#include "data/filterexpression.h"

#include "data/dataseterror.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

class Lexer
{
public:
    explicit Lexer(const QString& text) : m_text(text) {}

    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    bool atEnd()
    {
        skipSpace();
        return m_pos >= m_text.size();
    }
    qsizetype pos() const { return m_pos; }

    QString identifier()
    {
        skipSpace();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == u'_'))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    // Peeks for the word AND (any case) as a whole word.
    bool takeAnd()
    {
        skipSpace();
        // AND counts only when followed by whitespace, a quote or the end, so "ANDERS" is not
        // taken as the word.
        if (m_text.mid(m_pos, 3).compare(u"AND"_s, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype after = m_pos + 3;
        if (after < m_text.size() && !m_text.at(after).isSpace() && m_text.at(after) != u'\'')
            return false;
        m_pos = after;
        return true;
    }

    QString op()
    {
        skipSpace();
        // Two-character operators are tried first; in the other order "<=" would match "<" and
        // leave "=" behind as the value.
        static const QStringList ops = {u"<="_s, u">="_s, u"<>"_s, u"="_s, u"<"_s, u">"_s};
        for (const QString& o : ops) {
            if (m_text.mid(m_pos, o.size()) == o) {
                m_pos += o.size();
                return o;
            }
        }
        return {};
    }

    bool quoted(QString& out)
    {
        skipSpace();
        if (m_pos >= m_text.size() || m_text.at(m_pos) != u'\'')
            return false;
        ++m_pos;
        out.clear();
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos++);
            if (c == u'\'') {
                // A doubled quote inside is one quote: 'it''s' reads as it's.
                if (m_pos < m_text.size() && m_text.at(m_pos) == u'\'') {
                    out += c;
                    ++m_pos;
                    continue;
                }
                return true;
            }
            out += c;
        }
        throw DataSetError(u"Filterausdruck nicht verstanden: Anführungszeichen nicht geschlossen."_s);
    }

    QString bareWord()
    {
        skipSpace();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && !m_text.at(m_pos).isSpace())
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    bool atAnd()
    {
        // Looks ahead without consuming: the position is put back whatever takeAnd found.
        const qsizetype save = m_pos;
        const bool result = takeAnd();
        m_pos = save;
        return result;
    }

private:
    const QString& m_text;
    qsizetype m_pos = 0;
};

[[noreturn]] void notUnderstood(const QString& text)
{
    throw DataSetError(u"Filterausdruck nicht verstanden: %1"_s.arg(text));
}

} // namespace

FilterExpression FilterExpression::parse(const QString& text)
{
    FilterExpression result;
    Lexer lex(text);
    // Blank or whitespace-only text gives no comparisons, which binds to an empty WHERE that
    // admits everything.
    if (lex.atEnd())
        return result;
    for (;;) {
        FilterComparison cmp;
        cmp.field = lex.identifier();
        if (cmp.field.isEmpty())
            notUnderstood(text);
        cmp.op = lex.op();
        if (cmp.op.isEmpty())
            notUnderstood(text);
        QString value;
        if (lex.quoted(value)) {
            cmp.value = value;
            cmp.quoted = true;
        } else if (!lex.atEnd() && !lex.atAnd()) {
            cmp.value = lex.bareWord();
        }
        result.comparisons.append(cmp);
        if (lex.atEnd())
            break;
        // Anything but AND between two comparisons is an error, OR included.
        if (!lex.takeAnd())
            notUnderstood(text);
    }
    return result;
}

BoundFilter bindFilter(const FilterExpression& expression,
                       const std::function<std::optional<FieldType>(const QString&)>& fieldType,
                       const std::function<QString(const QString&)>& quoteIdentifier)
{
    BoundFilter bound;
    QStringList terms;
    for (const FilterComparison& cmp : expression.comparisons) {
        const std::optional<FieldType> type = fieldType(cmp.field);
        if (!type)
            throw DataSetError(u"Filterausdruck nicht verstanden: unbekanntes Feld %1"_s.arg(cmp.field));
        // Text, memo and date fields need a quoted value; other fields take a value either bare or
        // quoted.
        const bool textual = *type == FieldType::String || *type == FieldType::Memo || *type == FieldType::Date;
        if (cmp.value && textual && !cmp.quoted)
            throw DataSetError(u"Filterausdruck nicht verstanden: Text ohne Anführungszeichen (%1)"_s.arg(*cmp.value));

        // A value that cannot be of the field's type admits no record, as an
        // empty value does; neither is an error.
        const QVariant value = cmp.value ? toSql(*type, *cmp.value) : QVariant();
        if (value.isNull()) {
            // The term "0" is false in SQL, so the whole AND admits nothing; no value is bound for
            // it, which keeps the values in step with the remaining ? marks.
            terms << u"0"_s;
            continue;
        }
        // For "Nr >= 5" with Nr a number field, this gives the quoted name, ">=" and "?", with
        // toSql's form of 5 bound.
        terms << u"%1 %2 ?"_s.arg(quoteIdentifier(cmp.field), cmp.op);
        bound.values << value;
    }
    bound.where = terms.join(u" AND "_s);
    return bound;
}

FilterText& FilterText::text(const QString& field, const QString& value)
{
    QString quoted = value;
    quoted.replace(u'\'', u"''"_s);
    m_terms << field + u" = '"_s + quoted + u'\'';
    return *this;
}

FilterText& FilterText::number(const QString& field, const QString& value)
{
    // "12" and "-7" stand bare; "1.5", "-" and "1e3" go quoted through text(); an empty value
    // stays bare and leaves nothing after "=".
    const QStringView digits = QStringView(value).mid(value.startsWith(u'-') ? 1 : 0);
    const bool whole =
        !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!value.isEmpty() && !whole)
        return text(field, value);
    m_terms << field + u" = "_s + value;
    return *this;
}

QString FilterText::toString() const
{
    return m_terms.join(u" AND "_s);
}
