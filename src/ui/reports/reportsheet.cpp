#include "ui/reports/reportsheet.h"

#include "data/msysdat1.h"
#include "helpers/sysco.h"
#include "helpers/widgets/alerts.h"
#include "helpers/widgets/images.h"
#include "richtext/picturecache.h"
#include "richtext/richtextio.h"
#include "richtext/widgets/printpreview.h"
#include "richtext/widgets/richtexteditor.h"
#include "richtext/widgets/richtexttoolbar.h"
#include "ui/reports/activation.h"
#include "ui/reports/richtextForm.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QtConcurrentRun>

#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QByteArray rtfOf(const richtext::RichTextEditor& editor)
{
    return richtext::save(editor.richDocument(), richtext::Format::Rtf);
}

// A text for a memo field: RTF is ASCII, which the field takes as it is
// (UTF-8); anything else goes in as Latin-1, as it always did.
QVariant memoText(const QByteArray& text)
{
    if (QByteArrayView(text).isValidUtf8())
        return text;
    return QString::fromLatin1(text);
}

// The wait cursor while it lives.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Runs `work` on the thread pool while the event loop goes on turning (the
// window repaints, timers run) without taking the user's input, under the
// wait cursor; returns its result or throws what it threw.
template <typename Work> auto besideTheWindow(Work work) -> decltype(work())
{
    std::optional<decltype(work())> result;
    std::exception_ptr failure;
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([&] {
        try {
            result.emplace(work());
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    const WaitCursor waiting;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

} // namespace

ReportSheet::ReportSheet(QWidget* mainWindow, Differences differences)
    : QDialog(mainWindow), m_differences(std::move(differences)), m_mainWindow(mainWindow)
{
    loadImages();
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setObjectName(m_differences.objectName);
}

ReportSheet::~ReportSheet() = default;

void ReportSheet::setVisible(bool visible)
{
    if (visible) {
        ensureContents();
        // Placed before it is shown: see activateGeometry.
        if (!isVisible())
            activateGeometry(this, QSize(EntwurfBreite, EntwurfHoehe), m_mainWindow);
    }
    QDialog::setVisible(visible);
}

DataSetTable* ReportSheet::reportTable() const
{
    return DMData1->*m_differences.table;
}

void ReportSheet::FormCreate(const SharedWidgets& widgets)
{
    QFont tahoma(u"Tahoma"_s);
    tahoma.setPixelSize(11);
    setFont(tahoma);
    if (m_differences.scaledWithScreen)
        scaleWithScreen();
    EntwurfBreite = width();
    EntwurfHoehe = height();

    m_editor = widgets.editor;
    m_editor->clearDocument();
    m_editor->setDefaultCharAttributes(u"Arial"_s, 10);
    widgets.toolBar->setTools(richtext::RichTextToolBar::Tools::Small);
    widgets.toolBar->setEditor(m_editor);
    // The sheet is larger than a small screen: the form scrolls over all of it.
    widgets.scrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    widgets.scrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    connect(widgets.print, &QToolButton::clicked, this, asCommand(this, &ReportSheet::SpeedButtonBerichtDruckenClick));
    connect(widgets.fullSize, &QToolButton::clicked, this, asCommand(this, &ReportSheet::SpeedButton1Click));

    // What pFelderFuellen fills from the apprentice.
    m_names = {widgets.name, widgets.name2, widgets.trainer, widgets.trainer2};
    m_scrollBox = widgets.scrollBox;
    m_firstField = widgets.firstField;
}

void ReportSheet::scaleWithScreen()
{
    const double factor = logicalDpiY() / 96.0;
    if (qFuzzyCompare(factor, 1.0))
        return;
    const auto scaled = [factor](int n) { return int(std::lround(n * factor)); };
    const QRegularExpression pixels(u"(\\d+)px"_s);
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->parentWidget() && child->parentWidget()->objectName() == u"Sheet"_s) {
            const QRect g = child->geometry();
            child->setGeometry(scaled(g.x()), scaled(g.y()), scaled(g.width()), scaled(g.height()));
            QString style = child->styleSheet();
            QString result;
            qsizetype last = 0;
            for (const QRegularExpressionMatch& m : pixels.globalMatch(style)) {
                result += style.mid(last, m.capturedStart() - last) + QString::number(scaled(m.captured(1).toInt())) +
                          u"px"_s;
                last = m.capturedEnd();
            }
            if (last > 0)
                child->setStyleSheet(result + style.mid(last));
        }
    }
    if (auto* sheet = findChild<QWidget*>(u"Sheet"_s)) {
        const QSize size(scaled(sheet->width()), scaled(sheet->height()));
        sheet->setMinimumSize(size);
        sheet->resize(size);
    }
    QFont f = font();
    f.setPixelSize(scaled(f.pixelSize()));
    setFont(f);
    resize(scaled(width()), scaled(height()));
}

void ReportSheet::showEvent(QShowEvent* event)
{
    // A window shown again by the window system (restored, another desktop)
    // keeps what was typed; only a show of the program fills the sheet.
    if (event->spontaneous()) {
        QDialog::showEvent(event);
        return;
    }
    // The modal show begins: place the sheet before it is mapped, then fill it.
    std::exception_ptr failure;
    try {
        FormActivate();
    } catch (...) {
        failure = std::current_exception();
    }
    QDialog::showEvent(event);
    // Shown once the sheet is on the screen, not while it is being mapped; the
    // failure as every command's, in German with the detail behind it.
    if (failure)
        showLater(failure);
    if (!m_messages.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            const QStringList messages = std::exchange(m_messages, {});
            for (const QString& message : messages)
                showError(message);
        });
    }
}

