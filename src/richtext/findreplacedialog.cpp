/*
 * Two dialogs for the rich text editor. FindReplaceDialog is set to find or replace mode and shown
 * by start(); its buttons run findNext, replaceCurrent and replaceAll on the editor's document and
 * cursor, and replacing skips matches in protected paragraphs. TableSizeDialog asks for the column
 * and row counts of a new table.
 */
#include "richtext/findreplacedialog.h"

#include "richtext/editoperations.h"
#include "richtext/richtexteditor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextDocument>

namespace richtext {

FindReplaceDialog::FindReplaceDialog(RichTextEditor* editor, QWidget* parent)
    : QDialog(parent), m_editor(editor), m_find(new QLineEdit(this)), m_replace(new QLineEdit(this)),
      m_replaceLabel(new QLabel(u"Ersetzen durch:"_qs, this)),
      m_caseSensitive(new QCheckBox(u"Groß-/Kleinschreibung beachten"_qs, this)),
      m_wholeWords(new QCheckBox(u"Nur ganze Wörter"_qs, this)), m_replaceButton(new QPushButton(u"Ersetzen"_qs, this)),
      m_replaceAllButton(new QPushButton(u"Alle ersetzen"_qs, this)), m_status(new QLabel(this))
{
    setObjectName(u"FindReplaceDialog"_qs);
    m_find->setObjectName(u"lineEditFind"_qs);
    m_replace->setObjectName(u"lineEditReplace"_qs);
    m_caseSensitive->setObjectName(u"checkBoxCaseSensitive"_qs);
    m_wholeWords->setObjectName(u"checkBoxWholeWords"_qs);
    m_replaceButton->setObjectName(u"buttonReplace"_qs);
    m_replaceAllButton->setObjectName(u"buttonReplaceAll"_qs);
    m_status->setObjectName(u"labelStatus"_qs);
    auto* findButton = new QPushButton(u"Weitersuchen"_qs, this);
    findButton->setObjectName(u"buttonFindNext"_qs);
    // The default button, so Enter in the fields searches on.
    findButton->setDefault(true);
    auto* closeButton = new QPushButton(u"Schließen"_qs, this);
    closeButton->setObjectName(u"buttonClose"_qs);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(u"Suchen nach:"_qs, this), 0, 0);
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
    // The button column sits right of all five grid rows.
    layout->addLayout(buttons, 0, 2, 5, 1);

    connect(findButton, &QPushButton::clicked, this, &FindReplaceDialog::findNext);
    connect(m_replaceButton, &QPushButton::clicked, this, &FindReplaceDialog::replaceCurrent);
    connect(m_replaceAllButton, &QPushButton::clicked, this, &FindReplaceDialog::replaceAll);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
}

void FindReplaceDialog::start(bool replace)
{
    setWindowTitle(replace ? u"Ersetzen"_qs : u"Suchen"_qs);
    // The replace widgets show only in replace mode; the same dialog serves both.
    for (QWidget* widget : {static_cast<QWidget*>(m_replaceLabel), static_cast<QWidget*>(m_replace),
                            static_cast<QWidget*>(m_replaceButton), static_cast<QWidget*>(m_replaceAllButton)})
        widget->setVisible(replace);
    const QString selected = m_editor->textCursor().selectedText();
    // Prefills the search only from a selection within one paragraph; selectedText marks paragraph
    // breaks with QChar::ParagraphSeparator.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        m_find->setText(selected);
    m_status->clear();
    // raise and activateWindow bring the dialog forward when it is already open.
    show();
    raise();
    activateWindow();
    m_find->setFocus();
    // Selecting all lets new typing replace the previous search.
    m_find->selectAll();
}

int FindReplaceDialog::findFlags() const
{
    // Built as an int and turned into QTextDocument::FindFlags by the callers.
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
    // An empty search returns false with no status message.
    if (text.isEmpty())
        return false;
    const auto flags = QTextDocument::FindFlags(findFlags());
    QTextDocument* document = m_editor->document();
    // With a selection the search starts after it, so after a match the next call finds the
    // following one.
    QTextCursor found = document->find(text, m_editor->textCursor(), flags);
    if (found.isNull())
        found = document->find(text, 0, flags); // once more from the start
    if (found.isNull()) {
        report(u"„%1“ wurde nicht gefunden."_qs.arg(text));
        return false;
    }
    report(QString());
    // The editor's cursor now selects the match, which replaceCurrent checks on its next call.
    m_editor->setTextCursor(found);
    return true;
}

bool FindReplaceDialog::selectionMatches() const
{
    const QTextCursor cursor = m_editor->textCursor();
    if (!cursor.hasSelection())
        return false;
    const Qt::CaseSensitivity sensitivity = m_caseSensitive->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Only text and case are compared, not the whole-word option, so a selection made by hand can
    // be replaced too.
    return cursor.selectedText().compare(m_find->text(), sensitivity) == 0;
}

bool FindReplaceDialog::replaceCurrent()
{
    if (selectionMatches()) {
        QTextCursor cursor = m_editor->textCursor();
        // A match in a protected paragraph stays as it is, with no message; the search still moves
        // on.
        if (!touchesProtected(cursor)) {
            cursor.insertText(m_replace->text());
            m_editor->setTextCursor(cursor);
        }
    }
    // Returns whether another match was found, not whether a replacement was made.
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
    // The separate cursor's edit block makes all replacements one undo step.
    edit.beginEditBlock();
    QTextCursor found = document->find(text, 0, flags);
    while (!found.isNull()) {
        if (!touchesProtected(found)) {
            found.insertText(m_replace->text());
            ++count;
        }
        // After insertText the cursor sits after the new text with no selection, so the search
        // resumes behind it and replacing a by aa still ends. A skipped match keeps its selection,
        // and the search starts after it.
        found = document->find(text, found, flags);
    }
    edit.endEditBlock();
    // The count leaves out skipped matches.
    report(u"%1 Stelle(n) ersetzt."_qs.arg(count));
    return count;
}

TableSizeDialog::TableSizeDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"TableSizeDialog"_qs);
    setWindowTitle(u"Tabelle einfügen"_qs);
    auto* columns = new QSpinBox(this);
    columns->setObjectName(u"spinBoxColumns"_qs);
    // Columns range from 1 to 63 and rows from 1 to 500, both starting at 2.
    columns->setRange(1, 63);
    columns->setValue(2);
    auto* rows = new QSpinBox(this);
    rows->setObjectName(u"spinBoxRows"_qs);
    rows->setRange(1, 500);
    rows->setValue(2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"OK"_qs);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Abbrechen"_qs);
    auto* layout = new QFormLayout(this);
    layout->addRow(u"Spalten:"_qs, columns);
    layout->addRow(u"Zeilen:"_qs, rows);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int TableSizeDialog::rows() const
{
    // Found by the object name set in the constructor; the names there and here must match.
    return findChild<QSpinBox*>(u"spinBoxRows"_qs)->value();
}

int TableSizeDialog::columns() const
{
    return findChild<QSpinBox*>(u"spinBoxColumns"_qs)->value();
}

} // namespace richtext
