#pragma once

#include "helpers/systypes.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TFormUpdatenotification;
}
class QLabel;
class QPushButton;
class QUrl;

// The notice of a newer version: both versions, and the link that opens the
// setup download and the product's web site.
class TFormUpdatenotification : public QDialog
{
    Q_OBJECT

public:
    explicit TFormUpdatenotification(QWidget* parent = nullptr);
    ~TFormUpdatenotification() override;

    QLabel* LabelHinweisVersion;
    QLabel* LabelVersionOnline;
    QLabel* LabelVersionInstalliert;
    QLabel* LabelURLDownload;
    QPushButton* ButtonOk;

    // The design texts of the two version labels: the formats of the versions.
    const QString& onlineFormat() const { return m_onlineFormat; }
    const QString& installedFormat() const { return m_installedFormat; }

    void LabelURLDownloadClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TFormUpdatenotification> ui;
    bool m_finished = false;
    QString m_onlineFormat;
    QString m_installedFormat;
};

extern TFormUpdatenotification* FormUpdatenotification;

// The format with Major, Minor, Release and Build in this order.
QString formatVersion(const QString& format, const TDateiVersionInfo& version);

// Opens the address in the desktop's browser; a failure is told to the user.
void BrowserStarten(const QUrl& address);
