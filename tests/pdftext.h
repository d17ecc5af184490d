#pragma once

#include <QProcess>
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
