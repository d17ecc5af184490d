#pragma once

#include "data/dataset.h"
#include "helpers/widgets/deferredcontents.h"
#include "richtext/printtemplate.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class DataSetQuery;
class QLabel;
class QScrollArea;
class QToolButton;
class TDMData1;
namespace richtext {
class RichTextEditor;
class RichTextToolBar;
} // namespace richtext

// What the weekly and the technical record sheet share: the head names, the
// report text in its editor with the small tool bar, the print and full-size
// buttons, the remarks and signatures, the activation geometry, the store
// steps and the full-size round trip. Each sheet adds what the other lacks.
//
// The sheet works on the current record of its report table. Every close
// stores; a close whose store fails (a number that is none, a database error)
// is refused with the error shown, and the sheet stays open with everything
// typed. A stored text that cannot be read opens an empty editor and is left
// as it is until the user writes something new.
//
// A store writes only what changed: the text when it was edited since it was
// loaded or last stored (or, on closing, when it is not yet stored as RTF),
// the other fields when their values differ from the record's. Opening,
// printing and closing a report unchanged writes nothing.
//
// Its contents are built at its first show (or first reach for its widgets),
// not at its creation.
class ReportSheet : public QDialog, public DeferredContents
{
    Q_OBJECT

public:
    ~ReportSheet() override;

    int EntwurfBreite = 0;
    int EntwurfHoehe = 0;

    // Fills every field of the sheet from the current records.
    virtual void pFelderFuellen() = 0;
    // The save step before printing: the text in the native format.
    void pSpeichern();
    // Full-size editing of the report text.
    void SpeedButton1Click();
    void SpeedButtonBerichtDruckenClick();

    richtext::RichTextEditor* reportEditor() const { return m_editor; }

    void setVisible(bool visible) override;
    // The record the sheet was filled from; its table and key.
    DataSetTable* reportTable() const;

    // Every way of closing (close box, Esc, accept) stores first.
    void done(int result) override;

    // What a print of the report puts into its template: the records as
    // stored, the sheet's captions as shown.
    richtext::PrintValues printValues() const;

protected:
    struct Differences
    {
        QString objectName;
        DataSetTable* TDMData1::*table; // the report table
        QString textField;              // the report text's memo field
        QString fullSizeCaption;        // the full-size editor's caption
        bool scaledWithScreen;          // the layout follows the screen's pixel density
    };
    // The widgets both window descriptions hold.
    struct SharedWidgets
    {
        QLabel* name;
        QLabel* name2;
        QLabel* trainer;
        QLabel* trainer2;
        richtext::RichTextToolBar* toolBar;
        richtext::RichTextEditor* editor;
        QToolButton* print;
        QToolButton* fullSize;
        QScrollArea* scrollBox;
        QWidget* sheet;
        QWidget* firstField; // the first of the tab order
    };

    ReportSheet(QWidget* mainWindow, Differences differences);
    // Called by each sheet's buildContents once its description is set up.
    void FormCreate(const SharedWidgets& widgets);

    void showEvent(QShowEvent* event) override;

    // Filling steps both sheets run: this first, then the names, the text last.
    void startFilling();
    void fillNames();
    void fillReportText();
    // Runs a query on the curriculum row `key` (bound, never pasted into the
    // SQL) and hands it to `read` on its first row; no row reads as empty.
    void queryCurriculum(const QStringList& sql, int key, const std::function<void(const DataSetQuery&)>& read);
    // The caption of the curriculum part "A" or "B"; any other part as it is.
    static QString sectionCaption(const QString& part);

    // Edit, change, post on the sheet's report; a failure cancels the edit
    // and goes on to the caller.
    void storeReport(const std::function<void(DataSetTable&)>& change);

    // What a sheet stores besides the text, set inside the report's edit.
    virtual void setPlaces(DataSetTable& /*table*/) {}
    // Throws when a close must be refused before anything of the text is stored.
    virtual void checkClosingFields() {}
    // Set inside the closing edit of the text.
    virtual void setClosingFields(DataSetTable& /*table*/) {}

    // Fills the report kind's print template with what pSpeichern stored and
    // the sheet shows, and opens the preview on it.
    void printStoredReport();
    // The print's values but the report text (printValues adds it).
    virtual richtext::PrintValues printFields() const = 0;

    const Differences m_differences;

private:
    // The form the record's text is stored in, as far as the sheet knows it.
    enum class StoredText
    {
        Empty,
        Rtf,
        Other, // the native format, plain text
    };

    void FormActivate();
    // The closing steps; false when the close was refused.
    bool FormClose();
    // The form the text takes when a store step (`native`: before printing,
    // else closing) writes it, or nothing when the stored text stays.
    std::optional<StoredText> textToStore(bool native) const;
    // The editor's text in that form, for the memo field.
    QVariant storedValue(StoredText form) const;
    // Inside the store's edit: what the text says about the record.
    void storeText(DataSetTable& table, const std::optional<QVariant>& value);
    // After a store step that succeeded.
    void textStored(std::optional<StoredText> text);
    // Stores places and text (where it changed, `native` or as RTF) in one
    // post, with what `more` sets besides.
    void storeWithText(bool native, const std::function<void(DataSetTable&)>& more);
    bool writesText() const;
    void scaleWithScreen();
    void returnToReport();
    void startAtTop();

    QWidget* m_mainWindow;
    DeferredWidget<richtext::RichTextEditor> m_editor{this};
    bool m_hasReport = false;
    DataSetTable::Bookmark m_reportKey = -1;
    // The stored text could not be read: it is kept until something new is written.
    bool m_keepStoredText = false;
    StoredText m_storedText = StoredText::Empty;
    // A store or a print runs beside the window; the sheet does not close meanwhile.
    bool m_busy = false;
    bool m_closing = false;
    std::array<QLabel*, 4> m_names{};
    QScrollArea* m_scrollBox = nullptr;
    QWidget* m_firstField = nullptr;
    // Shown once the sheet is on the screen.
    QStringList m_messages;
};
