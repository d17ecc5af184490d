#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A fresh program folder laid out as the program finds its files:
// <root>/bin/orvik (pretend), <root>/dbBase/Orvik.abs, <root>/hilfe.
class TestProgramFolder
{
public:
    explicit TestProgramFolder(bool withTemplate = true);
    ~TestProgramFolder();

    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    QString databaseFile() const { return path(QStringLiteral("data/Datenbank/Orvik.abs")); }
    QString templateFile() const { return path(QStringLiteral("dbBase/Orvik.abs")); }

private:
    QTemporaryDir m_dir;
};
