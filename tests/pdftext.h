#pragma once

#include <QList>
#include <QProcess>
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
