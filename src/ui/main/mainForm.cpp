#include "ui/main/mainForm.h"

#include "helpers/alerts.h"
#include "helpers/sysco.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>

TFormMain* FormMain = nullptr;

TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormMain"));
    DMData1->setHost(this);
    FormCreate();
}

TFormMain::~TFormMain()
{
    if (DMData1)
        DMData1->setHost(nullptr);
}

void TFormMain::FormCreate()
{
    FarbeHintergrund = QColor(0xD3, 0xD8, 0xF1);
    setWindowTitle(QStringLiteral("Orvik V. ") + DateiVersion(ProgrammDatei()));
    HilfePfad = ProgrammRelativerPfad(PfadMitBackslash(QStringLiteral("../hilfe")) + QLatin1Char('.')).trimmed();
    resize(1058, 1012);
    if (!DMData1->pDatenbankOeffnen())
        return;
}

void TFormMain::AlertInfo(const QString& text)
{
    ::AlertInfo(text);
}

void TFormMain::PlainMessage(const QString& text)
{
    AlertDialog(text, QMessageBox::NoIcon, QMessageBox::Ok);
}

void TFormMain::CloseMainWindow()
{
    m_beendet = true;
    close();
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    m_beendet = true;
    event->accept();
    QCoreApplication::quit();
}
