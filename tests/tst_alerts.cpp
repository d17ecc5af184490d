#include "app/startup.h"
#include "helpers/alerts.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

class TstAlerts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void questionBox();
    void infoBox();
    void keysAnswer_data();
    void keysAnswer();
    void centredOnScreen();
};

namespace {

struct Seen
{
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    QString escapeButton;
    bool onTop = false;
    bool appModal = false;
};

// Answers by a key press on the real box and remembers what it showed.
AlertHandler pressKey(Seen& seen, int key)
{
    return [&seen, key](QMessageBox& box) {
        seen.caption = box.windowTitle();
        seen.text = box.text();
        seen.icon = box.icon();
        for (QAbstractButton* b : box.buttons())
            seen.buttons << b->text();
        seen.defaultButton = box.defaultButton() ? box.defaultButton()->text() : QString();
        seen.escapeButton = box.escapeButton() ? box.escapeButton()->text() : QString();
        seen.onTop = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        seen.appModal = box.windowModality() == Qt::ApplicationModal;
        box.show();
        QTest::keyClick(&box, Qt::Key(key));
        QAbstractButton* clicked = box.clickedButton();
        return clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
    };
}

} // namespace

void TstAlerts::initTestCase()
{
    LoadGermanTranslation(*qApp);
}

void TstAlerts::cleanup()
{
    setAlertHandlerForTesting({});
}

void TstAlerts::questionBox()
{
    Seen seen;
    setAlertHandlerForTesting(pressKey(seen, Qt::Key_Return));
    QVERIFY(AlertFrage(QStringLiteral("Datenbank reorganisieren ?")));
    QCOMPARE(seen.caption, QStringLiteral("Bestätigen"));
    QCOMPARE(seen.text, QStringLiteral("Datenbank reorganisieren ?"));
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.buttons.size(), 2);
    QVERIFY(seen.buttons.contains(QStringLiteral("&Ja")));
    QVERIFY(seen.buttons.contains(QStringLiteral("&Nein")));
    QCOMPARE(seen.defaultButton, QStringLiteral("&Ja"));
    QCOMPARE(seen.escapeButton, QStringLiteral("&Nein"));
    QVERIFY(seen.onTop);
    QVERIFY(seen.appModal);
}

void TstAlerts::infoBox()
{
    Seen seen;
    setAlertHandlerForTesting(pressKey(seen, Qt::Key_Escape));
    AlertInfo(QStringLiteral("Zeile 1\nZeile 2"));
    QCOMPARE(seen.caption, QStringLiteral("Informationen"));
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
    QCOMPARE(seen.defaultButton, QStringLiteral("OK"));
    QCOMPARE(seen.escapeButton, QStringLiteral("OK"));
    QCOMPARE(seen.text, QStringLiteral("Zeile 1\nZeile 2"));
}

void TstAlerts::keysAnswer_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("yes");
    QTest::newRow("Enter answers yes") << int(Qt::Key_Return) << true;
    QTest::newRow("Esc answers no") << int(Qt::Key_Escape) << false;
}

void TstAlerts::keysAnswer()
{
    QFETCH(int, key);
    QFETCH(bool, yes);
    Seen seen;
    setAlertHandlerForTesting(pressKey(seen, key));
    QCOMPARE(AlertFrage(QStringLiteral("Sicher?")), yes);
}

void TstAlerts::centredOnScreen()
{
    QRect geometry;
    setAlertHandlerForTesting([&geometry](QMessageBox& box) {
        box.show();
        geometry = box.frameGeometry();
        return QMessageBox::Ok;
    });
    AlertInfo(QString(400, QLatin1Char('w')));
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY2((geometry.center() - centre).manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(geometry.center().x()).arg(geometry.center().y())));
}

QTEST_MAIN(TstAlerts)
#include "tst_alerts.moc"
