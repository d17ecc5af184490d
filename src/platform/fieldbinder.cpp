/*
 * Binds QLineEdits to fields of a DataSource's table. setDataSource routes the table's
 * currentChanged, recordsChanged and stateChanged signals to tableChanged, and bind stores a
 * Binding and, for an editable entry, adds a validator and hooks textEdited. Typing goes through
 * textEdited into the field with m_busy set, so the signals the table raises meanwhile do not
 * reload the entries. m_editedKey keeps the edited record's key so followTable can post that
 * record when the table moves. load writes every entry from the current record, or empties the
 * entries and makes the editable ones read-only.
 */
#include "platform/fieldbinder.h"

#include "helpers/format.h"
#include "helpers/widgets/alerts.h"

#include <QLineEdit>
#include <QScopedValueRollback>
#include <QValidator>

#include <algorithm>

namespace {

// Checks the entry's text on every change, however it came in: typed, pasted,
// dropped or committed by an input method.
class PrintableLineValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        // When filtering removed characters, the cursor moves back by those removed before it:
        // with "a\tb" and the cursor at 2, the text becomes "ab" and the cursor 1.
        QString printable = printableLine(input);
        if (printable.size() != input.size()) {
            pos = int(printableLine(QStringView(input).left(pos)).size());
            input = std::move(printable);
        }
        // Always Acceptable: the text is corrected here rather than refused.
        return Acceptable;
    }
};

} // namespace

FieldBinder::FieldBinder(QObject* parent) : QObject(parent) {}

DataSetTable* FieldBinder::table() const
{
    // Null when there is no source or the source has been destroyed.
    return m_source ? m_source->dataSet() : nullptr;
}

bool FieldBinder::editable() const
{
    DataSetTable* t = table();
    // Typing is taken only for an active, non-empty table.
    return t && t->active() && !t->isEmpty();
}

void FieldBinder::setDataSource(DataSource* source)
{
    // Only the connections made here are dropped.
    for (const QMetaObject::Connection& c : m_tableConnections)
        disconnect(c);
    m_tableConnections.clear();
    m_source = source;
    // A new source forgets any pending edited record.
    m_editedKey = -1;
    if (DataSetTable* t = table()) {
        for (auto signal : {&DataSetTable::currentChanged, &DataSetTable::recordsChanged, &DataSetTable::stateChanged})
            m_tableConnections << connect(t, signal, this, &FieldBinder::tableChanged);
    }
    load();
}

void FieldBinder::bind(QLineEdit* edit, const QString& fieldName, bool readOnly)
{
    m_bindings.push_back(Binding{edit, fieldName, readOnly});
    if (DataSetTable* t = table()) {
        // Only string fields with a positive width limit the entry, and only the table present at
        // bind time is asked.
        if (const DataSetField* f = t->findField(fieldName); f && f->type() == FieldType::String && f->width() > 0)
            edit->setMaxLength(f->width());
    }
    if (!readOnly) {
        edit->setValidator(new PrintableLineValidator(edit));
        connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& text) { textEdited(edit, text); });
    }
    load();
}

void FieldBinder::refresh()
{
    load();
}

void FieldBinder::textEdited(QLineEdit* edit, const QString& text)
{
    // While busy, the table's own signals would call back into this; when the table is not
    // editable, the entry is read-only anyway.
    if (m_busy || !editable())
        return;
    DataSetTable* t = table();
    const auto binding =
        std::find_if(m_bindings.begin(), m_bindings.end(), [edit](const Binding& b) { return b.edit == edit; });
    if (binding == m_bindings.end())
        return;
    // Set through edit() and setValue(), so followTable and load return early on the signals they
    // raise; it is reset on leaving, even by an exception.
    QScopedValueRollback busy(m_busy, true);
    try {
        // The first keystroke puts the record into Edit; later keystrokes find it there already.
        if (t->state() == DataSetTable::State::Browse)
            t->edit();
        // Remembered so that followTable can tell that the table has moved off this record.
        m_editedKey = t->keyField().value().toLongLong();
        t->fieldByName(binding->fieldName).setValue(text);
    } catch (const OrvikError& e) {
        emit storeFailed(e.message(), e.detail());
    } catch (...) {
        // Failures other than OrvikError are not emitted; they are shown from the event loop.
        showLater(std::current_exception());
    }
}

void FieldBinder::tableChanged()
{
    // The table's signals call it: nothing may leave it. Whatever failed, the
    // entries show the record as it reads now.
    if (!runAtEdge([this] { followTable(); }))
        load();
}

void FieldBinder::followTable()
{
    if (m_busy)
        return;
    DataSetTable* t = table();
    // Only an Edit state with a remembered key on a different bookmark counts as a move away from
    // the edited record.
    if (t && t->active() && t->state() == DataSetTable::State::Edit && m_editedKey >= 0 &&
        t->bookmark() != m_editedKey) {
        // The table moved on while the edited record was still open: store it first.
        QScopedValueRollback busy(m_busy, true);
        // Where the table moved to, taken before post() and the return to it.
        const DataSetTable::Bookmark target = t->bookmark();
        try {
            t->post();
        } catch (const OrvikError& e) {
            t->gotoBookmark(m_editedKey);
            // Cleared by hand before load(), because load() does nothing while busy.
            m_busy = false;
            load();
            emit storeFailed(e.message(), e.detail());
            return;
        }
        t->gotoBookmark(target);
    }
    // The key is kept only while the table is still in Edit (or Insert) on a record.
    if (!t || t->state() == DataSetTable::State::Browse || t->state() == DataSetTable::State::Inactive)
        m_editedKey = -1;
    load();
}

void FieldBinder::load()
{
    if (m_busy)
        return;
    DataSetTable* t = table();
    QStringList texts;
    bool canEdit = false;
    // A record that cannot be read shows empty and takes no typing, rather than showing the one before.
    runAtEdge([&] {
        if (!editable())
            return;
        for (const Binding& b : m_bindings) {
            // A binding whose entry is gone still gets an empty text, so texts stays index-aligned
            // with m_bindings.
            const DataSetField* f = b.edit ? t->findField(b.fieldName) : nullptr;
            texts << (f ? f->asString() : QString());
        }
        canEdit = true;
    });
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        const Binding& b = m_bindings[i];
        if (!b.edit)
            continue;
        const QString text = canEdit ? texts.at(qsizetype(i)) : QString();
        // An entry whose text already matches, as right after typing, is not set again and keeps
        // its cursor.
        if (b.edit->text() != text)
            b.edit->setText(text);
        // A binding marked read-only is never changed here; its entry keeps whatever read-only
        // state it has.
        if (!b.readOnly)
            b.edit->setReadOnly(!canEdit);
    }
}
