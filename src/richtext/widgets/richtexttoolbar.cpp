#include "richtext/widgets/richtexttoolbar.h"

#include "helpers/widgets/alerts.h"
#include "helpers/widgets/dialogs.h"
#include "richtext/editoperations.h"
#include "richtext/pagerenderer.h"
#include "richtext/widgets/findreplacedialog.h"
#include "richtext/widgets/richtexteditor.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace richtext {

namespace {

// The tools show the pictures of the desktop's icon theme. Outside a desktop
// Qt knows no theme, or one without these pictures: there the program takes
// Breeze, which its installation brings, so that it looks the same.
void useIconTheme()
{
    [[maybe_unused]] static const bool done = [] {
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, u"icons"_s,
                                                            QStandardPaths::LocateDirectory)) {
            if (!paths.contains(dir))
                paths << dir;
        }
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackThemeName(u"breeze"_s);
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(u"breeze"_s);
        return true;
    }();
}

// Where no theme has a picture for a tool: glyphs drawn from text, the
// letters the German ones users know (F for bold, K for italic).
QIcon glyphIcon(const QString& glyph)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = QApplication::font();
    font.setPixelSize(glyph.size() > 1 ? 8 : 12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

// Four lines of text in the alignment.
QIcon alignmentIcon(Qt::Alignment align)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    const int widths[] = {14, 9, 14, 7};
    for (int i = 0; i < 4; ++i) {
        const int width = align & Qt::AlignJustify ? 14 : widths[i];
        const int left = align & Qt::AlignRight ? 15 - width : align & Qt::AlignHCenter ? (16 - width) / 2 : 1;
        painter.drawLine(left, 2 + i * 4, left + width - 1, 2 + i * 4);
    }
    return QIcon(pixmap);
}

// A cell grid in grey with the lines the tool draws in black.
QIcon bordersIcon(TableBorders borders)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QLine left(1, 1, 1, 14), right(14, 1, 14, 14), top(1, 1, 14, 1), bottom(1, 14, 14, 14);
    const QLine vertical(7, 1, 7, 14), horizontal(1, 7, 14, 7);
    painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    painter.drawLines(QList<QLine>{left, right, top, bottom, vertical, horizontal});
    painter.setPen(QPen(Qt::black, 2));
    switch (borders) {
    case TableBorders::None:
        break;
    case TableBorders::All:
        painter.drawLines(QList<QLine>{left, right, top, bottom, vertical, horizontal});
        break;
    case TableBorders::Inner:
        painter.drawLines(QList<QLine>{vertical, horizontal});
        break;
    case TableBorders::Outer:
        painter.drawLines(QList<QLine>{left, right, top, bottom});
        break;
    case TableBorders::Left:
        painter.drawLine(left);
        break;
    case TableBorders::Right:
        painter.drawLine(right);
        break;
    case TableBorders::Top:
        painter.drawLine(top);
        break;
    case TableBorders::Bottom:
        painter.drawLine(bottom);
        break;
    }
    return QIcon(pixmap);
}

QIcon swatch(const QColor& colour)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(colour.isValid() ? colour : QColor(Qt::transparent));
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, 13, 13);
    if (!colour.isValid())
        painter.drawLine(0, 13, 13, 0);
    return QIcon(pixmap);
}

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

void showColour(QComboBox* list, const QBrush& brush)
{
    const QSignalBlocker block(list);
    const int index = brush.style() == Qt::NoBrush ? 0 : list->findData(brush.color());
    list->setCurrentIndex(index < 0 ? -1 : index);
}

} // namespace

RichTextToolBar::RichTextToolBar(QWidget* parent)
    : QWidget(parent), m_firstRow(new QToolBar(this)), m_secondRow(new QToolBar(this)), m_tableRow(new QToolBar(this))
{
    useIconTheme();
    setObjectName(u"WPToolBar1"_s);
    m_firstRow->setObjectName(u"toolBarFormat"_s);
    m_secondRow->setObjectName(u"toolBarTools"_s);
    m_tableRow->setObjectName(u"toolBarTable"_s);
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
    setTools(Tools::Small);
    setEditor(nullptr);
}

RichTextToolBar::~RichTextToolBar() = default;