void ReportSheet::FormActivate()
{
    // The geometry step has run in setVisible, before the window was shown.
    startAtTop();
    pFelderFuellen();
}

void ReportSheet::startAtTop()
{
    // The sheet is made once and reused: without this it would open where the
    // last report left it, and typing meant for the text could go into the
    // running number.
    for (QAbstractScrollArea* area :
         {static_cast<QAbstractScrollArea*>(m_scrollBox), static_cast<QAbstractScrollArea*>(m_editor.get())}) {
        area->horizontalScrollBar()->setValue(0);
        area->verticalScrollBar()->setValue(0);
    }
    m_firstField->setFocus(Qt::TabFocusReason);
}

void ReportSheet::startFilling()
{
    // Nothing of the report opened before may be stored into this one.
    m_editor->clearDocument();
    m_keepStoredText = true;
    DataSetTable* table = reportTable();
    m_hasReport = table->active() && !table->isEmpty();
    m_reportKey = m_hasReport ? table->bookmark() : -1;
}

void ReportSheet::fillNames()
{
    const QString name = DMData1->ABSTableBenutzerUaName->asString();
    const QString trainer = DMData1->ABSTableBenutzerUaAusbilder->asString();
    m_names[0]->setText(name);
    m_names[1]->setText(name);
    m_names[2]->setText(trainer);
    m_names[3]->setText(trainer);
}

void ReportSheet::fillReportText()
{
    if (!m_hasReport) {
        m_keepStoredText = false;
        return;
    }
    // A text with photos is tens of megabytes: reading it takes a while.
    const WaitCursor reading;
    // As the file holds it.
    const QByteArray stored = reportTable()->fieldByName(m_differences.textField).asUtf8();
    if (stored.isEmpty())
        m_storedText = StoredText::Empty;
    else if (richtext::detectFormat(stored) == richtext::Format::Rtf)
        m_storedText = StoredText::Rtf;
    else
        m_storedText = StoredText::Other;
    // Read beside the window into a document of its own, which the editor
    // takes over once it is whole.
    struct Read
    {
        richtext::RichTextDocument document;
        QString error;
        bool ok = false;
    };
    // Nothing may close or store the sheet while it is half filled.
    const QScopedValueRollback<bool> busy(m_busy, true);
    Read read = besideTheWindow([&stored] {
        Read result;
        result.ok = richtext::load(result.document, stored, richtext::Format::Auto, &result.error);
        result.document.moveToThread(QCoreApplication::instance()->thread());
        return result;
    });
    // An unreadable text leaves the editor empty rather than showing part of it.
    m_editor->adopt(read.ok ? std::move(read.document) : richtext::RichTextDocument());
    if (read.ok) {
        m_keepStoredText = false;
    } else {
        m_messages << u"Der gespeicherte Berichtstext kann nicht gelesen werden; der Bericht wird leer geöffnet. "
                      "Der gespeicherte Text bleibt erhalten, solange Sie nichts Neues schreiben.\n\n%1"_s.arg(
                          read.error);
    }
    m_editor->document()->setModified(false);
    m_editor->moveCursor(QTextCursor::Start);
}

