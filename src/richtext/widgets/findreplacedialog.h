#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace richtext {

class RichTextEditor;

// The editors' find and replace dialog; not modal, so the user can go on
// typing between two searches. Replacing skips protected paragraphs.
class FindReplaceDialog : public QDialog
{
    Q_OBJECT

public:
    FindReplaceDialog(RichTextEditor* editor, QWidget* parent = nullptr);

    // With replace, the dialog shows the replacement field and buttons.
    void start(bool replace);

    bool findNext();
    bool replaceCurrent();
    int replaceAll();

private:
    bool selectionMatches() const;
    int findFlags() const;
    void report(const QString& text);

    RichTextEditor* m_editor;
    QLineEdit* m_find;
    QLineEdit* m_replace;
    QLabel* m_replaceLabel;
    QCheckBox* m_caseSensitive;
    QCheckBox* m_wholeWords;
    QPushButton* m_replaceButton;
    QPushButton* m_replaceAllButton;
    QLabel* m_status;
};

// Asks for the size of a new table.
class TableSizeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TableSizeDialog(QWidget* parent = nullptr);
    int rows() const;
    int columns() const;
};

} // namespace richtext