QAction* RichTextToolBar::addTool(QToolBar* row, const char* name, const QString& text, const QIcon& icon,
                                  const QString& themeIcon, bool checkable)
{
    QAction* action = row->addAction(QIcon::fromTheme(themeIcon, icon), text);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(text);
    action->setCheckable(checkable);
    return action;
}

QComboBox* RichTextToolBar::addColourList(QToolBar* row, const char* name, const QString& tip, const QString& none)
{
    auto* list = new QComboBox(row);
    list->setObjectName(QString::fromLatin1(name));
    list->setToolTip(tip);
    list->addItem(swatch(QColor()), none);
    for (const NamedColour& colour : kColours)
        list->addItem(swatch(QColor(colour.rgb)), QString::fromUtf16(colour.name), QColor(colour.rgb));
    // Only the swatch shows in the bar; the names show in the open list.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(0);
    list->setFixedWidth(46);
    list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + 24);
    QAction* action = row->addWidget(list);
    action->setObjectName(QString::fromLatin1(name) + u"Action"_s);
    return list;
}

void RichTextToolBar::buildFirstRow()
{
    m_fontName = new QFontComboBox(m_firstRow);
    m_fontName->setObjectName(u"comboFontName"_s);
    m_fontName->setToolTip(u"Schriftart"_s);
    m_fontName->setFontFilters(QFontComboBox::ScalableFonts);
    m_fontName->setMaximumWidth(160);
    m_firstRow->addWidget(m_fontName)->setObjectName(u"comboFontNameAction"_s);
    connect(m_fontName, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        QTextCharFormat format;
        format.setFontFamilies({font.family()});
        mergeCharFormat(format);
    });

    m_fontSize = new QComboBox(m_firstRow);
    m_fontSize->setObjectName(u"comboFontSize"_s);
    m_fontSize->setToolTip(u"Schriftgröße"_s);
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
        if (colour.isValid()) {
            QTextCharFormat format;
            format.setForeground(colour);
            mergeCharFormat(format);
        } else {
            QTextCharFormat format = m_editor->currentCharFormat();
            format.clearForeground();
            if (cursor.hasSelection())
                cursor.setCharFormat(format);
            m_editor->setCurrentCharFormat(format);
        }
    });
    m_backgroundColour = addColourList(m_firstRow, "comboBackgroundColor", u"Hintergrundfarbe"_s, u"Keine"_s);
    m_fullOnly.append(m_firstRow->actions().last());
    connect(m_backgroundColour, &QComboBox::activated, this, [this](int index) {
        if (!m_editor)
            return;
        const QColor colour = m_backgroundColour->itemData(index).value<QColor>();
        QTextCharFormat format = m_editor->currentCharFormat();
        if (colour.isValid())
            format.setBackground(colour);
        else
            format.clearBackground();
        QTextCursor cursor = m_editor->textCursor();
        if (cursor.hasSelection())
            cursor.setCharFormat(format);
        m_editor->setCurrentCharFormat(format);
    });
    m_paragraphColour = addColourList(m_firstRow, "comboParagraphColor", u"Absatzfarbe"_s, u"Keine"_s);
    connect(m_paragraphColour, &QComboBox::activated, this, [this](int index) {
        const QColor colour = m_paragraphColour->itemData(index).value<QColor>();
        runOnCursor([colour](QTextCursor& cursor) {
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
    const struct
    {
        const char* name;
        const char16_t* text;
        const char16_t* glyph;
        const char16_t* theme;
        QKeySequence::StandardKey shortcut;
        bool small;
        Apply apply;
    } styles[] = {
        {"actionBold", u"Fett", u"F", u"format-text-bold", QKeySequence::Bold, true,
         [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); }},
        {"actionItalic", u"Kursiv", u"K", u"format-text-italic", QKeySequence::Italic, true,
         [](QTextCharFormat& f, bool on) { f.setFontItalic(on); }},
        {"actionUnderline", u"Unterstrichen", u"U", u"format-text-underline", QKeySequence::Underline, true,
         [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); }},
        {"actionStrikeOut", u"Durchgestrichen", u"S", u"format-text-strikethrough", QKeySequence::UnknownKey, false,
         [](QTextCharFormat& f, bool on) { f.setFontStrikeOut(on); }},
        {"actionSuperscript", u"Hochgestellt", u"x²", u"format-text-superscript", QKeySequence::UnknownKey, false,
         [](QTextCharFormat& f, bool on) {
             f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
         }},
        {"actionSubscript", u"Tiefgestellt", u"x₂", u"format-text-subscript", QKeySequence::UnknownKey, false,
         [](QTextCharFormat& f, bool on) {
             f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
         }},
    };
    for (const auto& style : styles) {
        QAction* action = addTool(m_firstRow, style.name, QString::fromUtf16(style.text),
                                  glyphIcon(QString::fromUtf16(style.glyph)), QString::fromUtf16(style.theme), true);
        if (style.shortcut != QKeySequence::UnknownKey)
            action->setShortcut(style.shortcut);
        if (!style.small)
            m_fullOnly.append(action);
        const Apply apply = style.apply;
        connect(action, &QAction::triggered, this, [this, apply](bool on) {
            QTextCharFormat format;
            apply(format, on);
            mergeCharFormat(format);
        });
    }

    m_firstRow->addSeparator();
    auto* alignment = new QActionGroup(this);
    const struct
    {
        const char* name;
        const char16_t* text;
        const char16_t* theme;
        Qt::Alignment align;
    } alignments[] = {
        {"actionAlignLeft", u"Linksbündig", u"format-justify-left", Qt::AlignLeft | Qt::AlignAbsolute},
        {"actionAlignRight", u"Rechtsbündig", u"format-justify-right", Qt::AlignRight | Qt::AlignAbsolute},
        {"actionAlignJustify", u"Blocksatz", u"format-justify-fill", Qt::AlignJustify},
        {"actionAlignCenter", u"Zentriert", u"format-justify-center", Qt::AlignHCenter},
    };
    for (const auto& entry : alignments) {
        QAction* action = addTool(m_firstRow, entry.name, QString::fromUtf16(entry.text), alignmentIcon(entry.align),
                                  QString::fromUtf16(entry.theme), true);
        alignment->addAction(action);
        const Qt::Alignment align = entry.align;
        connect(action, &QAction::triggered, this, [this, align] {
            if (m_editor)
                m_editor->setAlignment(align);
        });
    }
}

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

    const auto editorCall = [this](void (RichTextEditor::*call)()) {
        return [this, call] {
            if (m_editor)
                (m_editor->*call)();
        };
    };
    QAction* undo = addTool(row, "actionUndo", u"Rückgängig"_s, glyphIcon(u"↶"_s), u"edit-undo"_s);
    connect(undo, &QAction::triggered, this, editorCall(&QTextEdit::undo));
    QAction* redo = addTool(row, "actionRedo", u"Wiederherstellen"_s, glyphIcon(u"↷"_s), u"edit-redo"_s);
    connect(redo, &QAction::triggered, this, editorCall(&QTextEdit::redo));
    QAction* copy = addTool(row, "actionCopy", u"Kopieren"_s, glyphIcon(u"Ko"_s), u"edit-copy"_s);
    connect(copy, &QAction::triggered, this, editorCall(&QTextEdit::copy));
    QAction* cut = addTool(row, "actionCut", u"Ausschneiden"_s, glyphIcon(u"Au"_s), u"edit-cut"_s);
    connect(cut, &QAction::triggered, this, editorCall(&RichTextEditor::cutProtected));
    QAction* paste = addTool(row, "actionPaste", u"Einfügen"_s, glyphIcon(u"Ei"_s), u"edit-paste"_s);
    connect(paste, &QAction::triggered, this, editorCall(&RichTextEditor::pasteProtected));
    connect(addTool(row, "actionFind", u"Suchen"_s, glyphIcon(u"Su"_s), u"edit-find"_s), &QAction::triggered, this,
            [this] { showFind(false); });
    connect(addTool(row, "actionReplace", u"Ersetzen"_s, glyphIcon(u"Er"_s), u"edit-find-replace"_s),
            &QAction::triggered, this, [this] { showFind(true); });
    row->addSeparator();

    connect(addTool(row, "actionBullets", u"Aufzählungszeichen"_s, glyphIcon(u"•"_s), u"format-list-unordered"_s, true),
            &QAction::triggered, this, [this] { runOnCursor(toggleBulletList); });
    connect(addTool(row, "actionNumbering", u"Nummerierung"_s, glyphIcon(u"1."_s), u"format-list-ordered"_s, true),
            &QAction::triggered, this, [this] { runOnCursor(toggleNumberedList); });
    connect(addTool(row, "actionNextLevel", u"Nächste Ebene"_s, glyphIcon(u"→"_s), u"format-indent-more"_s),
            &QAction::triggered, this, [this] { runOnCursor([](QTextCursor& c) { changeLevel(c, 1); }); });
    connect(addTool(row, "actionPreviousLevel", u"Vorherige Ebene"_s, glyphIcon(u"←"_s), u"format-indent-less"_s),
            &QAction::triggered, this, [this] { runOnCursor([](QTextCursor& c) { changeLevel(c, -1); }); });
    connect(addTool(row, "actionProtectParagraph", u"Absatz schützen"_s, glyphIcon(u"§"_s), u"object-locked"_s, true),
            &QAction::triggered, this,
            [this](bool on) { runOnCursor([on](QTextCursor& c) { setParagraphProtected(c, on); }); });
    connect(addTool(row, "actionKeepTogether", u"Absatz zusammenhalten"_s, glyphIcon(u"¶"_s), u"object-group"_s, true),
            &QAction::triggered, this,
            [this](bool on) { runOnCursor([on](QTextCursor& c) { setKeptTogether(c, on); }); });
    m_fullOnly.append(row->actions());
}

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
    } tableTools[] = {
        {"actionTableSelectRow", u"Zeile markieren", u"Z▸", u"object-rows", selectTableRow},
        {"actionTableInsertRow", u"Zeile einfügen", u"Z+", u"edit-table-insert-row-below", insertTableRow},
        {"actionTableDeleteRow", u"Zeile löschen", u"Z−", u"edit-table-delete-row", deleteTableRows},
        {"actionTableInsertColumn", u"Spalte einfügen", u"S+", u"edit-table-insert-column-right", insertTableColumn},
        {"actionTableDeleteColumn", u"Spalte löschen", u"S−", u"edit-table-delete-column", deleteTableColumns},
        {"actionTableSelectColumn", u"Spalte markieren", u"S▾", u"object-columns", selectTableColumn},
        {"actionTableSplitCell", u"Zelle teilen", u"÷", u"edit-table-cell-split", splitTableCell},
        {"actionTableMergeCells", u"Zellen verbinden", u"⊞", u"edit-table-cell-merge", mergeTableCells},
    };
    for (const auto& tool : tableTools) {
        QAction* action = addTool(row, tool.name, QString::fromUtf16(tool.text),
                                  glyphIcon(QString::fromUtf16(tool.glyph)), QString::fromUtf16(tool.theme));
        const auto command = tool.command;
        connect(action, &QAction::triggered, this,
                [this, command] { runOnCursor([command](QTextCursor& cursor) { command(cursor); }); });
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
    m_fullOnly.append(row->actions());
}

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
    for (const auto& connection : m_editorConnections)
        disconnect(connection);
    m_editorConnections.clear();
    m_editor = editor;
    delete m_findDialog;
    setEnabled(editor != nullptr);
    if (!editor)
        return;
    connectEditorSignals();
    showCharFormat(editor->currentCharFormat());
    showCursorState();
    updateEditActions();
}

