/*
 * Builds the three rows of the tool bar and connects each tool to the linked editor.
 * buildFirstRow, buildSecondRow and buildTableRow each fill their QToolBar from local tables of
 * names, texts, fallback glyphs and theme icon names, using addTool and addColourList. The tools
 * whose state must follow the editor are stored in m_actions through pointers to its members.
 * Tools that only the full set shows are collected in m_fullOnly, and the table commands in
 * m_tableTools. Character tools hand a format to mergeCharFormat, paragraph and table tools hand a
 * command to runOnCursor, and showColour sets a colour list from a brush without emitting its
 * signals.
 */
#include "richtext/widgets/richtexttoolbar.h"

#include "richtext/editoperations.h"
#include "richtext/widgets/richtexteditor.h"
#include "richtext/widgets/toolicons.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFontComboBox>
#include <QToolBar>

using namespace Qt::StringLiterals;

// The rows of tools and what each tool does.
namespace richtext {

namespace {

// One entry of the colour lists: the name shown in the open list, and the colour stored as the
// entry's item data.
struct NamedColour
{
    const char16_t* name;
    QRgb rgb;
};

// The sixteen standard colours of the Windows palette.
constexpr NamedColour kColours[] = {
    {u"Schwarz", 0x000000},  {u"Kastanienbraun", 0x800000}, {u"Grün", 0x008000},
    {u"Oliv", 0x808000},     {u"Marineblau", 0x000080},     {u"Violett", 0x800080},
    {u"Blaugrün", 0x008080}, {u"Grau", 0x808080},           {u"Silber", 0xC0C0C0},
    {u"Rot", 0xFF0000},      {u"Hellgrün", 0x00FF00},       {u"Gelb", 0xFFFF00},
    {u"Blau", 0x0000FF},     {u"Fuchsie", 0xFF00FF},        {u"Aqua", 0x00FFFF},
    {u"Weiß", 0xFFFFFF},
};

} // namespace

// The theme picture named themeIcon is used when the theme has one; otherwise the given icon is
// used. The text also becomes the tool tip, and the object name lets the tool be found by name.
QAction* RichTextToolBar::addTool(QToolBar* row, const char* name, const QString& text, const QIcon& icon,
                                  const QString& themeIcon, bool checkable)
{
    QAction* action = row->addAction(QIcon::fromTheme(themeIcon, icon), text);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(text);
    action->setCheckable(checkable);
    return action;
}

// Entry 0 is the no-colour entry and carries no data, so itemData(0) gives an invalid QColor and
// the handlers take the property off. Entries 1 to 16 carry the colours of kColours as QColor
// data, in table order, which is what showColour looks up with findData.
QComboBox* RichTextToolBar::addColourList(QToolBar* row, const char* name, const QString& tip, const QString& none)
{
    auto* list = new QComboBox(row);
    list->setObjectName(QString::fromLatin1(name));
    list->setToolTip(tip);
    list->addItem(colourSwatch(QColor()), none);
    for (const NamedColour& colour : kColours)
        list->addItem(colourSwatch(QColor(colour.rgb)), QString::fromUtf16(colour.name), QColor(colour.rgb));
    // Only the swatch shows in the bar; the names show in the open list.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // A minimum contents length of 0 together with the fixed width of 46 pixels keeps the closed
    // list at the size of its swatch.
    list->setMinimumContentsLength(0);
    list->setFixedWidth(46);
    // The popup is sized on its own, to the widest entry plus 24 pixels, so that the colour names
    // are not cut off when the list opens.
    list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + 24);
    // addWidget wraps the list in an action; it gets the list's name plus the suffix Action, so it
    // can be found by name like the tools.
    QAction* action = row->addWidget(list);
    action->setObjectName(QString::fromLatin1(name) + u"Action"_s);
    return list;
}

