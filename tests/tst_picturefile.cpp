#include "richtext/picturefile.h"
#include "testapplication.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Reading picture files for the picture button: sizes, kinds, filter.
class TstPictureFile : public QObject
{
    Q_OBJECT

private slots:
    void twipsFollowTheScreen_data();
    void twipsFollowTheScreen();
    void mulDivRoundsToNearest_data();
    void mulDivRoundsToNearest();
    void extensionIsComparedInUpperCase_data();
    void extensionIsComparedInUpperCase();
    void filterFindsEveryCase();
    void bitmapBecomesPngJpegStaysAsItIs();
};

void TstPictureFile::twipsFollowTheScreen_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<int>("pixelsPerInch");
    QTest::addColumn<QSize>("twips");
    QTest::newRow("96") << QSize(200, 100) << 96 << QSize(3000, 1500);
    QTest::newRow("120") << QSize(200, 100) << 120 << QSize(2400, 1200);
    QTest::newRow("150, 1 pixel: 9.6") << QSize(1, 1) << 150 << QSize(10, 10);
    QTest::newRow("150, 3 pixels: 28.8") << QSize(3, 3) << 150 << QSize(29, 29);
    // Wider than the text width of an A4 page with 57-twip margins: scaled down, aspect kept.
    QTest::newRow("phone photo") << QSize(4000, 3000) << 96 << QSize(11792, 8844);
    QTest::newRow("just fits") << QSize(786, 10) << 96 << QSize(11790, 150);
    QTest::newRow("one twip over") << QSize(787, 1000) << 96 << QSize(11792, 14983);
}

void TstPictureFile::twipsFollowTheScreen()
{
    QFETCH(QSize, pixels);
    QFETCH(int, pixelsPerInch);
    QFETCH(QSize, twips);
    QCOMPARE(richtext::pictureTwipsFor(pixels, pixelsPerInch, 11906 - 2 * 57), twips);
}

void TstPictureFile::mulDivRoundsToNearest_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<int>("result");
    QTest::newRow("exact") << 200 << 1440 << 96 << 3000;
    QTest::newRow("half rounds up") << 1 << 3 << 2 << 2;
    QTest::newRow("negative half away from zero") << -1 << 3 << 2 << -2;
    QTest::newRow("64-bit product") << 2000000000 << 1440 << 1440 << 2000000000;
    QTest::newRow("division by zero") << 5 << 1440 << 0 << -1;
}

void TstPictureFile::mulDivRoundsToNearest()
{
    QFETCH(int, number);
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    QFETCH(int, result);
    QCOMPARE(richtext::mulDiv(number, numerator, denominator), result);
}

void TstPictureFile::extensionIsComparedInUpperCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::newRow("jpg") << u"a.jpg"_s << u"JPG"_s;
    QTest::newRow("Jpg") << u"/x/b.Jpg"_s << u"JPG"_s;
    QTest::newRow("two points") << u"c.tar.Png"_s << u"PNG"_s;
    QTest::newRow("none") << u"/x.y/datei"_s << QString();
    QTest::newRow("trailing point") << u"d."_s << QString();
}

void TstPictureFile::extensionIsComparedInUpperCase()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QCOMPARE(richtext::pictureExtension(name), extension);
}

void TstPictureFile::filterFindsEveryCase()
{
    const QString filter = richtext::pictureFileFilter();
    QVERIFY(filter.startsWith(u"Grafikdateien (*.JPG,*.WMF)"_s));
    const QRegularExpressionMatch patterns = QRegularExpression(u"\\(([^()]*)\\)$"_s).match(filter);
    QVERIFY(patterns.hasMatch());
    QTemporaryDir dir;
    for (const QString& name : {u"a.jpg"_s, u"b.JPG"_s, u"c.Jpg"_s, u"d.png"_s, u"e.WMF"_s, u"f.txt"_s}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Matched case-sensitively, as the file dialog does here.
    QDir folder(dir.path());
    folder.setNameFilters(patterns.captured(1).split(u' '));
    folder.setFilter(QDir::Files | QDir::CaseSensitive);
    QCOMPARE(folder.entryList(), (QStringList{u"a.jpg"_s, u"b.JPG"_s, u"c.Jpg"_s, u"d.png"_s, u"e.WMF"_s}));
}

void TstPictureFile::bitmapBecomesPngJpegStaysAsItIs()
{
    QTemporaryDir dir;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString jpeg = dir.filePath(u"bild.jpeg"_s);
    QVERIFY(image.save(jpeg, "JPEG"));
    const richtext::PictureFile fromJpeg = richtext::readPictureFile(jpeg, 96, 11792);
    QFile file(jpeg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(fromJpeg.bytes, file.readAll());
    QCOMPARE(fromJpeg.pixels, QSize(40, 30));
    QCOMPARE(fromJpeg.twips, QSize(600, 450));

    const QString bmp = dir.filePath(u"bild.bmp"_s);
    QVERIFY(image.save(bmp, "BMP"));
    const richtext::PictureFile fromBmp = richtext::readPictureFile(bmp, 96, 11792);
    QVERIFY(fromBmp.bytes.startsWith("\x89PNG"));
    QCOMPARE(QImage::fromData(fromBmp.bytes).size(), QSize(40, 30));
}

ORVIK_TEST_GUILESS_MAIN(TstPictureFile)
#include "tst_picturefile.moc"
