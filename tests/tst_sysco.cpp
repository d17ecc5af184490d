/*
 * Tests the path and file-version helpers. They resolve paths against the program folder, append a
 * trailing separator, return the documents folder and read a four-part version out of a file's
 * bytes. The version tests cover the real program, a missing file, a folder, the test binary and
 * the template database, which all give 0.0.0.0. A generated file whose version block crosses a 1
 * MiB read boundary covers the reader's block handling.
 */
#include "helpers/sysco.h"
#include "testapplication.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <cstring>

using namespace Qt::StringLiterals;

class TstSysco : public QObject
{
    Q_OBJECT

private slots:
    void relativePathResolvesAgainstProgramFolder();
    void pathWithSeparator_data();
    void pathWithSeparator();
    void documentsFolderEndsWithSeparator();
    void versionOfProgramFile();
    void versionOfFilesWithout_data();
    void versionOfFilesWithout();
    void versionFoundAcrossReadBlocks();
};

void TstSysco::relativePathResolvesAgainstProgramFolder()
{
    TestProgramFolder folder;
    // The current folder is moved away first, so a correct result cannot come from already being
    // in the program folder.
    QDir::setCurrent(QDir::tempPath());
    const QString data = ProgrammRelativerPfad(u"../data"_s);
    QCOMPARE(data, QDir::cleanPath(folder.root() + u"/data"_s));
    // The program folder stays the current folder afterwards.
    QCOMPARE(QDir::current().absolutePath(), QDir::cleanPath(folder.path(u"bin"_s)));
    // Windows-style separators in the relative path are understood too.
    QCOMPARE(ProgrammRelativerPfad(u"..\\dbBase"_s), QDir::cleanPath(folder.root() + u"/dbBase"_s));
    // An absolute path comes back normalised only.
    QCOMPARE(ProgrammRelativerPfad(u"/tmp/./x/../y"_s), u"/tmp/y"_s);
}

void TstSysco::pathWithSeparator_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // An empty path stays empty instead of becoming a lone separator.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("without") << u"/a/b"_s << u"/a/b/"_s;
    QTest::newRow("with") << u"/a/b/"_s << u"/a/b/"_s;
}

void TstSysco::pathWithSeparator()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(PfadMitBackslash(in), out);
}

void TstSysco::documentsFolderEndsWithSeparator()
{
    const QString docs = EigeneDateienPfad();
    // An empty result is accepted for environments without a documents folder.
    QVERIFY(docs.isEmpty() || docs.endsWith(u'/'));
}

void TstSysco::versionOfProgramFile()
{
    QCOMPARE(DateiVersion(QString::fromUtf8(ORVIK_PROGRAM_FILE)), u"2.0.0.10"_s);
    const TDateiVersionInfo v = DateiVersionInfo(QString::fromUtf8(ORVIK_PROGRAM_FILE));
    // The structured form holds the same four numbers as the string form.
    QCOMPARE(v, (TDateiVersionInfo{2, 0, 0, 10}));
}

void TstSysco::versionOfFilesWithout_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("missing") << u"/nonexistent/orvik"_s;
    QTest::newRow("folder") << QDir::tempPath();
    // This test links the same helpers but carries no version of its own.
    QTest::newRow("test binary") << QCoreApplication::applicationFilePath();
    QTest::newRow("template database") << QString::fromUtf8(ORVIK_TEMPLATE_DB);
}

void TstSysco::versionOfFilesWithout()
{
    QFETCH(QString, file);
    QCOMPARE(DateiVersion(file), u"0.0.0.0"_s);
}

void TstSysco::versionFoundAcrossReadBlocks()
{
    // A version block that straddles the reader's 1 MiB block boundary.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"prog"_s);
    // 1048571 filler bytes, so the version block starts 5 bytes before the 1 MiB mark and the rest
    // of it lands in the next read block.
    QByteArray bytes((1 << 20) - 5, 'x');
    // Made at run time, so that this test's own file holds no version block.
    volatile std::uint32_t mask = 0x33u;
    const FixedFileVersion fixed{(FixedFileVersion::kSignature ^ 0x33u) ^ mask,
                                 (FixedFileVersion::kStructVersion ^ 0x33u) ^ mask,
                                 (3u << 16) | 4u,
                                 (5u << 16) | 65535u,
                                 0,
                                 0};
    bytes.append(reinterpret_cast<const char*>(&fixed), sizeof fixed);
    // Trailing bytes keep the block from sitting at the very end of the file.
    bytes.append(100, 'y');
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QCOMPARE(DateiVersion(path), u"3.4.5.65535"_s);
}

ORVIK_TEST_GUILESS_MAIN(TstSysco)
#include "tst_sysco.moc"
