#include "ui/reports/reportsheet.h"

#include "data/msysdat1.h"
#include "helpers/sysco.h"
#include "helpers/widgets/alerts.h"
#include "helpers/widgets/images.h"
#include "richtext/widgets/printpreview.h"
#include "richtext/widgets/richtexteditor.h"
#include "richtext/widgets/richtexttoolbar.h"
#include "ui/reports/activation.h"
#include "ui/reports/richtextForm.h"

#include <QBuffer>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

QByteArray rtfOf(const richtext::RichTextEditor& editor)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    editor.saveToDevice(&buffer);
    return buffer.data();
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
    const QString stored = reportTable()->fieldByName(m_differences.textField).asString();
    QString error;
    if (m_editor->setBodyText(stored, &error)) {
        m_keepStoredText = false;
    } else {
        m_messages << u"Der gespeicherte Berichtstext kann nicht gelesen werden; der Bericht wird leer geöffnet. "
                      "Der gespeicherte Text bleibt erhalten, solange Sie nichts Neues schreiben.\n\n%1"_s.arg(error);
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

void ReportSheet::storeText(DataSetTable& table, bool native)
{
    if (!writesText())
        return;
    DataSetField& text = table.fieldByName(m_differences.textField);
    // A picture alone is content too: emptying would throw the picture away.
    if (m_editor->hasContent()) {
        text.setValue(native ? m_editor->bodyText() : QString::fromLatin1(rtfOf(*m_editor)));
        table.fieldByName(u"AbGeschrieben"_s).setValue(true);
    } else {
        text.setValue(QString());
        table.fieldByName(u"AbGeschrieben"_s).setValue(false);
    }
}

void ReportSheet::pSpeichern()
{
    if (!m_hasReport)
        return;
    returnToReport();
    const bool writes = writesText();
    // One post for places and text: the record is written once, not twice.
    storeReport([this](DataSetTable& table) {
        setPlaces(table);
        storeText(table, true);
    });
    if (writes)
        m_keepStoredText = false;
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
        const bool writes = writesText();
        storeReport([this](DataSetTable& table) {
            setPlaces(table);
            storeText(table, false);
            setClosingFields(table);
        });
        if (writes)
            m_keepStoredText = false;
        stored = true;
    });
    return stored;
}

void ReportSheet::done(int result)
{
    if (m_closing)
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
    QString error;
    if (!full->WPRichTextFull->replaceDocument(rtfOf(*m_editor), &error))
        throw OrvikError(u"Der Text kann nicht in den Vollbildmodus übernommen werden. %1"_s.arg(error));
    full->exec();

    if (!m_editor->replaceDocument(rtfOf(*full->WPRichTextFull), &error))
        throw OrvikError(u"Der Text aus dem Vollbildmodus kann nicht übernommen werden. %1"_s.arg(error));
    m_editor->setFocus();
}

void ReportSheet::SpeedButtonBerichtDruckenClick()
{
    if (!m_hasReport)
        return;
    pSpeichern();
    printStoredReport();
}

void ReportSheet::printStoredReport()
{
    const richtext::PrintValues values = printValues();
    const richtext::FilledTemplate filled = richtext::fillPrintTemplate(
        richtext::printTemplatePath(values.kind, QFileInfo(programFile()).absolutePath()), values);
    if (!filled.document)
        throw OrvikError(filled.error);
    if (!filled.warning.isEmpty())
        AlertInfo(filled.warning);
    richtext::showPrintPreview(filled.document.get(), this);
}
