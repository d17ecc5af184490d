/*
 * Provides a find and replace dialog that works directly on the editor's document and text cursor,
 * plus a small dialog asking for a table's columns and rows. start shows the dialog in find or
 * replace mode and may prefill the search text from the editor's selection. findNext searches
 * onward from the editor's cursor and wraps once to the document start. replaceCurrent replaces
 * the current selection only when it equals the search text and touchesProtected does not report
 * it, then moves on. replaceAll runs through the whole document as one undo step, and the two
 * checkboxes supply the flags for every search.
 */
#include "richtext/widgets/findreplacedialog.h"

#include "richtext/editoperations.h"
#include "richtext/widgets/richtexteditor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace richtext {

FindReplaceDialog::FindReplaceDialog(RichTextEditor* editor, QWidget* parent)
    : QDialog(parent), m_editor(editor), m_find(new QLineEdit(this)), m_replace(new QLineEdit(this)),
      m_replaceLabel(new QLabel(u"Ersetzen durch:"_s, this)),
      m_caseSensitive(new QCheckBox(u"Groß-/Kleinschreibung beachten"_s, this)),
      m_wholeWords(new QCheckBox(u"Nur ganze Wörter"_s, this)), m_replaceButton(new QPushButton(u"Ersetzen"_s, this)),
      m_replaceAllButton(new QPushButton(u"Alle ersetzen"_s, this)), m_status(new QLabel(this))
{
    // Object names let the widgets be looked up with findChild.
    setObjectName(u"FindReplaceDialog"_s);
    m_find->setObjectName(u"lineEditFind"_s);
    m_replace->setObjectName(u"lineEditReplace"_s);
    m_caseSensitive->setObjectName(u"checkBoxCaseSensitive"_s);
    m_wholeWords->setObjectName(u"checkBoxWholeWords"_s);
    m_replaceButton->setObjectName(u"buttonReplace"_s);
    m_replaceAllButton->setObjectName(u"buttonReplaceAll"_s);
    m_status->setObjectName(u"labelStatus"_s);
    auto* findButton = new QPushButton(u"Weitersuchen"_s, this);
    findButton->setObjectName(u"buttonFindNext"_s);
    findButton->setDefault(true);
    auto* closeButton = new QPushButton(u"Schließen"_s, this);
    closeButton->setObjectName(u"buttonClose"_s);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(u"Suchen nach:"_s, this), 0, 0);
    layout->addWidget(m_find, 0, 1);
    layout->addWidget(m_replaceLabel, 1, 0);
    layout->addWidget(m_replace, 1, 1);
    layout->addWidget(m_caseSensitive, 2, 0, 1, 2);
    layout->addWidget(m_wholeWords, 3, 0, 1, 2);
    layout->addWidget(m_status, 4, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(findButton);
    buttons->addWidget(m_replaceButton);
    buttons->addWidget(m_replaceAllButton);
    buttons->addWidget(closeButton);
    buttons->addStretch();
    // The button column sits on the right and spans all five grid rows.
    layout->addLayout(buttons, 0, 2, 5, 1);

    connect(findButton, &QPushButton::clicked, this, &FindReplaceDialog::findNext);
    connect(m_replaceButton, &QPushButton::clicked, this, &FindReplaceDialog::replaceCurrent);
    connect(m_replaceAllButton, &QPushButton::clicked, this, &FindReplaceDialog::replaceAll);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
}

void FindReplaceDialog::start(bool replace)
{
    setWindowTitle(replace ? u"Ersetzen"_s : u"Suchen"_s);
    // Replace-only widgets are hidden in find mode, so one dialog serves both.
    for (QWidget* widget : {static_cast<QWidget*>(m_replaceLabel), static_cast<QWidget*>(m_replace),
                            static_cast<QWidget*>(m_replaceButton), static_cast<QWidget*>(m_replaceAllButton)})
        widget->setVisible(replace);
    const QString selected = m_editor->textCursor().selectedText();
    // Only selections within one paragraph prefill the one-line search field; a selection across
    // paragraphs contains QChar::ParagraphSeparator.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        m_find->setText(selected);
    m_status->clear();
    show();
    raise();
    activateWindow();
    m_find->setFocus();
    m_find->selectAll();
}

