/*
 * Lays out a temporary program folder with bin, dbBase and hilfe and, unless told otherwise, a
 * copy of the template database. For as long as the folder lives, the program's own file points
 * into the folder and its version check is kept on this machine. The destructor clears the program
 * file again.
 */
#include "testsupport.h"

#include "helpers/onlineversion.h"
#include "helpers/sysco.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Nobody listens there: a test that shows the splash checks the version
// without leaving this machine.
void keepVersionCheckLocal()
{
    orvikweb::setVersionFileUrlForTesting(QUrl(u"http://127.0.0.1:1/orvik/download/versionorvik.xml"_s));
}

} // namespace

TestProgramFolder::TestProgramFolder(bool withTemplate)
{
    QDir root(m_dir.path());
    root.mkpath(u"bin"_s);
    root.mkpath(u"dbBase"_s);
    root.mkpath(u"hilfe"_s);
    if (withTemplate) {
        QFile::copy(QString::fromUtf8(ORVIK_TEMPLATE_DB), templateFile());
        // The copy keeps the permissions of its source, so owner read and write are set to let
        // tests change the template.
        QFile(templateFile()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    setProgramFileForTesting(path(u"bin/orvik"_s));
    keepVersionCheckLocal();
}

TestProgramFolder::~TestProgramFolder()
{
    setProgramFileForTesting(QString());
    keepVersionCheckLocal();
}
