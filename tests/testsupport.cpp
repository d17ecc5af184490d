#include "testsupport.h"

#include "helpers/sysco.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

TestProgramFolder::TestProgramFolder(bool withTemplate)
{
    QDir root(m_dir.path());
    root.mkpath(u"bin"_s);
    root.mkpath(u"dbBase"_s);
    root.mkpath(u"hilfe"_s);
    if (withTemplate) {
        QFile::copy(QString::fromUtf8(ORVIK_TEMPLATE_DB), templateFile());
        QFile(templateFile()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    setProgramFileForTesting(path(u"bin/orvik"_s));
}

TestProgramFolder::~TestProgramFolder()
{
    setProgramFileForTesting(QString());
}
