#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// Test code only: every test file uses these literals.
using namespace Qt::StringLiterals;

// A fresh program folder laid out as the program finds its files:
// <root>/bin/orvik (pretend), <root>/dbBase/Orvik.abs, <root>/hilfe.
class TestProgramFolder
{
public:
    explicit TestProgramFolder(bool withTemplate = true);
    ~TestProgramFolder();

    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    QString databaseFile() const { return path(u"data/Datenbank/Orvik.abs"_s); }
    QString templateFile() const { return path(u"dbBase/Orvik.abs"_s); }

private:
    QTemporaryDir m_dir;
};
