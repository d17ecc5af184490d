#include "ui/reports/richtextForm.h"

#include "helpers/widgets/alerts.h"
#include "helpers/widgets/dialogs.h"
#include "helpers/widgets/images.h"
#include "richtext/picturefile.h"
#include "richtext/widgets/richtexteditor.h"
#include "richtext/widgets/richtexttoolbar.h"
#include "ui/reports/activation.h"
#include "ui_richtextForm.h"

#include <QFileInfo>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

TBerichtsFormSchreiben* BerichtsFormSchreiben = nullptr;

TBerichtsFormSchreiben::TBerichtsFormSchreiben(QWidget* mainWindow)
    : QDialog(mainWindow), ui(std::make_unique<Ui::TBerichtsFormSchreiben>()), m_mainWindow(mainWindow)
{
    loadImages();
    ui->setupUi(this);
    setObjectName(u"BerichtsFormSchreiben"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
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
    // Among the edit tools, where the dialog at its smallest still shows it.
    QToolBar* row = WPToolBar1->secondRow();
    QAction* tables = WPToolBar1->findChild<QAction*>(u"actionTableInsert"_s);
    row->insertWidget(tables, SpeedButtonGrafikeinfuegen)->setObjectName(u"SpeedButtonGrafikeinfuegenAction"_s);
    row->insertSeparator(tables);
    connect(SpeedButtonGrafikeinfuegen, &QToolButton::clicked, this,
            asCommand(this, &TBerichtsFormSchreiben::SpeedButtonGrafikeinfuegenClick));
    FormCreate();
}

TBerichtsFormSchreiben::~TBerichtsFormSchreiben() = default;

void TBerichtsFormSchreiben::FormCreate()
{
    EntwurfBreite = width();
    EntwurfHoehe = height();
    WPRichTextFull->clearDocument();
    WPRichTextFull->setDefaultCharAttributes(u"Arial"_s, 10);
}

void TBerichtsFormSchreiben::showEvent(QShowEvent* event)
{
    // Before the window is mapped, so that it appears in its final place; a
    // show by the window system (restored, another desktop) is no activation.
    if (!event->spontaneous())
        FormActivate();
    QDialog::showEvent(event);
}

void TBerichtsFormSchreiben::FormActivate()
{
    activateGeometry(this, QSize(EntwurfBreite, EntwurfHoehe), m_mainWindow);
    WPRichTextFull->setFocus();
}

int TBerichtsFormSchreiben::pixelsPerInch() const
{
    return m_pixelsPerInch > 0 ? m_pixelsPerInch : logicalDpiX();
}

void TBerichtsFormSchreiben::SpeedButtonGrafikeinfuegenClick()
{
    const QString fileName = dialogs::openFile(this, u"Bild einfügen"_s, {}, richtext::pictureFileFilter(),
                                               QFileDialog::HideNameFilterDetails);
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    const richtext::PageSettings& page = WPRichTextFull->richDocument().page;
    const int textWidth = page.widthTwips - page.marginLeftTwips - page.marginRightTwips;
    const richtext::PictureFile picture = richtext::readPictureFile(fileName, pixelsPerInch(), textWidth);
    // A protected paragraph takes no picture; the text stays as it was.
    WPRichTextFull->insertPicture(picture.bytes, picture.twips);
    WPRichTextFull->setFocus();
}
