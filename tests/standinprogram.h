#pragma once

#include "testsupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

// A program of the test's own in a folder of its own: a script that records
// the arguments of every call and then ends with the status set last. While
// it is held, each call waits after recording until it is released, as an
// opener does that waits on its viewer. Put first on PATH, it stands in for
// the desktop's program of that name; PATH is put back at its end.
class StandInProgram
{
public:
    explicit StandInProgram(const QString& name) : m_program(m_dir.filePath(name))
    {
        QDir(m_dir.path()).mkdir(u"calls"_s);
        setStatus(0);
        const QByteArray dir = QFile::encodeName(m_dir.path());
        QFile script(m_program);
        if (!script.open(QIODevice::WriteOnly))
            return;
        // Each call writes its own record, named by its process id, in one go.
        script.write("#!/bin/sh\n"
                     "dir='" +
                     dir +
                     "'\n"
                     "printf '%s\\0' \"$@\" > \"$dir/calls/$$.part\" && mv \"$dir/calls/$$.part\" \"$dir/calls/$$\"\n"
                     "while [ -e \"$dir/hold\" ]; do sleep 0.02; done\n"
                     "read status < \"$dir/status\"\n"
                     "exit \"$status\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    ~StandInProgram()
    {
        release();
        if (m_onPath)
            qputenv("PATH", m_oldPath);
    }

    StandInProgram(const StandInProgram&) = delete;
    StandInProgram& operator=(const StandInProgram&) = delete;

    QString folder() const { return m_dir.path(); }
    QString program() const { return m_program; }

    // Puts its folder first on PATH; `only`: nothing else is on it.
    void putOnPath(bool only = false)
    {
        if (!m_onPath)
            m_oldPath = qgetenv("PATH");
        m_onPath = true;
        qputenv("PATH", only ? QFile::encodeName(m_dir.path()) : QFile::encodeName(m_dir.path()) + ':' + m_oldPath);
    }

    void setStatus(int status)
    {
        QFile file(m_dir.filePath(u"status"_s));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::number(status) + '\n');
    }

    void hold() { QFile(m_dir.filePath(u"hold"_s)).open(QIODevice::WriteOnly); }
    void release() { QFile::remove(m_dir.filePath(u"hold"_s)); }

    // The arguments of every call so far, in the order the calls started
    // (process ids rise in that order).
    QList<QStringList> calls() const
    {
        QDir dir(m_dir.filePath(u"calls"_s));
        QList<qint64> ids;
        for (const QString& name : dir.entryList(QDir::Files)) {
            bool number = false;
            const qint64 id = name.toLongLong(&number);
            if (number)
                ids << id;
        }
        std::sort(ids.begin(), ids.end());
        QList<QStringList> result;
        for (qint64 id : ids) {
            QFile file(dir.filePath(QString::number(id)));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QStringList arguments;
            const QList<QByteArray> parts = file.readAll().split('\0');
            for (qsizetype i = 0; i + 1 < parts.size(); ++i) // every argument ends with a NUL
                arguments << QString::fromUtf8(parts.at(i));
            result << arguments;
        }
        return result;
    }

    void forgetCalls()
    {
        QDir dir(m_dir.filePath(u"calls"_s));
        for (const QString& name : dir.entryList(QDir::Files))
            dir.remove(name);
    }

private:
    QTemporaryDir m_dir;
    QString m_program;
    QByteArray m_oldPath;
    bool m_onPath = false;
};