void ReportSheet::queryCurriculum(const QStringList& sql, int key, const std::function<void(const DataSetQuery&)>& read)
{
    DataSetQuery* query = DMData1->ABSQuery;
    query->close();
    query->sql().clear();
    query->sql() << sql;
    query->bindValue(u":SiNrAusbildungsplan"_s, key);
    query->open();
    query->first();
    read(*query);
    query->close();
}

QString ReportSheet::sectionCaption(const QString& part)
{
    if (part == u"A"_s)
        return u"A: Berufsprofilgebende Fertigkeiten, Kenntnisse und Fähigkeiten"_s;
    if (part == u"B"_s)
        return u"B: Integrative Fertigkeiten, Kenntnisse und Fähigkeiten"_s;
    return part;
}

void ReportSheet::storeReport(const std::function<void(DataSetTable&)>& change)
{
    DataSetTable* table = reportTable();
    table->edit();
    try {
        change(*table);
        table->post();
    } catch (...) {
        table->cancel();
        throw;
    }
}

void ReportSheet::returnToReport()
{
    DataSetTable* table = reportTable();
    if (table->bookmark() != m_reportKey && !table->gotoBookmark(m_reportKey))
        throw DataSetError(
            u"Der Bericht ist in der Datenbank nicht mehr vorhanden; er kann nicht gespeichert werden."_s);
}

bool ReportSheet::writesText() const
{
    // An unreadable stored text stays until something new is written.
    return !m_keepStoredText || m_editor->hasContent();
}

std::optional<ReportSheet::StoredText> ReportSheet::textToStore(bool native) const
{
    if (!writesText())
        return std::nullopt;
    // A picture alone is content too: emptying would throw the picture away.
    if (!m_editor->hasContent())
        return m_storedText == StoredText::Empty ? std::nullopt : std::optional(StoredText::Empty);
    const StoredText form = native ? StoredText::Other : StoredText::Rtf;
    if (m_editor->document()->isModified() || m_storedText == StoredText::Empty)
        return form;
    // Unchanged: the stored text prints as it is, and closing leaves it as RTF.
    if (!native && m_storedText != StoredText::Rtf)
        return form;
    return std::nullopt;
}

QVariant ReportSheet::storedValue(StoredText form) const
{
    if (form == StoredText::Empty)
        return QString();
    // Written from a copy beside the window: with photos the text is tens of
    // megabytes.
    const std::shared_ptr<const richtext::RichTextDocument> copy = m_editor->richDocument().clone();
    return besideTheWindow([copy, form] {
        if (form == StoredText::Rtf)
            return memoText(richtext::save(*copy, richtext::Format::Rtf));
        // The body text in the native format.
        return memoText(richtext::save(copy->body(), richtext::Format::Native, copy->page));
    });
}

void ReportSheet::storeText(DataSetTable& table, const std::optional<QVariant>& value)
{
    if (!writesText())
        return;
    // Written only when it differs from the record's.
    table.fieldByName(u"AbGeschrieben"_s).setValue(m_editor->hasContent());
    if (value)
        table.fieldByName(m_differences.textField).setValue(*value);
}

void ReportSheet::textStored(std::optional<StoredText> text)
{
    if (!text)
        return;
    m_storedText = *text;
    m_editor->document()->setModified(false);
}

void ReportSheet::storeWithText(bool native, const std::function<void(DataSetTable&)>& more)
{
    const bool writes = writesText();
    const std::optional<StoredText> text = textToStore(native);
    // A text with photos is written as RTF beside the window, but the file
    // takes it on this thread: the wait cursor stands from first to last.
    std::optional<WaitCursor> writing;
    if (text)
        writing.emplace();
    const std::optional<QVariant> value = text ? std::optional(storedValue(*text)) : std::nullopt;
    // One post for places and text: the record is written once, not twice.
    storeReport([this, &value, &more](DataSetTable& table) {
        setPlaces(table);
        storeText(table, value);
        if (more)
            more(table);
    });
    if (writes)
        m_keepStoredText = false;
    textStored(text);
}

