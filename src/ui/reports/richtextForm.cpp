#include "ui/reports/richtextForm.h"

#include "helpers/widgets/alerts.h"
#include "helpers/widgets/dialogs.h"
#include "helpers/widgets/images.h"
#include "richtext/editoperations.h"
#include "richtext/picturefile.h"
#include "richtext/widgets/richtexteditor.h"
#include "richtext/widgets/richtexttoolbar.h"
#include "ui/reports/activation.h"
#include "ui_richtextForm.h"

#include <QDir>
#include <QFileInfo>
#include <QShowEvent>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

TBerichtsFormSchreiben* BerichtsFormSchreiben = nullptr;

TBerichtsFormSchreiben::TBerichtsFormSchreiben(QWidget* mainWindow)
    : QDialog(mainWindow), ui(std::make_unique<Ui::TBerichtsFormSchreiben>()), m_mainWindow(mainWindow)
{
    loadImages();
    setObjectName(u"BerichtsFormSchreiben"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

TBerichtsFormSchreiben::~TBerichtsFormSchreiben() = default;

void TBerichtsFormSchreiben::setVisible(bool visible)
{
    if (visible) {
        ensureContents();
        // Placed before it is shown: see activateGeometry.
        if (!isVisible())
            activateGeometry(this, QSize(EntwurfBreite, EntwurfHoehe), m_mainWindow);
    }
    QDialog::setVisible(visible);
}

void TBerichtsFormSchreiben::buildContents()
{
    ui->setupUi(this);
    QFont tahoma(u"Tahoma"_s);
    tahoma.setPixelSize(11);
    setFont(tahoma);
    WPRichTextFull = ui->WPRichTextFull;
    WPToolBar1 = ui->WPToolBar1;
    WPToolBar1->setTools(richtext::RichTextToolBar::Tools::Full);
    WPToolBar1->setEditor(WPRichTextFull);

    SpeedButtonGrafikeinfuegen = new QToolButton(WPToolBar1->secondRow());
    SpeedButtonGrafikeinfuegen->setObjectName(u"SpeedButtonGrafikeinfuegen"_s);
    SpeedButtonGrafikeinfuegen->setIcon(QIcon(u":/images/grafik.png"_s));
    SpeedButtonGrafikeinfuegen->setFixedSize(23, 20);
    SpeedButtonGrafikeinfuegen->setAutoRaise(true);
    SpeedButtonGrafikeinfuegen->setToolTip(u"Grafik einfügen"_s);
    SpeedButtonGrafikeinfuegen->setAccessibleName(u"Grafik einfügen"_s);
    // After the edit tools.
    QToolBar* row = WPToolBar1->secondRow();
    QAction* paragraphs = WPToolBar1->firstParagraphTool();
    row->insertWidget(paragraphs, SpeedButtonGrafikeinfuegen)->setObjectName(u"SpeedButtonGrafikeinfuegenAction"_s);
    row->insertSeparator(paragraphs);
    connect(SpeedButtonGrafikeinfuegen, &QToolButton::clicked, this,
            asCommand(this, &TBerichtsFormSchreiben::SpeedButtonGrafikeinfuegenClick));
    FormCreate();
}

void TBerichtsFormSchreiben::FormCreate()
{
    EntwurfBreite = width();
    EntwurfHoehe = height();
    WPRichTextFull->clearDocument();
    WPRichTextFull->setDefaultCharAttributes(u"Arial"_s, 10);
}

void TBerichtsFormSchreiben::showEvent(QShowEvent* event)
{
    // A show by the window system (restored, another desktop) is no activation.
    if (!event->spontaneous())
        FormActivate();
    QDialog::showEvent(event);
}

void TBerichtsFormSchreiben::FormActivate()
{
    // The geometry step has run in setVisible, before the window was shown.
    WPRichTextFull->setFocus();
}

int TBerichtsFormSchreiben::pixelsPerInch() const
{
    if (m_pixelsPerInch > 0)
        return m_pixelsPerInch;
    // Under Qt's scaling the logical density stays at 96 whatever the desktop
    // is set to; the scale carries the rest (120 dpi: 96 at 1.25).
    return qRound(logicalDpiX() * devicePixelRatioF());
}

void TBerichtsFormSchreiben::SpeedButtonGrafikeinfuegenClick()
{
    // The user's pictures at first, then wherever he took the last one from.
    if (m_pictureFolder.isEmpty()) {
        m_pictureFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (!QFileInfo(m_pictureFolder).isDir())
            m_pictureFolder = QDir::homePath();
    }
    const QString fileName = dialogs::openFile(this, u"Bild einfügen"_s, m_pictureFolder, richtext::pictureFileFilter(),
                                               QFileDialog::HideNameFilterDetails);
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    m_pictureFolder = QFileInfo(fileName).absolutePath();
    const richtext::PageSettings& page = WPRichTextFull->richDocument().page;
    const int textWidth = page.widthTwips - page.marginLeftTwips - page.marginRightTwips;
    const richtext::PictureFile picture = richtext::readPictureFile(fileName, pixelsPerInch(), textWidth);
    // A protected paragraph takes no picture; the text stays as it was.
    QTextCursor cursor = WPRichTextFull->textCursor();
    if (richtext::touchesProtected(cursor))
        return;
    // Qt lays a line out as tall as an inline picture that it then moves on
    // to the next line, which leaves a gap as high as the picture and can push
    // it onto the next page: a picture that needs most of a line gets a
    // paragraph of its own.
    const bool ownParagraph = picture.twips.width() > textWidth / 2;
    // Typing goes on in the font it had before the picture.
    const QTextCharFormat typing = WPRichTextFull->currentCharFormat();
    cursor.beginEditBlock();
    if (ownParagraph && !cursor.atBlockStart())
        cursor.insertBlock();
    WPRichTextFull->setTextCursor(cursor);
    WPRichTextFull->insertPicture(picture.bytes, picture.twips);
    cursor = WPRichTextFull->textCursor();
    if (ownParagraph && !cursor.atBlockEnd()) {
        cursor.insertBlock();
        cursor.movePosition(QTextCursor::PreviousCharacter);
    }
    cursor.endEditBlock();
    WPRichTextFull->setTextCursor(cursor);
    if (!typing.isImageFormat())
        WPRichTextFull->setCurrentCharFormat(typing);
    WPRichTextFull->setFocus();
}
