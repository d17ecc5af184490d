/*
 * Builds the rich-text tool bar as three stacked QToolBar rows and binds it to one RichTextEditor
 * at a time. setEditor drops the old editor's signal connections and makes the new one's, so its
 * format, cursor, selection, undo and text changes keep the check and enabled states in step.
 * Without an editor the whole widget is disabled. Commands flow back through mergeCharFormat,
 * clearCharProperty and runOnCursor, each doing nothing without an editor. Tools::Small hides the
 * second and table rows and every action in m_fullOnly.
 */
#include "richtext/widgets/richtexttoolbar.h"

#include "richtext/editoperations.h"
#include "richtext/widgets/findreplacedialog.h"
#include "richtext/widgets/richtexteditor.h"
#include "richtext/widgets/toolicons.h"

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QPrinter>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace richtext {

RichTextToolBar::RichTextToolBar(QWidget* parent)
    : QWidget(parent), m_firstRow(new QToolBar(this)), m_secondRow(new QToolBar(this)), m_tableRow(new QToolBar(this))
{
    useIconTheme();
    setObjectName(u"WPToolBar1"_s);
    m_firstRow->setObjectName(u"toolBarFormat"_s);
    m_secondRow->setObjectName(u"toolBarTools"_s);
    m_tableRow->setObjectName(u"toolBarTable"_s);
    // The rows are fixed and cannot float or move; the vertical layout decides where they sit.
    for (QToolBar* row : {m_firstRow, m_secondRow, m_tableRow}) {
        row->setIconSize(QSize(16, 16));
        row->setFloatable(false);
        row->setMovable(false);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_firstRow);
    layout->addWidget(m_secondRow);
    layout->addWidget(m_tableRow);
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    buildFirstRow();
    buildSecondRow();
    buildTableRow();
    // The rows are built before setTools and setEditor, which walk their actions; a fresh bar
    // starts small and disabled.
    setTools(Tools::Small);
    setEditor(nullptr);
}

RichTextToolBar::~RichTextToolBar() = default;

// Shows or hides the full-only actions and both lower rows together.
void RichTextToolBar::setTools(Tools tools)
{
    m_tools = tools;
    const bool full = tools == Tools::Full;
    for (QAction* action : m_fullOnly)
        action->setVisible(full);
    m_secondRow->setVisible(full);
    m_tableRow->setVisible(full);
}

void RichTextToolBar::setEditor(RichTextEditor* editor)
{
    // The connections go first, so the old editor no longer reaches this bar.
    for (const auto& connection : m_editorConnections)
        disconnect(connection);
    m_editorConnections.clear();
    m_editor = editor;
    // The find dialog was built for the previous editor and cannot serve another.
    delete m_findDialog;
    setEnabled(editor != nullptr);
    if (!editor)
        return;
    connectEditorSignals();
    // The new editor's state shows at once rather than at its next signal.
    showCharFormat(editor->currentCharFormat());
    showCursorState();
    updateEditActions();
}

void RichTextToolBar::connectEditorSignals()
{
    RichTextEditor* editor = m_editor;
    // Each connection is kept so setEditor can cut exactly these again.
    m_editorConnections << connect(editor, &QTextEdit::currentCharFormatChanged, this, &RichTextToolBar::showCharFormat)
                        << connect(editor, &QTextEdit::cursorPositionChanged, this, &RichTextToolBar::showCursorState)
                        << connect(editor, &QTextEdit::selectionChanged, this, &RichTextToolBar::updateEditActions)
                        << connect(editor, &QTextEdit::undoAvailable, this, &RichTextToolBar::updateEditActions)
                        << connect(editor, &QTextEdit::redoAvailable, this, &RichTextToolBar::updateEditActions)
                        << connect(editor, &QTextEdit::textChanged, this, &RichTextToolBar::updateEditActions);
}

void RichTextToolBar::showCharFormat(const QTextCharFormat& format)
{
    const QFont font = format.font();
    m_actions.bold->setChecked(font.bold());
    m_actions.italic->setChecked(font.italic());
    m_actions.underline->setChecked(font.underline());
    m_actions.strikeOut->setChecked(font.strikeOut());
    m_actions.superscript->setChecked(format.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    m_actions.subscript->setChecked(format.verticalAlignment() == QTextCharFormat::AlignSubScript);
    {
        // Blocked so that showing the format emits no change signal that would apply it back to
        // the editor.
        const QSignalBlocker block(m_fontName);
        m_fontName->setCurrentFont(font);
    }
    {
        const QSignalBlocker block(m_fontSize);
        // The size shows as the shortest decimal, so 10.5 points reads 10.5 and 12 reads 12.
        m_fontSize->setEditText(QString::number(font.pointSizeF()));
    }
    showColour(m_fontColour, format.foreground());
    showColour(m_backgroundColour, format.background());
}

void RichTextToolBar::showCursorState()
{
    if (!m_editor)
        return;
    const QTextCursor cursor = m_editor->textCursor();
    const Qt::Alignment align = m_editor->alignment();
    // The alignment flags are tested bit by bit, so a combined value can check more than one
    // button.
    m_actions.alignLeft->setChecked(align & Qt::AlignLeft);
    m_actions.alignRight->setChecked(align & Qt::AlignRight);
    m_actions.alignJustify->setChecked(align & Qt::AlignJustify);
    m_actions.alignCenter->setChecked(align & Qt::AlignHCenter);
    const QTextList* list = cursor.currentList();
    // Disc, circle and square lists count as bullets; any other list style counts as numbering.
    const QTextListFormat::Style style = list ? list->format().style() : QTextListFormat::ListStyleUndefined;
    const bool bullets = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                         style == QTextListFormat::ListSquare;
    m_actions.bullets->setChecked(bullets);
    m_actions.numbering->setChecked(list && !bullets);
    m_actions.protectParagraph->setChecked(isParagraphProtected(cursor));
    m_actions.keepTogether->setChecked(isKeptTogether(cursor));
    showColour(m_paragraphColour, cursor.blockFormat().background());
    // Moving the cursor can enter or leave a table, so the enabled states follow as well.
    updateEditActions();
}

void RichTextToolBar::updateEditActions()
{
    if (!m_editor)
        return;
    const QTextCursor cursor = m_editor->textCursor();
    QTextDocument* document = m_editor->document();
    m_actions.undo->setEnabled(document->isUndoAvailable());
    m_actions.redo->setEnabled(document->isRedoAvailable());
    m_actions.copy->setEnabled(cursor.hasSelection());
    m_actions.cut->setEnabled(cursor.hasSelection());
    m_actions.paste->setEnabled(m_editor->canPaste());
    const bool inTable = cursor.currentTable() != nullptr;
    for (QAction* action : m_tableTools)
        action->setEnabled(inTable);
    // Merging needs a rectangular block of cells, and only a complex selection is one.
    m_actions.mergeCells->setEnabled(inTable && cursor.hasComplexSelection());
}

void RichTextToolBar::mergeCharFormat(const QTextCharFormat& format)
{
    if (m_editor)
        m_editor->mergeCurrentCharFormat(format);
}

// Removes one character property from the selection, or from the format of the next typing when
// nothing is selected.
void RichTextToolBar::clearCharProperty(int property)
{
    if (!m_editor)
        return;
    const QTextCursor selection = m_editor->textCursor();
    // The selected stretches: one per cell of a selected block of table cells.
    QList<std::pair<int, int>> stretches;
    // A complex selection's own start and end would span cells outside the block, so each selected
    // cell gives its own stretch.
    if (selection.hasComplexSelection()) {
        int firstRow = 0, rows = 0, firstColumn = 0, columns = 0;
        selection.selectedTableCells(&firstRow, &rows, &firstColumn, &columns);
        const QTextTable* table = selection.currentTable();
        for (int row = firstRow; row < firstRow + rows; ++row) {
            for (int column = firstColumn; column < firstColumn + columns; ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                stretches.append({cell.firstPosition(), cell.lastPosition()});
            }
        }
    } else if (selection.hasSelection()) {
        stretches.append({selection.selectionStart(), selection.selectionEnd()});
    }
    // A format replaces a run's whole format, so each run gets its own back
    // without the property.
    QList<std::pair<QTextCursor, QTextCharFormat>> runs;
    QTextDocument* document = m_editor->document();
    for (const auto& [start, end] : std::as_const(stretches)) {
        for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
             block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                // Each fragment is clipped to the stretch: a stretch from 5 to 12 and a fragment
                // at 3 of length 6 give the run 5 to 9.
                const int from = std::max(start, fragment.position());
                const int to = std::min(end, fragment.position() + fragment.length());
                if (from >= to)
                    continue;
                QTextCursor run(document);
                run.setPosition(from);
                run.setPosition(to, QTextCursor::KeepAnchor);
                QTextCharFormat format = fragment.charFormat();
                format.clearProperty(property);
                runs.append({run, format});
            }
        }
    }
    // The runs are collected first and applied only here, since setting formats splits and merges
    // the fragments being walked. One edit block makes the whole change a single undo step.
    QTextCursor edit(document);
    edit.beginEditBlock();
    for (auto& [run, format] : runs)
        run.setCharFormat(format);
    edit.endEditBlock();
    // With a selection the editor would lay this format over all of it; the
    // next typing takes its format from the selection's runs anyway.
    if (!selection.hasSelection()) {
        QTextCharFormat typed = m_editor->currentCharFormat();
        typed.clearProperty(property);
        m_editor->setCurrentCharFormat(typed);
    }
}

// Runs a command on a copy of the editor's cursor and writes the copy back. It then gives focus
// back to the editor, which the tool bar click took, and refreshes the buttons.
void RichTextToolBar::runOnCursor(const std::function<void(QTextCursor&)>& command)
{
    if (!m_editor)
        return;
    QTextCursor cursor = m_editor->textCursor();
    command(cursor);
    m_editor->setTextCursor(cursor);
    m_editor->setFocus();
    showCursorState();
}

void RichTextToolBar::insertTableFromDialog()
{
    if (!m_editor)
        return;
    TableSizeDialog dialog(this);
    // A cancelled dialog inserts nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int rows = dialog.rows();
    const int columns = dialog.columns();
    runOnCursor([rows, columns](QTextCursor& cursor) { insertTable(cursor, rows, columns); });
}

void RichTextToolBar::showFind(bool replace)
{
    if (!m_editor)
        return;
    // Built once per editor, parented to the window and reused; start switches it between find and
    // replace.
    if (!m_findDialog)
        m_findDialog = new FindReplaceDialog(m_editor, window());
    m_findDialog->start(replace);
}

} // namespace richtext