void ReportSheet::pSpeichern()
{
    if (!m_hasReport)
        return;
    const QScopedValueRollback<bool> busy(m_busy, true);
    returnToReport();
    storeWithText(true, {});
}

bool ReportSheet::FormClose()
{
    if (!m_hasReport)
        return true;
    bool stored = false;
    runCommand([this, &stored] {
        returnToReport();
        try {
            checkClosingFields();
        } catch (...) {
            // The close is refused, but the places are kept.
            storeReport([this](DataSetTable& table) { setPlaces(table); });
            throw;
        }
        storeWithText(false, [this](DataSetTable& table) { setClosingFields(table); });
        stored = true;
    });
    return stored;
}

void ReportSheet::done(int result)
{
    if (m_closing || m_busy)
        return;
    m_closing = true;
    const bool stored = FormClose();
    m_closing = false;
    if (stored)
        QDialog::done(result);
}

void ReportSheet::SpeedButton1Click()
{
    TBerichtsFormSchreiben* full = BerichtsFormSchreiben;
    if (!full)
        return;
    // Built before its caption is set: its description brings a caption of its own.
    full->ensureContents();
    full->setWindowTitle(m_differences.fullSizeCaption);
    full->WPRichTextFull->assignDefaultCharAttributes(*m_editor);
    // Each side takes the other's text only once it has been read whole: a
    // text that cannot be read leaves the sheet its own.
    const QByteArray sheetText = rtfOf(*m_editor);
    const bool edited = m_editor->document()->isModified();
    QString error;
    if (!full->WPRichTextFull->replaceDocument(sheetText, &error))
        throw OrvikError(u"Der Text kann nicht in den Vollbildmodus übernommen werden. %1"_s.arg(error));
    full->exec();

    const QByteArray fullText = rtfOf(*full->WPRichTextFull);
    if (!m_editor->replaceDocument(fullText, &error))
        throw OrvikError(u"Der Text aus dem Vollbildmodus kann nicht übernommen werden. %1"_s.arg(error));
    // The text came back as a new document: changed is what differs from the sheet's.
    m_editor->document()->setModified(edited || fullText != sheetText);
    m_editor->setFocus();
}

void ReportSheet::SpeedButtonBerichtDruckenClick()
{
    if (!m_hasReport)
        return;
    const QScopedValueRollback<bool> busy(m_busy, true);
    pSpeichern();
    printStoredReport();
}

richtext::PrintValues ReportSheet::printValues() const
{
    richtext::PrintValues values = printFields();
    values.reportText = reportTable()->fieldByName(m_differences.textField).asString();
    return values;
}

void ReportSheet::printStoredReport()
{
    richtext::PrintValues values = printFields();
    const QByteArray text = reportTable()->fieldByName(m_differences.textField).asUtf8();
    const QString path = richtext::printTemplatePath(values.kind, QFileInfo(programFile()).absolutePath());
    // The preview shows `document` once it is filled; its printer says at
    // what size the photos are drawn.
    richtext::RichTextDocument document;
    const auto pictures = std::make_shared<richtext::PictureCache>(richtext::kPrintedPictureDpi);
    const std::unique_ptr<QPrintPreviewDialog> preview = richtext::createPrintPreview(document, this, pictures);
    const int dpi = preview->printer()->logicalDpiY();

    // Reading a report text with its photos and decoding them takes a while:
    // it is done beside the window, which stays alive meanwhile.
    richtext::FilledTemplate filled = besideTheWindow([&values, &text, &path, &pictures, dpi] {
        values.reportText = QString::fromUtf8(text);
        richtext::FilledTemplate result = richtext::fillPrintTemplate(path, values);
        if (result.document) {
            QList<const QTextDocument*> blocks;
            for (int i = 0; i < result.document->blockCount(); ++i)
                blocks << result.document->block(i).document.get();
            pictures->decodeAhead(blocks, dpi);
            result.document->moveToThread(QCoreApplication::instance()->thread());
        }
        return result;
    });
    if (!filled.document)
        throw OrvikError(filled.error);
    if (!filled.warning.isEmpty())
        AlertInfo(filled.warning);
    document = std::move(*filled.document);
    preview->exec();
}
