#include "ui/main/benutzerForm.h"

#include "data/msysdat1.h"
#include "helpers/errors.h"
#include "helpers/timeseam.h"
#include "helpers/widgets/alerts.h"
#include "helpers/widgets/images.h"
#include "platform/fieldbinder.h"
#include "ui_benutzerForm.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

using namespace Qt::StringLiterals;

TFormBenutzer* FormBenutzer = nullptr;

TFormBenutzer::TFormBenutzer(TDMData1* data, const QColor& background, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TFormBenutzer>()), m_data(data), m_binder(new FieldBinder(this)), m_background(background)
{
    setObjectName(u"FormBenutzer"_s);
    NeuerBenutzer = false;
    connect(m_binder, &FieldBinder::storeFailed, this,
            [](const QString& message, const QString& detail) { showError(message, detail); });
}

void TFormBenutzer::buildContents()
{
    loadImages();
    ui->setupUi(this);
    FormCreate(m_background);
    connect(ui->SpeedButtonAbbruch, &QToolButton::clicked, this,
            asCommand(this, &TFormBenutzer::SpeedButtonAbbruchClick));
    // Opens centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFormBenutzer::setVisible(bool visible)
{
    if (visible)
        ensureContents();
    QDialog::setVisible(visible);
}

TFormBenutzer::~TFormBenutzer()
{
    // The program ends with the form still open: what was typed is stored all the same.
    if (isVisible()) {
        try {
            FormClose();
        } catch (...) {
            // Nobody is left to tell at the end of the program.
        }
    }
}

void TFormBenutzer::FormCreate(const QColor& background)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, background);
    setPalette(colours);

    // The number reads like a label on the form.
    QPalette id = ui->OvcDbPictureFieldID->palette();
    id.setColor(QPalette::Disabled, QPalette::Base, background);
    id.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    ui->OvcDbPictureFieldID->setPalette(id);
    for (QLineEdit* field : {ui->OvcDbSimpleFieldNameAuszubildender, ui->OvcDbSimpleFieldStrasseHausnummerAzubi,
                             ui->OvcDbSimpleFieldPLZOrtAzubi, ui->OvcDbSimpleFieldAusbilder,
                             ui->OvcDbSimpleFieldStrasseHausnummerAusbilder, ui->OvcDbSimpleFieldPLZOrtAusbilder}) {
        QPalette p = field->palette();
        p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Active, QPalette::Window));
        p.setColor(QPalette::Disabled, QPalette::Text, Qt::gray);
        field->setPalette(p);
    }

    m_binder->setDataSource(m_data->DataSourceBenutzer);
    m_binder->bind(ui->OvcDbPictureFieldID, m_data->ABSTableBenutzerSiNrBenutzer->fieldName(), true);
    m_binder->bind(ui->OvcDbSimpleFieldNameAuszubildender, u"UaName"_s);
    m_binder->bind(ui->OvcDbSimpleFieldStrasseHausnummerAzubi, u"UaStrasseHausnummerAzubi"_s);
    m_binder->bind(ui->OvcDbSimpleFieldPLZOrtAzubi, u"UaPLZOrtAzubi"_s);
    m_binder->bind(ui->OvcDbSimpleFieldAusbilder, u"UaAusbilder"_s);
    m_binder->bind(ui->OvcDbSimpleFieldStrasseHausnummerAusbilder, u"UaStrasseHausnummerAusbilder"_s);
    m_binder->bind(ui->OvcDbSimpleFieldPLZOrtAusbilder, u"UaPLZOrtAusbilder"_s);
}

void TFormBenutzer::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Not a command: closing the box of a failure activates the form again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        runAtEdge([this] { FormActivate(); });
}

void TFormBenutzer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_connectionTold = false;
    m_binder->refresh();
    // The form is made once and reused: each opening starts in the name,
    // selected, as a dialog's first field is on its first opening; for a new
    // apprentice typing replaces "<Neuer Benutzer>".
    if (!event->spontaneous()) {
        QLineEdit* name = ui->OvcDbSimpleFieldNameAuszubildender;
        name->setFocus(Qt::TabFocusReason);
        name->selectAll();
    }
}

void TFormBenutzer::FormActivate()
{
    if (!m_data->OrvikDB->isOpen()) {
        // Once per opening: the box's own closing activates the form again.
        if (!m_connectionTold) {
            m_connectionTold = true;
            AlertInfo(u"Verbindung zu Datenbank konnte nicht hergestellt werden."_s);
        }
        return;
    }
    if (NeuerBenutzer)
        m_data->pAusbildungsbeginnSetzen(QDateTime(currentDateTime().date(), QTime(0, 0)));
}

void TFormBenutzer::SpeedButtonAbbruchClick()
{
    // Closes the ordinary way: nothing is discarded.
    close();
}

void TFormBenutzer::done(int result)
{
    // Every way out (close button, Esc, the close box, the modal end) comes here.
    // A store that fails keeps the form open with everything typed in it.
    bool stored = false;
    runCommand([this, &stored] {
        FormClose();
        stored = true;
    });
    if (stored)
        QDialog::done(result);
}

void TFormBenutzer::FormClose()
{
    if (NeuerBenutzer) {
        NeuerBenutzer = false;
        pBerichteAktualisieren();
    }
    DataSetTable* apprentices = m_data->ABSTableBenutzer;
    // With the apprentice gone (or the database closed) there is nothing left to store.
    if (!apprentices->active() || apprentices->isEmpty())
        return;
    apprentices->edit();
    apprentices->post();
}

void TFormBenutzer::pBerichteAktualisieren()
{
    if (!isVisible() || !m_data->OrvikDB->isOpen() || m_data->ABSTableBenutzer->isEmpty())
        return;
    // His reports were dated from today when he was created; should the day
    // have changed while the form was open, they follow the new training start.
    const QDate today = currentDateTime().date();
    if (m_data->ABSTableBenutzerUdAusbildungsbeginn->asDate() != today)
        m_data->pAusbildungsbeginnSetzen(QDateTime(today, QTime(0, 0)));
    m_data->pRTFDateienUmbenennen();
}
