#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>

// Test code only: every test file uses these literals.
using namespace Qt::StringLiterals;

// The text of each page of a PDF file, read back with pdftotext (empty when
// it cannot run).
inline QStringList pdfPageTexts(const QString& file)
{
    QProcess process;
    process.start(u"pdftotext"_s, {u"-layout"_s, file, u"-"_s});
    if (!process.waitForFinished(30000))
        return {};
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The words of a PDF file with their boxes in points, read back with
// pdftotext -bbox (empty when it cannot run).
struct PdfWord
{
    int page = 0; // from 0
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

inline QList<PdfWord> pdfWords(const QString& file)
{
    QProcess process;
    process.start(u"pdftotext"_s, {u"-bbox"_s, file, u"-"_s});
    if (!process.waitForFinished(30000))
        return {};
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression tag(
        uR"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    QList<PdfWord> words;
    int page = -1;
    for (const QRegularExpressionMatch& m : tag.globalMatch(html)) {
        if (m.captured(0).startsWith(u"<page"_s)) {
            ++page;
            continue;
        }
        words.append({page, m.captured(5).replace(u"&amp;"_s, u"&"_s), m.captured(1).toDouble(),
                      m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}

// One page of a PDF file as an image at `dpi`, drawn by pdftoppm (null when
// it cannot run).
inline QImage pdfPageImage(const QString& file, int page, int dpi)
{
    QProcess process;
    process.start(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, QString::number(dpi), u"-f"_s, QString::number(page + 1), u"-l"_s,
                                  QString::number(page + 1), file});
    if (!process.waitForFinished(30000))
        return {};
    return QImage::fromData(process.readAllStandardOutput(), "PNG");
}

// The pixel sizes of the pictures in a PDF file, in the order of its pages,
// read back with pdfimages (empty when it cannot run).
inline QList<QSize> pdfImageSizes(const QString& file)
{
    QProcess process;
    process.start(u"pdfimages"_s, {u"-list"_s, file});
    if (!process.waitForFinished(30000))
        return {};
    QList<QSize> sizes;
    // page num type width height ...; two lines of heading.
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines.mid(2)) {
        const QStringList columns = line.simplified().split(u' ');
        if (columns.size() > 4 && columns.at(2) == u"image"_s)
            sizes << QSize(columns.at(3).toInt(), columns.at(4).toInt());
    }
    return sizes;
}