int FindReplaceDialog::findFlags() const
{
    int flags = 0;
    if (m_caseSensitive->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (m_wholeWords->isChecked())
        flags |= QTextDocument::FindWholeWords;
    return flags;
}

void FindReplaceDialog::report(const QString& text)
{
    m_status->setText(text);
}

bool FindReplaceDialog::findNext()
{
    const QString text = m_find->text();
    if (text.isEmpty())
        return false;
    const auto flags = QTextDocument::FindFlags(findFlags());
    QTextDocument* document = m_editor->document();
    // Searching from the editor's cursor means repeated clicks step from one match to the next.
    QTextCursor found = document->find(text, m_editor->textCursor(), flags);
    if (found.isNull())
        found = document->find(text, 0, flags); // once more from the start
    if (found.isNull()) {
        report(u"„%1“ wurde nicht gefunden."_s.arg(text));
        return false;
    }
    report(QString());
    // Selecting the match in the editor is what replaceCurrent later compares with the search
    // text.
    m_editor->setTextCursor(found);
    return true;
}

bool FindReplaceDialog::selectionMatches() const
{
    const QTextCursor cursor = m_editor->textCursor();
    if (!cursor.hasSelection())
        return false;
    // The comparison follows the case checkbox, matching how the selection was found.
    const Qt::CaseSensitivity sensitivity = m_caseSensitive->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return cursor.selectedText().compare(m_find->text(), sensitivity) == 0;
}

bool FindReplaceDialog::replaceCurrent()
{
    if (selectionMatches()) {
        QTextCursor cursor = m_editor->textCursor();
        // A selection that touchesProtected reports is left unchanged, but the search still moves
        // on.
        if (!touchesProtected(cursor)) {
            // insertText replaces the selection and leaves the cursor behind the new text, so
            // findNext continues after it.
            cursor.insertText(m_replace->text());
            m_editor->setTextCursor(cursor);
        }
    }
    return findNext();
}

int FindReplaceDialog::replaceAll()
{
    const QString text = m_find->text();
    if (text.isEmpty())
        return 0;
    const auto flags = QTextDocument::FindFlags(findFlags());
    QTextDocument* document = m_editor->document();
    int count = 0;
    QTextCursor edit(document);
    // The edit block makes all replacements together a single undo step.
    edit.beginEditBlock();
    QTextCursor found = document->find(text, 0, flags);
    while (!found.isNull()) {
        if (!touchesProtected(found)) {
            found.insertText(m_replace->text());
            ++count;
        }
        // Searching on from found starts behind the inserted text, so a replacement that contains
        // the search text is not matched again; a skipped match continues from its end.
        found = document->find(text, found, flags);
    }
    edit.endEditBlock();
    // The count leaves out matches that were skipped as protected.
    report(u"%1 Stelle(n) ersetzt."_s.arg(count));
    return count;
}

TableSizeDialog::TableSizeDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"TableSizeDialog"_s);
    setWindowTitle(u"Tabelle einfügen"_s);
    auto* columns = new QSpinBox(this);
    columns->setObjectName(u"spinBoxColumns"_s);
    columns->setRange(1, 63);
    columns->setValue(2);
    auto* rows = new QSpinBox(this);
    rows->setObjectName(u"spinBoxRows"_s);
    rows->setRange(1, 500);
    rows->setValue(2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"OK"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Abbrechen"_s);
    auto* layout = new QFormLayout(this);
    layout->addRow(u"Spalten:"_s, columns);
    layout->addRow(u"Zeilen:"_s, rows);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int TableSizeDialog::rows() const
{
    // The spin boxes are found by the object names set in the constructor, so those names must
    // stay as they are.
    return findChild<QSpinBox*>(u"spinBoxRows"_s)->value();
}

int TableSizeDialog::columns() const
{
    return findChild<QSpinBox*>(u"spinBoxColumns"_s)->value();
}

} // namespace richtext