void RichTextToolBar::connectEditorSignals()
{
    RichTextEditor* editor = m_editor;
    m_editorConnections << connect(editor, &QTextEdit::currentCharFormatChanged, this, &RichTextToolBar::showCharFormat)
                        << connect(editor, &QTextEdit::cursorPositionChanged, this, &RichTextToolBar::showCursorState)
                        << connect(editor, &QTextEdit::selectionChanged, this, &RichTextToolBar::updateEditActions)
                        << connect(editor, &QTextEdit::undoAvailable, this, &RichTextToolBar::updateEditActions)
                        << connect(editor, &QTextEdit::redoAvailable, this, &RichTextToolBar::updateEditActions)
                        << connect(editor, &QTextEdit::textChanged, this, &RichTextToolBar::updateEditActions);
}

void RichTextToolBar::showCharFormat(const QTextCharFormat& format)
{
    const auto check = [this](const char* name, bool on) {
        if (auto* action = findChild<QAction*>(QString::fromLatin1(name)))
            action->setChecked(on);
    };
    const QFont font = format.font();
    check("actionBold", font.bold());
    check("actionItalic", font.italic());
    check("actionUnderline", font.underline());
    check("actionStrikeOut", font.strikeOut());
    check("actionSuperscript", format.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    check("actionSubscript", format.verticalAlignment() == QTextCharFormat::AlignSubScript);
    {
        const QSignalBlocker block(m_fontName);
        m_fontName->setCurrentFont(font);
    }
    {
        const QSignalBlocker block(m_fontSize);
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
    const auto check = [this](const char* name, bool on) {
        if (auto* action = findChild<QAction*>(QString::fromLatin1(name)))
            action->setChecked(on);
    };
    check("actionAlignLeft", align & Qt::AlignLeft);
    check("actionAlignRight", align & Qt::AlignRight);
    check("actionAlignJustify", align & Qt::AlignJustify);
    check("actionAlignCenter", align & Qt::AlignHCenter);
    const QTextList* list = cursor.currentList();
    const QTextListFormat::Style style = list ? list->format().style() : QTextListFormat::ListStyleUndefined;
    check("actionBullets", style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                               style == QTextListFormat::ListSquare);
    check("actionNumbering", list && !findChild<QAction*>(u"actionBullets"_s)->isChecked());
    check("actionProtectParagraph", isParagraphProtected(cursor));
    check("actionKeepTogether", isKeptTogether(cursor));
    showColour(m_paragraphColour, cursor.blockFormat().background());
    updateEditActions();
}

void RichTextToolBar::updateEditActions()
{
    if (!m_editor)
        return;
    const QTextCursor cursor = m_editor->textCursor();
    QTextDocument* document = m_editor->document();
    const auto enable = [this](const char* name, bool on) {
        if (auto* action = findChild<QAction*>(QString::fromLatin1(name)))
            action->setEnabled(on);
    };
    enable("actionUndo", document->isUndoAvailable());
    enable("actionRedo", document->isRedoAvailable());
    enable("actionCopy", cursor.hasSelection());
    enable("actionCut", cursor.hasSelection());
    enable("actionPaste", m_editor->canPaste());
    const bool inTable = cursor.currentTable() != nullptr;
    for (QAction* action : m_tableTools)
        action->setEnabled(inTable);
    enable("actionTableMergeCells", inTable && cursor.hasComplexSelection());
}

void RichTextToolBar::mergeCharFormat(const QTextCharFormat& format)
{
    if (m_editor)
        m_editor->mergeCurrentCharFormat(format);
}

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

void RichTextToolBar::openFile()
{
    if (!m_editor)
        return;
    const QString name =
        dialogs::openFile(this, u"Öffnen"_s, {}, u"RTF-Dateien (*.rtf);;Textdateien (*.txt);;Alle Dateien (*)"_s);
    if (name.isEmpty())
        return;
    QFile file(name);
    QString error;
    if (!file.open(QIODevice::ReadOnly)) {
        error = u"Datei %1 kann nicht geöffnet werden. %2"_s.arg(QDir::toNativeSeparators(name), file.errorString());
    } else if (m_editor->replaceDocument(file.readAll(), &error)) {
        return;
    }
    showError(error);
}

void RichTextToolBar::saveFile()
{
    if (!m_editor)
        return;
    QString name = dialogs::saveFile(this, u"Speichern"_s, {}, u"RTF-Dateien (*.rtf)"_s);
    if (name.isEmpty())
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += u".rtf"_s;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || !m_editor->saveToDevice(&file) || !file.flush())
        showError(
            u"Datei %1 kann nicht gespeichert werden. %2"_s.arg(QDir::toNativeSeparators(name), file.errorString()));
}

void RichTextToolBar::print()
{
    if (!m_editor)
        return;
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setWindowTitle(u"Drucken"_s);
    if (dialog.exec() == QDialog::Accepted)
        printDocument(m_editor->richDocument(), m_printer.get());
}

void RichTextToolBar::printerSetup()
{
    QPageSetupDialog dialog(m_printer.get(), this);
    dialog.setWindowTitle(u"Druckereinrichtung"_s);
    dialog.exec();
}

void RichTextToolBar::insertTableFromDialog()
{
    if (!m_editor)
        return;
    TableSizeDialog dialog(this);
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
    if (!m_findDialog)
        m_findDialog = new FindReplaceDialog(m_editor, window());
    m_findDialog->start(replace);
}

} // namespace richtext
