/*
 * Tests three file helpers. AcrobatReaderPfad finds the Acrobat Reader executable from faked
 * registry keys, DateiLoeschen deletes one file, and DateienLoeschen deletes the files of a folder
 * that match a mask. The registry is faked per data row by setKeysForTesting and cleared after
 * each test. The deletion cases build their files in a temporary directory.
 */
#include "helpers/files.h"
#include "helpers/registry.h"
#include "testapplication.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

class TstFiles : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void readerPathByKeyOrder_data();
    void readerPathByKeyOrder();
    void deleteOneFile();
    void deleteByMask_data();
    void deleteByMask();
    void deleteNothingWithoutFolderOrMask();
    void queuedActionsWaitForTheDeletion();
};

namespace {

using Keys = QMap<std::pair<registry::Root, QString>, QString>;
// The rows below show the lookup order: the 5.0 key, then 4.0, then the Acrobat key.
const auto kReader5 = std::pair{registry::Root::LocalMachine, u"SOFTWARE\\Adobe\\Acrobat Reader\\5.0\\InstallPath"_s};
const auto kReader4 = std::pair{registry::Root::LocalMachine, u"SOFTWARE\\Adobe\\Acrobat Reader\\4.0\\InstallPath"_s};
const auto kAcrobat = std::pair{registry::Root::ClassesRoot, u"Software\\Adobe\\Acrobat\\Exe"_s};

// Creates a one-byte file; a failed open fails the running test.
void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

void TstFiles::cleanup()
{
    // Clearing the fake keys keeps one row's registry from leaking into the next test.
    registry::setKeysForTesting({});
}

void TstFiles::readerPathByKeyOrder_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("path");
    QTest::newRow("none registered") << Keys{} << QString();
    // The value is trimmed and the executable name joined on, so " /opt/Reader 5 " becomes
    // "/opt/Reader 5/AcroRd32.exe"; the 4.0 row shows that a trailing slash is not doubled.
    QTest::newRow("5.0") << Keys{{kReader5, u" /opt/Reader 5 "_s}, {kReader4, u"/opt/r4"_s}}
                         << u"/opt/Reader 5/AcroRd32.exe"_s;
    QTest::newRow("4.0 only") << Keys{{kReader4, u"/opt/r4/"_s}, {kAcrobat, u"/opt/acro"_s}}
                              << u"/opt/r4/AcroRd32.exe"_s;
    // A key that exists but holds only blanks stops the search instead of falling through to the
    // next key.
    QTest::newRow("empty 5.0 ends the search")
        << Keys{{kReader5, u"  "_s}, {kReader4, u"/opt/r4"_s}, {kAcrobat, u"x"_s}} << QString();
    // The Acrobat value is only trimmed: its quotes stay and no file name is added.
    QTest::newRow("Acrobat taken unchanged")
        << Keys{{kAcrobat, u" \"/opt/Acrobat/acro\" "_s}} << u"\"/opt/Acrobat/acro\""_s;
    QTest::newRow("empty 4.0 ends the search too") << Keys{{kReader4, QString()}, {kAcrobat, u"x"_s}} << QString();
    QTest::newRow("5.0 before the Acrobat key")
        << Keys{{kReader5, u"/opt/r5"_s}, {kAcrobat, u"/opt/acro"_s}} << u"/opt/r5/AcroRd32.exe"_s;
}

void TstFiles::readerPathByKeyOrder()
{
    QFETCH(Keys, keys);
    QFETCH(QString, path);
    registry::setKeysForTesting(keys);
    QCOMPARE(AcrobatReaderPfad(), path);
}

void TstFiles::deleteOneFile()
{
    QTemporaryDir dir;
    const QString readOnly = dir.filePath(u"schreibgeschützt.rtf"_s);
    touch(readOnly);
    // The file is readable by its owner only, yet the helper still removes it.
    QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
    QVERIFY(DateiLoeschen(readOnly));
    QVERIFY(!QFile::exists(readOnly));
    // Deleting a file that does not exist reports failure.
    QVERIFY(!DateiLoeschen(dir.filePath(u"fehlt.rtf"_s)));
}

void TstFiles::deleteByMask_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("left");
    const QStringList all{u".versteckt.rtf"_s, u"Bericht_01.rtf"_s, u"Orvik.abs"_s, u"ohne_endung"_s, u"unterordner"_s};
    // *.* takes files with and without an extension, including the read-only one, but not the
    // hidden dot file or the subfolder, whose own file is checked below.
    QTest::newRow("every file") << u"*.*"_s << QStringList{u".versteckt.rtf"_s, u"unterordner"_s};
    QTest::newRow("report files") << u"*.rtf"_s
                                  << QStringList{u".versteckt.rtf"_s, u"Orvik.abs"_s, u"ohne_endung"_s,
                                                 u"unterordner"_s};
}

void TstFiles::deleteByMask()
{
    QFETCH(QString, mask);
    QFETCH(QStringList, left);
    QTemporaryDir dir;
    for (const QString& name : {u".versteckt.rtf"_s, u"Bericht_01.rtf"_s, u"Orvik.abs"_s, u"ohne_endung"_s})
        touch(dir.filePath(name));
    QVERIFY(QFile::setPermissions(dir.filePath(u"Orvik.abs"_s), QFileDevice::ReadOwner));
    QVERIFY(QDir(dir.path()).mkdir(u"unterordner"_s));
    touch(dir.filePath(u"unterordner/drin.rtf"_s));

    DateienLoeschen(dir.path(), mask);

    QDir after(dir.path());
    // Entries are listed by name with hidden ones included, so the dot file sorts first and the
    // expected lists follow that order.
    QCOMPARE(after.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), left);
    QVERIFY(QFile::exists(dir.filePath(u"unterordner/drin.rtf"_s)));
}

void TstFiles::deleteNothingWithoutFolderOrMask()
{
    QTemporaryDir dir;
    touch(dir.filePath(u"a.rtf"_s));
    // An empty mask, a missing folder and an empty folder path each delete nothing.
    DateienLoeschen(dir.path(), QString());
    DateienLoeschen(dir.filePath(u"fehlt"_s), u"*.*"_s);
    DateienLoeschen(QString(), u"*.*"_s);
    QVERIFY(QFile::exists(dir.filePath(u"a.rtf"_s)));
}

void TstFiles::queuedActionsWaitForTheDeletion()
{
    // A click or a timer tick queued meanwhile must not run in the middle of a
    // deletion (or of the reset that closed the database for it).
    QTemporaryDir dir;
    for (int i = 0; i < 20; ++i)
        touch(dir.filePath(u"Bericht_%1.rtf"_s.arg(i)));
    int ran = 0;
    QTimer::singleShot(0, [&ran] { ++ran; });
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&ran] { ++ran; }, Qt::QueuedConnection);
    // The zero-delay timer and the queued call are both posted before the deletion but must still
    // be waiting after it; processing events then runs both.
    DateienLoeschen(dir.path(), u"*.rtf"_s);
    QCOMPARE(ran, 0);
    QVERIFY(QDir(dir.path()).isEmpty());
    drainEvents();
    QCOMPARE(ran, 2);
}

ORVIK_TEST_GUILESS_MAIN(TstFiles)
#include "tst_files.moc"