// The row holds, in order, the font name, font size, font colour, background colour and paragraph
// colour lists, then the character styles and then the four alignments.
void RichTextToolBar::buildFirstRow()
{
    m_fontName = new QFontComboBox(m_firstRow);
    m_fontName->setObjectName(u"comboFontName"_s);
    m_fontName->setToolTip(u"Schriftart"_s);
    // Only scalable fonts are offered.
    m_fontName->setFontFilters(QFontComboBox::ScalableFonts);
    m_fontName->setMaximumWidth(160);
    m_firstRow->addWidget(m_fontName)->setObjectName(u"comboFontNameAction"_s);
    // The format sets only the family, so merging it leaves each run's size, weight and other
    // properties as they are.
    connect(m_fontName, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        QTextCharFormat format;
        format.setFontFamilies({font.family()});
        mergeCharFormat(format);
    });

    m_fontSize = new QComboBox(m_firstRow);
    m_fontSize->setObjectName(u"comboFontSize"_s);
    m_fontSize->setToolTip(u"Schriftgröße"_s);
    // The list is editable, so a size missing from the list can be typed in; textActivated fires
    // both for a typed value and for a picked entry.
    m_fontSize->setEditable(true);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        m_fontSize->addItem(QString::number(size));
    m_firstRow->addWidget(m_fontSize)->setObjectName(u"comboFontSizeAction"_s);
    connect(m_fontSize, &QComboBox::textActivated, this, [this](const QString& text) {
        bool ok = false;
        const qreal size = text.toDouble(&ok);
        if (!ok || size < 1 || size > 1638)
            return;
        QTextCharFormat format;
        format.setFontPointSize(size);
        mergeCharFormat(format);
    });

    m_fontColour = addColourList(m_firstRow, "comboFontColor", u"Schriftfarbe"_s, u"Automatisch"_s);
    connect(m_fontColour, &QComboBox::activated, this, [this](int index) {
        if (!m_editor)
            return;
        const QColor colour = m_fontColour->itemData(index).value<QColor>();
        QTextCursor cursor = m_editor->textCursor();
        // A valid colour is merged as the foreground. Entry 0 (Automatisch) has no colour, so the
        // foreground property is taken off instead and the runs lose their own colour.
        if (colour.isValid()) {
            QTextCharFormat format;
            format.setForeground(colour);
            mergeCharFormat(format);
        } else {
            clearCharProperty(QTextFormat::ForegroundBrush);
        }
    });
    m_backgroundColour = addColourList(m_firstRow, "comboBackgroundColor", u"Hintergrundfarbe"_s, u"Keine"_s);
    // The widget action that addWidget just appended is the row's last action, so this line must
    // come directly after addColourList; it puts the background list into the full set only.
    m_fullOnly.append(m_firstRow->actions().last());
    connect(m_backgroundColour, &QComboBox::activated, this, [this](int index) {
        if (!m_editor)
            return;
        const QColor colour = m_backgroundColour->itemData(index).value<QColor>();
        if (colour.isValid()) {
            QTextCharFormat format;
            format.setBackground(colour);
            mergeCharFormat(format);
        } else {
            // Entry 0 (Keine) takes the character background off rather than setting a transparent
            // one.
            clearCharProperty(QTextFormat::BackgroundBrush);
        }
    });
    m_paragraphColour = addColourList(m_firstRow, "comboParagraphColor", u"Absatzfarbe"_s, u"Keine"_s);
    connect(m_paragraphColour, &QComboBox::activated, this, [this](int index) {
        const QColor colour = m_paragraphColour->itemData(index).value<QColor>();
        // The paragraph colour goes on the block format, so it covers whole paragraphs and not
        // only the selected characters.
        runOnCursor([colour](QTextCursor& cursor) {
            // The current block format is read first because setBlockFormat replaces the whole
            // format; without this, the paragraph's alignment, indent and other settings would be
            // lost.
            QTextBlockFormat format = cursor.blockFormat();
            if (colour.isValid())
                format.setBackground(colour);
            else
                format.clearBackground();
            cursor.setBlockFormat(format);
        });
    });

    m_firstRow->addSeparator();
    using Apply = void (*)(QTextCharFormat&, bool);
    // The table of character styles. member points to the field of Actions that holds the tool,
    // small says whether the small set shows it, and apply writes the property for the on or off
    // state.
    const struct
    {
        const char* name;
        QAction* Actions::*member;
        const char16_t* text;
        const char16_t* glyph;
        const char16_t* theme;
        QKeySequence::StandardKey shortcut;
        bool small;
        Apply apply;
    } styles[] = {
        {"actionBold", &Actions::bold, u"Fett", u"F", u"format-text-bold", QKeySequence::Bold, true,
         [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); }},
        {"actionItalic", &Actions::italic, u"Kursiv", u"K", u"format-text-italic", QKeySequence::Italic, true,
         [](QTextCharFormat& f, bool on) { f.setFontItalic(on); }},
        {"actionUnderline", &Actions::underline, u"Unterstrichen", u"U", u"format-text-underline",
         QKeySequence::Underline, true, [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); }},
        {"actionStrikeOut", &Actions::strikeOut, u"Durchgestrichen", u"S", u"format-text-strikethrough",
         QKeySequence::UnknownKey, false, [](QTextCharFormat& f, bool on) { f.setFontStrikeOut(on); }},
        {"actionSuperscript", &Actions::superscript, u"Hochgestellt", u"x²", u"format-text-superscript",
         QKeySequence::UnknownKey, false,
         [](QTextCharFormat& f, bool on) {
             // Superscript and subscript write the same vertical-alignment property. Switching one
             // on therefore replaces the other, and switching either off returns the text to
             // normal.
             f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
         }},
        {"actionSubscript", &Actions::subscript, u"Tiefgestellt", u"x₂", u"format-text-subscript",
         QKeySequence::UnknownKey, false,
         [](QTextCharFormat& f, bool on) {
             f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
         }},
    };
    for (const auto& style : styles) {
        QAction* action = addTool(m_firstRow, style.name, QString::fromUtf16(style.text),
                                  glyphIcon(QString::fromUtf16(style.glyph)), QString::fromUtf16(style.theme), true);
        // The pointer to member puts the tool into its named field, e.g. &Actions::bold stores it
        // in m_actions.bold.
        m_actions.*style.member = action;
        // UnknownKey marks a style with no shortcut; bold, italic and underline get the platform's
        // standard keys.
        if (style.shortcut != QKeySequence::UnknownKey)
            action->setShortcut(style.shortcut);
        // Strike-out, superscript and subscript have small set to false, so they show in the full
        // set only.
        if (!style.small)
            m_fullOnly.append(action);
        const Apply apply = style.apply;
        // A checkable action passes its new checked state. A click on a checked Bold therefore
        // gives on = false, and the format sets the weight to Normal.
        connect(action, &QAction::triggered, this, [this, apply](bool on) {
            QTextCharFormat format;
            apply(format, on);
            mergeCharFormat(format);
        });
    }

    m_firstRow->addSeparator();
    // A QActionGroup is exclusive by default, so checking one alignment unchecks the other three.
    auto* alignment = new QActionGroup(this);
    // AlignAbsolute keeps left and right fixed to the page sides in right-to-left layouts too,
    // instead of meaning leading and trailing.
    const struct
    {
        const char* name;
        QAction* Actions::*member;
        const char16_t* text;
        const char16_t* theme;
        Qt::Alignment align;
    } alignments[] = {
        {"actionAlignLeft", &Actions::alignLeft, u"Linksbündig", u"format-justify-left",
         Qt::AlignLeft | Qt::AlignAbsolute},
        {"actionAlignRight", &Actions::alignRight, u"Rechtsbündig", u"format-justify-right",
         Qt::AlignRight | Qt::AlignAbsolute},
        {"actionAlignJustify", &Actions::alignJustify, u"Blocksatz", u"format-justify-fill", Qt::AlignJustify},
        {"actionAlignCenter", &Actions::alignCenter, u"Zentriert", u"format-justify-center", Qt::AlignHCenter},
    };
    for (const auto& entry : alignments) {
        QAction* action = addTool(m_firstRow, entry.name, QString::fromUtf16(entry.text), alignmentIcon(entry.align),
                                  QString::fromUtf16(entry.theme), true);
        m_actions.*entry.member = action;
        alignment->addAction(action);
        const Qt::Alignment align = entry.align;
        // The group handles the checks itself; the click only sets the alignment, and does nothing
        // while no editor is linked.
        connect(action, &QAction::triggered, this, [this, align] {
            if (m_editor)
                m_editor->setAlignment(align);
        });
    }
}

