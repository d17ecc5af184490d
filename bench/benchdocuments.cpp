/*
 * Makes the inputs of the rich-text benchmarks from fixed parameters: pictures painted into a
 * QImage and encoded into a byte array, and a long formatted report written into a QTextDocument.
 * writeReport fills the document through one cursor, day by day, and asks its caller for each
 * picture's bytes, which it hands to richtext::insertPicture with the requested size.
 */
#include "benchdocuments.h"

#include "richtext/pictures.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

using namespace Qt::StringLiterals;

QByteArray drawing(const char* format, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    painter.drawEllipse(image.rect().adjusted(10, 10, -10, -10));
    painter.end();
    QByteArray bytes;
    // The image is encoded into `bytes` through an in-memory buffer, not a file.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray cameraPhoto(int seed, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // These turn shares of the width and height into pixels, so the scene scales with the size: at
    // 4000 pixels wide, x(0.125) is 500.
    const auto x = [&](double share) { return int(size.width() * share); };
    const auto y = [&](double share) { return int(size.height() * share); };
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    // The seed shifts the sky's blue (seed 3 gives 170) and the positions of the trunk and the
    // ellipse, so photos of different seeds differ.
    sky.setColorAt(0, QColor(90, 140, 200 - seed * 10));
    sky.setColorAt(1, QColor(200, 190, 170));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(120, 60, 40));
    painter.drawRect(x(0.3 + seed * 0.0375), y(0.3), x(0.125), y(0.667));
    painter.setBrush(QColor(60, 110, 50));
    painter.drawEllipse(QPoint(x(0.75 - seed * 0.025), y(0.867)), x(0.225), y(0.133));
    painter.end();
    // Noise comes from a linear congruential sequence started from the seed, so the same seed
    // gives the same bytes. Every pixel gets one offset n from -9 to 8, added to all three
    // channels and clamped to 0..255.
    quint32 state = 2654435761u * quint32(seed + 1);
    for (int row = 0; row < image.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int column = 0; column < image.width(); ++column) {
            state = state * 1664525u + 1013904223u;
            const int n = int((state >> 24) % 18) - 9;
            const QRgb p = line[column];
            line[column] =
                qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255), qBound(0, qBlue(p) + n, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

void writeReport(QTextDocument& document, int days, int pictureEvery,
                 const std::function<QByteArray(int day)>& pictureOf, QSize pictureTwips)
{
    const QString sentence = u"Die Abgasanlage wurde geprüft, der Kaminkopf gereinigt und die Messwerte "
                             "für Kohlenmonoxid notiert. "_s;
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    plain.setFontFamilies({u"Arial"_s});
    plain.setFontPointSize(10);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat heading = bold;
    heading.setFontPointSize(14);
    QTextCharFormat coloured = plain;
    coloured.setForeground(QColor(0xc0, 0x20, 0x20));
    coloured.setFontItalic(true);
    for (int day = 0; day < days; ++day) {
        QTextBlockFormat headingBlock;
        headingBlock.setTopMargin(12);
        headingBlock.setBottomMargin(6);
        cursor.insertBlock(headingBlock, heading);
        cursor.insertText(u"Woche %1: Arbeiten im Betrieb"_s.arg(day + 1), heading);
        for (int p = 0; p < 4; ++p) {
            QTextBlockFormat body;
            // Odd paragraphs are justified and even ones left-aligned; each holds the sentence and
            // both warnings four times.
            body.setAlignment(p % 2 ? Qt::AlignJustify : Qt::AlignLeft);
            body.setBottomMargin(4);
            cursor.insertBlock(body, plain);
            for (int s = 0; s < 4; ++s) {
                cursor.insertText(sentence, plain);
                cursor.insertText(u"Wichtig: "_s, bold);
                cursor.insertText(u"Rußbrand vermeiden. "_s, coloured);
            }
        }
        cursor.insertBlock(QTextBlockFormat(), plain);
        QTextListFormat list;
        list.setStyle(day % 2 ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
        cursor.createList(list);
        for (int i = 0; i < 4; ++i) {
            // createList makes the current empty block the first item, so only the later items
            // need a block of their own.
            if (i)
                cursor.insertBlock();
            cursor.insertText(u"Punkt %1: Kehrarbeiten an Feuerstätte %2"_s.arg(i + 1).arg(day), plain);
        }
        QTextTableFormat tf;
        tf.setBorder(1);
        tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 120),
                                      QTextLength(QTextLength::FixedLength, 300),
                                      QTextLength(QTextLength::FixedLength, 120)});
        // Row 0 is bold; the cell values run day*7+r, so day 2, row 3 gives 17.
        QTextTable* table = cursor.insertTable(5, 3, tf);
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 3; ++c)
                table->cellAt(r, c).firstCursorPosition().insertText(
                    u"Zelle %1/%2 Messwert %3"_s.arg(r).arg(c).arg(day * 7 + r), r ? plain : bold);
        }
        // One character on from the table's last position leaves the table, so the picture and the
        // next day's heading follow it.
        cursor = table->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextCharacter);
        // With pictureEvery > 0, day 0 always gets a picture; with pictureEvery 3 over 7 days, the
        // pictures fall on days 0, 3 and 6.
        if (pictureEvery > 0 && day % pictureEvery == 0) {
            cursor.insertText(u"Bild: "_s, plain);
            richtext::insertPicture(cursor, pictureOf(day), pictureTwips);
        }
    }
}
