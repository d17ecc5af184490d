#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QBrush;
class QComboBox;
class QFontComboBox;
class QIcon;
class QPrinter;
class QTextCharFormat;
class QTextCursor;
class QToolBar;

namespace richtext {

class FindReplaceDialog;
class RichTextEditor;

// The tool bar linked to one editor. The small set of the record sheets
// holds the font name, size, font colour and paragraph colour lists and the
// bold, italic, underline and alignment buttons; the full set of the
// full-size editor adds the remaining character styles and the background
// colour, the file, edit and paragraph tools in a second row and the table
// tools in a third, so that every tool shows at the full-size editor's width.
// Tools follow the editor's state (checked styles, enabled table tools, undo,
// clipboard). They show the pictures of the desktop's icon theme, else of
// Breeze, which the installation brings.
class RichTextToolBar : public QWidget
{
    Q_OBJECT

public:
    enum class Tools
    {
        Small,
        Full,
    };

    explicit RichTextToolBar(QWidget* parent = nullptr);
    ~RichTextToolBar() override;

    void setTools(Tools tools);
    Tools tools() const { return m_tools; }

    void setEditor(RichTextEditor* editor);
    RichTextEditor* editor() const { return m_editor; }

    // The row that holds the file, edit and paragraph tools, for a dialog to
    // add buttons of its own to, and the first paragraph tool in it, before
    // which they go.
    QToolBar* secondRow() const { return m_secondRow; }
    QAction* firstParagraphTool() const { return m_actions.bullets; }

private:
    // The tools that show the editor's state.
    struct Actions
    {
        QAction* bold = nullptr;
        QAction* italic = nullptr;
        QAction* underline = nullptr;
        QAction* strikeOut = nullptr;
        QAction* superscript = nullptr;
        QAction* subscript = nullptr;
        QAction* alignLeft = nullptr;
        QAction* alignRight = nullptr;
        QAction* alignJustify = nullptr;
        QAction* alignCenter = nullptr;
        QAction* undo = nullptr;
        QAction* redo = nullptr;
        QAction* copy = nullptr;
        QAction* cut = nullptr;
        QAction* paste = nullptr;
        QAction* bullets = nullptr;
        QAction* numbering = nullptr;
        QAction* protectParagraph = nullptr;
        QAction* keepTogether = nullptr;
        QAction* mergeCells = nullptr;
    };

    // The rows and their tools (richtexttoolbaractions.cpp).
    QAction* addTool(QToolBar* row, const char* name, const QString& text, const QIcon& icon,
                     const QString& themeIcon = {}, bool checkable = false);
    QComboBox* addColourList(QToolBar* row, const char* name, const QString& tip, const QString& none);
    static void showColour(QComboBox* list, const QBrush& brush);
    void buildFirstRow();
    void buildSecondRow();
    void buildTableRow();

    void connectEditorSignals();
    void showCharFormat(const QTextCharFormat& format);
    void showCursorState();
    void updateEditActions();

    void mergeCharFormat(const QTextCharFormat& format);
    // Takes one character property off the selection, each run keeping the
    // rest of its format, and off what is typed next.
    void clearCharProperty(int property);
    void runOnCursor(const std::function<void(QTextCursor&)>& command);
    void insertTableFromDialog();
    void showFind(bool replace);

    // The file commands (richtexttoolbarfiles.cpp).
    void openFile();
    void saveFile();
    void print();
    void printerSetup();

    Tools m_tools = Tools::Small;
    QPointer<RichTextEditor> m_editor;
    QToolBar* m_firstRow;
    QToolBar* m_secondRow;
    QToolBar* m_tableRow;
    Actions m_actions;
    QList<QAction*> m_fullOnly;
    QList<QAction*> m_tableTools;
    QFontComboBox* m_fontName = nullptr;
    QComboBox* m_fontSize = nullptr;
    QComboBox* m_fontColour = nullptr;
    QComboBox* m_backgroundColour = nullptr;
    QComboBox* m_paragraphColour = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    QPointer<FindReplaceDialog> m_findDialog;
    QList<QMetaObject::Connection> m_editorConnections;
    bool m_showing = false;
};

} // namespace richtext
