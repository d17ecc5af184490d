/*
 * Shows a fixed-size, always-on-top dialog that announces a newer version and opens web pages from
 * its link label. The constructor copies the designer's widgets into public fields and keeps the
 * design texts of the two version labels as formats, which formatVersion fills with the four
 * version numbers. The first showEvent shrinks the notice's font until its text fits and turns the
 * link label into a rich-text link. A click on the link opens two addresses in turn through
 * BrowserStarten, which reports a failed browser start through AlertInfo.
 */
#include "app/updatenotificationForm.h"

#include "helpers/format.h"
#include "helpers/onlineversion.h"
#include "helpers/widgets/alerts.h"
#include "helpers/widgets/shell.h"

#include "ui_updatenotificationForm.h"

#include <QFontMetrics>
#include <QUrl>

using namespace Qt::StringLiterals;

TFormUpdatenotification* FormUpdatenotification = nullptr;

TFormUpdatenotification::TFormUpdatenotification(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TFormUpdatenotification>())
{
    ui->setupUi(this);
    setFixedSize(395, 160);
    LabelHinweisVersion = ui->LabelHinweisVersion;
    LabelVersionOnline = ui->LabelVersionOnline;
    LabelVersionInstalliert = ui->LabelVersionInstalliert;
    LabelURLDownload = ui->LabelURLDownload;
    ButtonOk = ui->ButtonOk;
    // The design texts are read here, before anything replaces the labels' text; onlineFormat and
    // installedFormat hand them out as the formats for formatVersion.
    m_onlineFormat = LabelVersionOnline->text();
    m_installedFormat = LabelVersionInstalliert->text();

    LabelURLDownload->setAccessibleName(orvikweb::webSiteHost());
    // A click follows the link; the keyboard stays on "&Ok".
    LabelURLDownload->setFocusPolicy(Qt::NoFocus);
    ButtonOk->setFocus();
    connect(LabelURLDownload, &QLabel::linkActivated, this,
            asCommand(this, &TFormUpdatenotification::LabelURLDownloadClick));
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
}

TFormUpdatenotification::~TFormUpdatenotification() = default;

void TFormUpdatenotification::showEvent(QShowEvent* event)
{
    // Finished when first shown, not at the start: measuring the hint and
    // laying out the link load their fonts.
    if (!m_finished) {
        m_finished = true;
        // The notice's font may run wider here than the one it was laid out for.
        QFont hint = LabelHinweisVersion->font();
        // Steps down by half a point while the text is wider than the label, and stops once the
        // size is 6 or less; from 9 points it tries 8.5, 8 and so on down to 6, so at that floor
        // the text may still be wider than the label.
        while (QFontMetrics(hint).horizontalAdvance(LabelHinweisVersion->text()) > LabelHinweisVersion->width() &&
               hint.pointSizeF() > 6)
            hint.setPointSizeF(hint.pointSizeF() - 0.5);
        LabelHinweisVersion->setFont(hint);

        // Escaped because the host stands in the HTML twice, as the href and as the shown text.
        const QString host = orvikweb::webSiteHost().toHtmlEscaped();
        LabelURLDownload->setTextFormat(Qt::RichText);
        LabelURLDownload->setText(u"<a href=\"%1\">%1</a>"_s.arg(host));
        QPalette link = LabelURLDownload->palette();
        link.setColor(QPalette::Link, QColor(0, 0, 255));
        LabelURLDownload->setPalette(link);
    }
    QDialog::showEvent(event);
}

void TFormUpdatenotification::LabelURLDownloadClick()
{
    // Each address goes through BrowserStarten on its own, so each failure brings its own message.
    BrowserStarten(orvikweb::setupDownloadUrl());
    BrowserStarten(orvikweb::webSiteUrl());
}

QString formatVersion(const QString& format, const TDateiVersionInfo& version)
{
    return FormatIntegers(format, {version.Major, version.Minor, version.Release, version.Build});
}

void BrowserStarten(const QUrl& address)
{
    shell::openUrl(address, [] {
        AlertInfo(u"Der Web-Browser kann nicht gestartet werden. Installieren Sie ihn korrekt auf Ihrem System."_s);
    });
}
