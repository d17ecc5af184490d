#pragma once

#include "data/dataset.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QLineEdit;

// Entry fields bound to fields of a data source's current record, as
// data-aware entry fields are: they show the current record and follow it
// when it moves. Typing puts the record into edit state and writes the text
// into it at once, so a post stores every keystroke. When the table moves to
// another record while an edit is pending, the edit is posted to its own
// record first and the move goes on; should that post fail, the table stays on
// the edited record and nothing typed is lost.
class FieldBinder : public QObject
{
    Q_OBJECT

public:
    explicit FieldBinder(QObject* parent = nullptr);

    void setDataSource(DataSource* source);

    // A text field takes its field's width as the entry's limit. An editable
    // entry keeps only what can be printed (printableLine): control characters
    // and invisible marks typed or pasted into it are dropped before they reach
    // the record. A read-only entry only shows its field.
    void bind(QLineEdit* edit, const QString& fieldName, bool readOnly = false);

    // Reads every entry from the current record again.
    void refresh();

signals:
    // Posting a pending edit before a move failed: the German message, and
    // what the engine said as its detail.
    void storeFailed(const QString& message, const QString& detail);

private:
    struct Binding
    {
        QPointer<QLineEdit> edit;
        QString fieldName;
        bool readOnly = false;
    };

    DataSetTable* table() const;
    bool editable() const;
    void textEdited(QLineEdit* edit, const QString& text);
    void tableChanged();
    void followTable();
    void load();

    QPointer<DataSource> m_source;
    std::vector<Binding> m_bindings;
    QList<QMetaObject::Connection> m_tableConnections;
    DataSetTable::Bookmark m_editedKey = -1;
    bool m_busy = false;
};