// The row holds the file tools, the edit and search tools and the paragraph tools, each group
// followed by a separator.
void RichTextToolBar::buildSecondRow()
{
    QToolBar* row = m_secondRow;
    connect(addTool(row, "actionOpen", u"Öffnen"_s, glyphIcon(u"Ö"_s), u"document-open"_s), &QAction::triggered, this,
            &RichTextToolBar::openFile);
    connect(addTool(row, "actionSave", u"Speichern"_s, glyphIcon(u"Sp"_s), u"document-save"_s), &QAction::triggered,
            this, &RichTextToolBar::saveFile);
    connect(addTool(row, "actionPrint", u"Drucken"_s, glyphIcon(u"Dr"_s), u"document-print"_s), &QAction::triggered,
            this, &RichTextToolBar::print);
    connect(addTool(row, "actionPrinterSetup", u"Druckereinrichtung"_s,
                    QIcon::fromTheme(u"document-properties"_s, glyphIcon(u"DE"_s)), u"document-page-setup"_s),
            &QAction::triggered, this, &RichTextToolBar::printerSetup);
    row->addSeparator();

    // editorCall turns a member function of the editor into a slot that checks m_editor first.
    // Because m_editor is a QPointer, it reads null once the editor is destroyed, and the slot
    // then does nothing.
    const auto editorCall = [this](void (RichTextEditor::*call)()) {
        return [this, call] {
            if (m_editor)
                (m_editor->*call)();
        };
    };
    m_actions.undo = addTool(row, "actionUndo", u"Rückgängig"_s, glyphIcon(u"↶"_s), u"edit-undo"_s);
    // QTextEdit members such as undo and copy are accepted as RichTextEditor member pointers
    // because the editor derives from QTextEdit; cut and paste call the editor's own cutProtected
    // and pasteProtected instead.
    connect(m_actions.undo, &QAction::triggered, this, editorCall(&QTextEdit::undo));
    m_actions.redo = addTool(row, "actionRedo", u"Wiederherstellen"_s, glyphIcon(u"↷"_s), u"edit-redo"_s);
    connect(m_actions.redo, &QAction::triggered, this, editorCall(&QTextEdit::redo));
    m_actions.copy = addTool(row, "actionCopy", u"Kopieren"_s, glyphIcon(u"Ko"_s), u"edit-copy"_s);
    connect(m_actions.copy, &QAction::triggered, this, editorCall(&QTextEdit::copy));
    m_actions.cut = addTool(row, "actionCut", u"Ausschneiden"_s, glyphIcon(u"Au"_s), u"edit-cut"_s);
    connect(m_actions.cut, &QAction::triggered, this, editorCall(&RichTextEditor::cutProtected));
    m_actions.paste = addTool(row, "actionPaste", u"Einfügen"_s, glyphIcon(u"Ei"_s), u"edit-paste"_s);
    connect(m_actions.paste, &QAction::triggered, this, editorCall(&RichTextEditor::pasteProtected));
    connect(addTool(row, "actionFind", u"Suchen"_s, glyphIcon(u"Su"_s), u"edit-find"_s), &QAction::triggered, this,
            [this] { showFind(false); });
    connect(addTool(row, "actionReplace", u"Ersetzen"_s, glyphIcon(u"Er"_s), u"edit-find-replace"_s),
            &QAction::triggered, this, [this] { showFind(true); });
    row->addSeparator();

    m_actions.bullets =
        addTool(row, "actionBullets", u"Aufzählungszeichen"_s, glyphIcon(u"•"_s), u"format-list-unordered"_s, true);
    // Both list tools are checkable and kept in m_actions so that they can show the list at the
    // cursor; the toggling itself goes through runOnCursor.
    connect(m_actions.bullets, &QAction::triggered, this, [this] { runOnCursor(toggleBulletList); });
    m_actions.numbering =
        addTool(row, "actionNumbering", u"Nummerierung"_s, glyphIcon(u"1."_s), u"format-list-ordered"_s, true);
    connect(m_actions.numbering, &QAction::triggered, this, [this] { runOnCursor(toggleNumberedList); });
    // The level tools move the list level one step in or out, by +1 or -1; they are not checkable.
    connect(addTool(row, "actionNextLevel", u"Nächste Ebene"_s, glyphIcon(u"→"_s), u"format-indent-more"_s),
            &QAction::triggered, this, [this] { runOnCursor([](QTextCursor& c) { changeLevel(c, 1); }); });
    connect(addTool(row, "actionPreviousLevel", u"Vorherige Ebene"_s, glyphIcon(u"←"_s), u"format-indent-less"_s),
            &QAction::triggered, this, [this] { runOnCursor([](QTextCursor& c) { changeLevel(c, -1); }); });
    m_actions.protectParagraph =
        addTool(row, "actionProtectParagraph", u"Absatz schützen"_s, glyphIcon(u"§"_s), u"object-locked"_s, true);
    // Protection and keeping together pass the tool's new checked state, so each click sets the
    // property to match the check.
    connect(m_actions.protectParagraph, &QAction::triggered, this,
            [this](bool on) { runOnCursor([on](QTextCursor& c) { setParagraphProtected(c, on); }); });
    m_actions.keepTogether =
        addTool(row, "actionKeepTogether", u"Absatz zusammenhalten"_s, glyphIcon(u"¶"_s), u"object-group"_s, true);
    connect(m_actions.keepTogether, &QAction::triggered, this,
            [this](bool on) { runOnCursor([on](QTextCursor& c) { setKeptTogether(c, on); }); });
    // Every action of the second row, separators included, belongs to the full set only.
    m_fullOnly.append(row->actions());
}

