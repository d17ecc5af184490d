/*
 * Tests richtext's picture-file helpers: twip sizing from pixels and screen density, rounding
 * integer mulDiv, upper-case extension lookup, the file-dialog filter, and readPictureFile.
 * readPictureFile returns a PictureFile with bytes, pixel size and twip size, or throws
 * PictureFileError. The helpers in the anonymous namespace encode test images in memory, splice an
 * EXIF orientation block into a JPEG and write bytes to a temporary file, so that each read works
 * on a real path. Every read passes 96 pixels per inch and a text width of 11792 twips.
 */
#include "richtext/picturefile.h"
#include "richtext/pictures.h"
#include "testapplication.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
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
    void photoIsStoredUpright_data();
    void photoIsStoredUpright();
    void incompletePictureIsRefused_data();
    void incompletePictureIsRefused();
};

namespace {

// Quality 100 keeps decoded colours close to the painted ones. progressive selects progressive
// scan output for JPEG.
QByteArray encoded(const QImage& image, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// The JPEG with an EXIF block that holds nothing but the orientation tag.
QByteArray withOrientation(const QByteArray& jpeg, int orientation)
{
    // The APP1 payload starts with the six-byte Exif identifier, followed by the TIFF data.
    QByteArray exif = QByteArray("Exif\0\0", 6);
    exif += QByteArray::fromHex("4d4d002a00000008"     // big-endian TIFF, first IFD at 8
                                "0001"                 // one entry
                                "011200030000000100"); // orientation, SHORT, 1 value
    exif += char(orientation);
    exif += QByteArray(6, 0); // value padding, no next IFD
    QByteArray segment = QByteArray::fromHex("ffe1");
    // The APP1 length is big-endian and counts its own two bytes but not the marker. The payload
    // is 6 + 8 + 2 + 9 + 1 + 6 = 32 bytes, so the length is 34.
    segment += char((exif.size() + 2) >> 8);
    segment += char((exif.size() + 2) & 0xff);
    // The segment goes right after the first two bytes, the start-of-image marker, ahead of
    // everything else in the file.
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

// Four colours, one a quadrant, so that every turn and mirror shows.
QImage uprightPicture()
{
    // The image is wider than it is high, so a quarter turn also shows in the size.
    QImage image(64, 32, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 32, 16, Qt::red);
    painter.fillRect(32, 0, 32, 16, Qt::green);
    painter.fillRect(0, 16, 32, 16, Qt::blue);
    painter.fillRect(32, 16, 32, 16, Qt::white);
    return image;
}

bool near(QColor a, QColor b)
{
    // JPEG is lossy, so colours match when each channel differs by less than 40 rather than
    // exactly.
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    // Returns an empty path if the file cannot be opened or fewer bytes are written than given.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

} // namespace

void TstPictureFile::twipsFollowTheScreen_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<int>("pixelsPerInch");
    QTest::addColumn<QSize>("twips");
    // Twips are pixels × 1440 / pixelsPerInch, rounded to nearest. 200 pixels give 3000 twips at
    // 96 and 2400 at 120. At 150, 1 pixel gives 9.6, which rounds to 10, and 3 pixels give 28.8,
    // which rounds to 29.
    QTest::newRow("96") << QSize(200, 100) << 96 << QSize(3000, 1500);
    QTest::newRow("120") << QSize(200, 100) << 120 << QSize(2400, 1200);
    QTest::newRow("150, 1 pixel: 9.6") << QSize(1, 1) << 150 << QSize(10, 10);
    QTest::newRow("150, 3 pixels: 28.8") << QSize(3, 3) << 150 << QSize(29, 29);
    // Wider than the text width of an A4 page with 57-twip margins: scaled down, aspect kept.
    QTest::newRow("phone photo") << QSize(4000, 3000) << 96 << QSize(11792, 8844);
    // 786 pixels at 96 are 11790 twips, within 11792, so the size is unscaled. The phone photo's
    // 4000 pixels are 60000 twips: it is scaled to 11792 wide, and 45000 × 11792 / 60000 = 8844
    // high.
    QTest::newRow("just fits") << QSize(786, 10) << 96 << QSize(11790, 150);
    // 787 pixels are 11805 twips, over the width. The width becomes 11792 and the height 15000 ×
    // 11792 / 11805 ≈ 14983.5, which rounds to 14983.
    QTest::newRow("one twip over") << QSize(787, 1000) << 96 << QSize(11792, 14983);
}

void TstPictureFile::twipsFollowTheScreen()
{
    QFETCH(QSize, pixels);
    QFETCH(int, pixelsPerInch);
    QFETCH(QSize, twips);
    // The width passed is 11906 − 2 × 57 = 11792 twips.
    QCOMPARE(richtext::pictureTwipsFor(pixels, pixelsPerInch, 11906 - 2 * 57), twips);
}

void TstPictureFile::mulDivRoundsToNearest_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<int>("result");
    QTest::newRow("exact") << 200 << 1440 << 96 << 3000;
    // 1 × 3 / 2 = 1.5 rounds up to 2, and −1.5 rounds away from zero to −2. 2e9 × 1440 does not
    // fit in a 32-bit int, so it must be computed wider. A zero denominator is expected to yield
    // −1.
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
    // Only the file name's suffix counts. The point in the folder "/x.y/" yields nothing, and so
    // does a trailing point.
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
    // Captures the last parenthesised group at the very end of the filter: the space-separated
    // patterns.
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
    // Matching is case-sensitive, so each of a.jpg, b.JPG, c.Jpg, d.png and e.WMF must match some
    // pattern exactly as spelled, while f.txt matches none.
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
    // 40x30 pixels at 96 pixels per inch are 40 × 15 = 600 by 30 × 15 = 450 twips.
    const richtext::PictureFile fromJpeg = richtext::readPictureFile(jpeg, 96, 11792);
    QFile file(jpeg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(fromJpeg.bytes, file.readAll());
    QCOMPARE(fromJpeg.pixels, QSize(40, 30));
    QCOMPARE(fromJpeg.twips, QSize(600, 450));

    const QString bmp = dir.filePath(u"bild.bmp"_s);
    QVERIFY(image.save(bmp, "BMP"));
    const richtext::PictureFile fromBmp = richtext::readPictureFile(bmp, 96, 11792);
    // Bitmap data is re-encoded. The result begins with the PNG signature and decodes back to the
    // same size.
    QVERIFY(fromBmp.bytes.startsWith("\x89PNG"));
    QCOMPARE(QImage::fromData(fromBmp.bytes).size(), QSize(40, 30));
}

void TstPictureFile::photoIsStoredUpright_data()
{
    QTest::addColumn<int>("orientation"); // 0: no EXIF block
    QTest::addColumn<QImage>("stored");   // the pixels as the camera wrote them
    const QImage upright = uprightPicture();
    // Plain turns serve orientations 3, 6 and 8. Orientations 5 and 7 add a mirror to a quarter
    // turn.
    const auto turned = [&](int degrees) { return upright.transformed(QTransform().rotate(degrees)); };
    QTest::newRow("no orientation") << 0 << upright;
    QTest::newRow("1 normal") << 1 << upright;
    QTest::newRow("2 mirrored") << 2 << upright.mirrored(true, false);
    QTest::newRow("3 upside down") << 3 << turned(180);
    QTest::newRow("4 flipped") << 4 << upright.mirrored(false, true);
    QTest::newRow("5 transposed") << 5 << turned(90).mirrored(true, false);
    QTest::newRow("6 turned right") << 6 << turned(270);
    QTest::newRow("7 transversed") << 7 << turned(90).mirrored(false, true);
    QTest::newRow("8 turned left") << 8 << turned(90);
}

// The inserted picture stands as the photo was taken, sized by its upright
// pixels; one that needs no turn keeps its bytes.
void TstPictureFile::photoIsStoredUpright()
{
    QFETCH(int, orientation);
    QFETCH(QImage, stored);
    // For orientations 5 to 8 the stored image is 32x64, so a result of 64x32 shows that the turn
    // was applied.
    QByteArray bytes = encoded(stored, "JPEG");
    if (orientation > 0)
        bytes = withOrientation(bytes, orientation);
    QTemporaryDir dir;
    const QString file = writeFile(dir, u"handy.jpg"_s, bytes);
    richtext::PictureFile picture = richtext::readPictureFile(file, 96, 11792);
    QCOMPARE(picture.pixels, QSize(64, 32));
    // 64 × 15 = 960 and 32 × 15 = 480 twips, taken from the upright size.
    QCOMPARE(picture.twips, QSize(960, 480));
    // Photos that were turned are still kept as JPEG.
    QCOMPARE(richtext::pictureKind(picture.bytes), QByteArray("jpeg"));
    if (orientation <= 1)
        QCOMPARE(picture.bytes, bytes);

    // As every reader shows it, whether it follows EXIF or not.
    for (const bool autoTransform : {false, true}) {
        QBuffer buffer(&picture.bytes);
        QImageReader reader(&buffer, "jpeg");
        reader.setAutoTransform(autoTransform);
        const QImage shown = reader.read();
        QCOMPARE(shown.size(), QSize(64, 32));
        QVERIFY2(near(shown.pixelColor(16, 8), Qt::red), "red at the top left");
        QVERIFY(near(shown.pixelColor(48, 8), Qt::green));
        QVERIFY(near(shown.pixelColor(16, 24), Qt::blue));
        QVERIFY(near(shown.pixelColor(48, 24), Qt::white));
    }
}

void TstPictureFile::incompletePictureIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message"); // empty: read

    QImage photo(400, 300, QImage::Format_RGB32);
    QPainter painter(&photo);
    painter.fillRect(photo.rect(), Qt::darkCyan);
    painter.fillRect(100, 100, 200, 100, Qt::yellow);
    painter.end();
    const QByteArray jpeg = encoded(photo, "JPEG");
    const QByteArray progressive = encoded(photo, "JPEG", true);
    const QByteArray png = encoded(photo, "PNG");
    // Index of the first occurrence of that two-byte pair. The "cut after the header" row keeps
    // only 20 bytes past it.
    const qsizetype scan = jpeg.indexOf("\xff\xda");
    const QString incomplete = u"handy.jpg ist unvollständig"_s;

    QTest::newRow("whole") << u"handy.jpg"_s << jpeg << QString();
    QTest::newRow("progressive") << u"handy.jpg"_s << progressive << QString();
    // Zero bytes after a complete image do not make it count as incomplete.
    QTest::newRow("bytes after the end") << u"handy.jpg"_s << jpeg + QByteArray(300, '\0') << QString();
    QTest::newRow("cut after the header") << u"handy.jpg"_s << jpeg.left(scan + 20) << incomplete;
    QTest::newRow("cut in half") << u"handy.jpg"_s << jpeg.left(jpeg.size() / 2) << incomplete;
    QTest::newRow("end marker missing") << u"handy.jpg"_s << jpeg.chopped(2) << incomplete;
    QTest::newRow("progressive cut") << u"handy.jpg"_s << progressive.left(progressive.size() * 2 / 3) << incomplete;
    QTest::newRow("png whole") << u"bild.png"_s << png << QString();
    // A cut PNG is reported as damaged, with different wording from a cut JPEG.
    QTest::newRow("png cut in half") << u"bild.png"_s << png.left(png.size() / 2) << u"bild.png ist beschädigt"_s;
}

// libjpeg draws a file cut short grey and only warns: such a picture is
// refused with a message that names it.
void TstPictureFile::incompletePictureIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString file = writeFile(dir, name, bytes);
    try {
        const richtext::PictureFile picture = richtext::readPictureFile(file, 96, 11792);
        // Getting here means nothing was thrown, which only rows with an empty message allow.
        QVERIFY2(message.isEmpty(), "read although incomplete");
        QCOMPARE(picture.pixels, QSize(400, 300));
    } catch (const richtext::PictureFileError& error) {
        // For rows that expect a read, any exception fails. Otherwise the message must hold the
        // expected text and the file's path in native separators.
        QVERIFY2(!message.isEmpty(), qPrintable(error.message()));
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        QVERIFY(error.message().contains(QDir::toNativeSeparators(file)));
    }
}

ORVIK_TEST_GUILESS_MAIN(TstPictureFile)
#include "tst_picturefile.moc"
