#include "helpers/sysco.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <cstring>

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
    QDir::setCurrent(QDir::tempPath());
    const QString data = ProgrammRelativerPfad(QStringLiteral("../data"));
    QCOMPARE(data, QDir::cleanPath(folder.root() + QStringLiteral("/data")));
    // The program folder stays the current folder afterwards.
    QCOMPARE(QDir::current().absolutePath(), QDir::cleanPath(folder.path(QStringLiteral("bin"))));
    // Windows-style separators in the relative path are understood too.
    QCOMPARE(ProgrammRelativerPfad(QStringLiteral("..\\dbBase")),
             QDir::cleanPath(folder.root() + QStringLiteral("/dbBase")));
    // An absolute path comes back normalised only.
    QCOMPARE(ProgrammRelativerPfad(QStringLiteral("/tmp/./x/../y")), QStringLiteral("/tmp/y"));
}

void TstSysco::pathWithSeparator_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("without") << QStringLiteral("/a/b") << QStringLiteral("/a/b/");
    QTest::newRow("with") << QStringLiteral("/a/b/") << QStringLiteral("/a/b/");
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
    QVERIFY(docs.isEmpty() || docs.endsWith(QLatin1Char('/')));
}

void TstSysco::versionOfProgramFile()
{
    QCOMPARE(DateiVersion(QStringLiteral(ORVIK_PROGRAM_FILE)), QStringLiteral("2.0.0.10"));
    const TDateiVersionInfo v = DateiVersionInfo(QStringLiteral(ORVIK_PROGRAM_FILE));
    QCOMPARE(v, (TDateiVersionInfo{2, 0, 0, 10}));
}

void TstSysco::versionOfFilesWithout_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("missing") << QStringLiteral("/nonexistent/orvik");
    QTest::newRow("folder") << QDir::tempPath();
    // This test links the same helpers but carries no version of its own.
    QTest::newRow("test binary") << QCoreApplication::applicationFilePath();
    QTest::newRow("template database") << QStringLiteral(ORVIK_TEMPLATE_DB);
}

void TstSysco::versionOfFilesWithout()
{
    QFETCH(QString, file);
    QCOMPARE(DateiVersion(file), QStringLiteral("0.0.0.0"));
}

void TstSysco::versionFoundAcrossReadBlocks()
{
    // A version block that straddles the reader's 1 MiB block boundary.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prog"));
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
    bytes.append(100, 'y');
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QCOMPARE(DateiVersion(path), QStringLiteral("3.4.5.65535"));
}

QTEST_GUILESS_MAIN(TstSysco)
#include "tst_sysco.moc"
