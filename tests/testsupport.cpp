#include "testsupport.h"

#include "helpers/sysco.h"

#include <QDir>
#include <QFile>

TestProgramFolder::TestProgramFolder(bool withTemplate)
{
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("bin"));
    root.mkpath(QStringLiteral("dbBase"));
    root.mkpath(QStringLiteral("hilfe"));
    if (withTemplate) {
        QFile::copy(QStringLiteral(ORVIK_TEMPLATE_DB), templateFile());
        QFile(templateFile()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    setProgrammDateiForTesting(path(QStringLiteral("bin/orvik")));
}

TestProgramFolder::~TestProgramFolder()
{
    setProgrammDateiForTesting(QString());
}