// The row starts with the insert-table tool, then the table commands, then the border tools.
void RichTextToolBar::buildTableRow()
{
    QToolBar* row = m_tableRow;
    connect(addTool(row, "actionTableInsert", u"Tabelle einfügen"_s, glyphIcon(u"T+"_s), u"insert-table"_s),
            &QAction::triggered, this, &RichTextToolBar::insertTableFromDialog);
    const struct
    {
        const char* name;
        const char16_t* text;
        const char16_t* glyph;
        const char16_t* theme;
        bool (*command)(QTextCursor&);
        QAction* Actions::*member; // for the tools whose state is more than "in a table"
    } tableTools[] = {
        {"actionTableSelectRow", u"Zeile markieren", u"Z▸", u"object-rows", selectTableRow, nullptr},
        {"actionTableInsertRow", u"Zeile einfügen", u"Z+", u"edit-table-insert-row-below", insertTableRow, nullptr},
        {"actionTableDeleteRow", u"Zeile löschen", u"Z−", u"edit-table-delete-row", deleteTableRows, nullptr},
        {"actionTableInsertColumn", u"Spalte einfügen", u"S+", u"edit-table-insert-column-right", insertTableColumn,
         nullptr},
        {"actionTableDeleteColumn", u"Spalte löschen", u"S−", u"edit-table-delete-column", deleteTableColumns, nullptr},
        {"actionTableSelectColumn", u"Spalte markieren", u"S▾", u"object-columns", selectTableColumn, nullptr},
        {"actionTableSplitCell", u"Zelle teilen", u"÷", u"edit-table-cell-split", splitTableCell, nullptr},
        {"actionTableMergeCells", u"Zellen verbinden", u"⊞", u"edit-table-cell-merge", mergeTableCells,
         &Actions::mergeCells},
    };
    // Each table command returns a bool, which the wrapping lambda drops.
    for (const auto& tool : tableTools) {
        QAction* action = addTool(row, tool.name, QString::fromUtf16(tool.text),
                                  glyphIcon(QString::fromUtf16(tool.glyph)), QString::fromUtf16(tool.theme));
        // Only merge cells has a member, because its enabled state depends on more than whether
        // the cursor is in a table.
        if (tool.member)
            m_actions.*tool.member = action;
        const auto command = tool.command;
        connect(action, &QAction::triggered, this,
                [this, command] { runOnCursor([command](QTextCursor& cursor) { command(cursor); }); });
        // m_tableTools gets the table commands and the border tools, but not actionTableInsert,
        // which was added to the row without being appended here.
        m_tableTools.append(action);
    }
    const struct
    {
        const char* name;
        const char16_t* text;
        const char16_t* theme;
        TableBorders borders;
    } borderTools[] = {
        {"actionBordersNone", u"Alle Rahmenlinien aus", u"format-border-set-none", TableBorders::None},
        {"actionBordersAll", u"Alle Rahmenlinien ein", u"format-border-set-all", TableBorders::All},
        {"actionBordersInner", u"Innere Rahmenlinien", u"format-border-set-internal", TableBorders::Inner},
        {"actionBordersOuter", u"Äußere Rahmenlinien", u"format-border-set-external", TableBorders::Outer},
        {"actionBorderLeft", u"Linke Rahmenlinie", u"format-border-set-left", TableBorders::Left},
        {"actionBorderRight", u"Rechte Rahmenlinie", u"format-border-set-right", TableBorders::Right},
        {"actionBorderTop", u"Obere Rahmenlinie", u"format-border-set-top", TableBorders::Top},
        {"actionBorderBottom", u"Untere Rahmenlinie", u"format-border-set-bottom", TableBorders::Bottom},
    };
    for (const auto& tool : borderTools) {
        QAction* action = addTool(row, tool.name, QString::fromUtf16(tool.text), bordersIcon(tool.borders),
                                  QString::fromUtf16(tool.theme));
        const TableBorders borders = tool.borders;
        connect(action, &QAction::triggered, this,
                [this, borders] { runOnCursor([borders](QTextCursor& cursor) { setTableBorders(cursor, borders); }); });
        m_tableTools.append(action);
    }
    // Every action of this row belongs to the full set only.
    m_fullOnly.append(row->actions());
}

void RichTextToolBar::showColour(QComboBox* list, const QBrush& brush)
{
    // The blocker stops the list's signals while the editor's state is shown, so setting the index
    // reaches no listener.
    const QSignalBlocker block(list);
    // A brush without style shows entry 0. Any other brush is looked up by its colour: the tenth
    // colour of kColours sits at entry 10, behind the no-colour entry. A colour not in the list
    // gives -1, and the list then shows no entry.
    const int index = brush.style() == Qt::NoBrush ? 0 : list->findData(brush.color());
    list->setCurrentIndex(index < 0 ? -1 : index);
}

} // namespace richtext
