/*
 * Tests the version helpers: the web addresses, parseVersion turning dotted text into four 16-bit
 * fields, isNewerVersion comparing two such values, versionFromXml reading the version element of
 * the version file, and VersionFileFetch loading that file over HTTP. Fetch tests point the
 * version-file address at a LocalHttpServer, or at an unreachable address, and watch the finished
 * signal with a QSignalSpy. cleanup resets the address and time-out overrides so no test carries
 * them into the next. Every kind of failure, from HTTP errors to malformed XML, is expected to
 * show as the text 0.0.0.0.
 */
#include "helpers/onlineversion.h"
#include "localhttpserver.h"
#include "testapplication.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

// Registers both types so QTest data columns and QFETCH can hold them.
Q_DECLARE_METATYPE(TDateiVersionInfo)
Q_DECLARE_METATYPE(LocalHttpServer::Answer)

namespace {

// Builds a version from its four fields in the order major, minor, release, build.
TDateiVersionInfo v(std::uint16_t major, std::uint16_t minor, std::uint16_t release, std::uint16_t build)
{
    return TDateiVersionInfo{major, minor, release, build};
}

} // namespace

namespace QTest {
// Lets QCOMPARE print a mismatch as dotted text; QTest frees the copy that qstrdup makes.
template <> char* toString(const TDateiVersionInfo& version)
{
    return qstrdup(QByteArray::number(version.Major) + '.' + QByteArray::number(version.Minor) + '.' +
                   QByteArray::number(version.Release) + '.' + QByteArray::number(version.Build));
}
} // namespace QTest

// The version file, the version text and one fetch from a local server.
class TstOnlineVersion : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void addressesAreHttpsOnHostNames();
    void parseVersion_data();
    void parseVersion();
    void newer_data();
    void newer();
    void versionFromXml_data();
    void versionFromXml();
    void fetch_data();
    void fetch();
    void slowServerTimesOut();
    void abortedFetchSaysNothing();
};

void TstOnlineVersion::cleanup()
{
    // An empty URL and a time-out of 0 undo the test overrides, so no test's server address or
    // short time-out carries over.
    orvikweb::setVersionFileUrlForTesting({});
    VersionFileFetch::setTimeoutForTesting(0);
}

void TstOnlineVersion::addressesAreHttpsOnHostNames()
{
    for (const QUrl& url : {orvikweb::versionFileUrl(), orvikweb::setupDownloadUrl(), orvikweb::webSiteUrl()}) {
        QCOMPARE(url.scheme(), u"https"_s);
        QVERIFY2(QHostAddress(url.host()).isNull(), qPrintable(url.host())); // a name, never an address
    }
    QCOMPARE(orvikweb::versionFileUrl().path(), u"/orvik/download/versionorvik.xml"_s);
    QCOMPARE(orvikweb::setupDownloadUrl().path(), u"/orvik/download/Orvik2Setup.exe"_s);
    // The version file and the setup download come from the same host.
    QCOMPARE(orvikweb::versionFileUrl().host(), orvikweb::setupDownloadUrl().host());
    QCOMPARE(orvikweb::webSiteUrl().host(), orvikweb::webSiteHost());
}

void TstOnlineVersion::parseVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TDateiVersionInfo>("expected");
    QTest::newRow("full") << u"2.0.0.10"_s << v(2, 0, 0, 10);
    QTest::newRow("two parts") << u"2.1"_s << v(2, 0, 0, 0);
    QTest::newRow("five parts") << u"2.0.0.10.5"_s << v(2, 0, 0, 0);
    QTest::newRow("letter first") << u"x.1.2.3"_s << v(0, 0, 0, 0);
    // Each part keeps its low 16 bits: 70000 minus 65536 gives 4464, 65537 gives 1, and -1 gives
    // 65535; a value needing more than 32 bits, such as 4294967296, counts as not a number.
    QTest::newRow("low 16 bits") << u"70000.0.0.0"_s << v(4464, 0, 0, 0);
    QTest::newRow("low 16 bits of build") << u"1.2.3.65537"_s << v(1, 2, 3, 1);
    QTest::newRow("empty") << QString() << v(0, 0, 0, 0);
    QTest::newRow("empty part") << u"1..2.3"_s << v(1, 0, 0, 0);
    QTest::newRow("empty build") << u"1.2.3."_s << v(1, 2, 3, 0);
    QTest::newRow("letter in release") << u"1.2.x.4"_s << v(1, 2, 0, 0);
    QTest::newRow("trailing blank") << u"2.0.0.10 "_s << v(2, 0, 0, 0);
    QTest::newRow("negative keeps low bits") << u"-1.0.0.0"_s << v(65535, 0, 0, 0);
    QTest::newRow("beyond 32 bits") << u"4294967296.1.1.1"_s << v(0, 0, 0, 0);
    QTest::newRow("sign alone") << u"+.1.1.1"_s << v(0, 0, 0, 0);
    // Only ASCII digits count; an Arabic-Indic digit makes the first part invalid and the whole
    // result zero.
    QTest::newRow("arabic digits") << u"\u0662.0.0.0"_s << v(0, 0, 0, 0);
}

void TstOnlineVersion::parseVersion()
{
    QFETCH(QString, text);
    QFETCH(TDateiVersionInfo, expected);
    QCOMPARE(::parseVersion(text), expected);
}

void TstOnlineVersion::newer_data()
{
    QTest::addColumn<TDateiVersionInfo>("online");
    QTest::addColumn<TDateiVersionInfo>("installed");
    QTest::addColumn<bool>("newer");
    // The fields are compared in the order major, minor, release, build, and the first difference
    // decides; an equal version is not newer.
    QTest::newRow("equal") << v(2, 0, 0, 10) << v(2, 0, 0, 10) << false;
    QTest::newRow("newer release") << v(2, 0, 1, 0) << v(2, 0, 0, 10) << true;
    QTest::newRow("older") << v(1, 9, 9, 20) << v(2, 0, 0, 10) << false;
    QTest::newRow("newer major") << v(3, 0, 0, 0) << v(2, 9, 9, 9) << true;
    QTest::newRow("newer build") << v(2, 0, 0, 11) << v(2, 0, 0, 10) << true;
    QTest::newRow("older build") << v(2, 0, 0, 9) << v(2, 0, 0, 10) << false;
    QTest::newRow("nothing read") << v(0, 0, 0, 0) << v(0, 0, 0, 0) << false;
    QTest::newRow("no installed version") << v(0, 0, 0, 1) << v(0, 0, 0, 0) << true;
}

void TstOnlineVersion::newer()
{
    QFETCH(TDateiVersionInfo, online);
    QFETCH(TDateiVersionInfo, installed);
    QFETCH(bool, newer);
    QCOMPARE(isNewerVersion(online, installed), newer);
}

void TstOnlineVersion::versionFromXml_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("version file") << LocalHttpServer::versionFile("2.0.1.0") << u"2.0.1.0"_s;
    // Whitespace around the text, including newlines, is trimmed.
    QTest::newRow("blanks around") << QByteArray("<Orvik><Version>\n  2.0.1.0\n</Version></Orvik>") << u"2.0.1.0"_s;
    // Only the first Version child directly under the root counts; comments and other children
    // before it are skipped, and later Version elements are ignored.
    QTest::newRow("other children first")
        << QByteArray("<Orvik><Name>Orvik</Name><!-- x --><Version>3.0.0.0</Version><Version>4.0.0.0</Version></Orvik>")
        << u"3.0.0.0"_s;
    QTest::newRow("deeper version ignored")
        << QByteArray("<Orvik><Neu><Version>9.0.0.0</Version></Neu><Version>3.1.0.0</Version></Orvik>") << u"3.1.0.0"_s;
    const QString utf16 = u"\uFEFF<Orvik><Version>2.1</Version></Orvik>"_s;
    // UTF-16 bytes in the machine's byte order with a byte-order mark, so the reader has to detect
    // the encoding from the bytes.
    QTest::newRow("UTF-16") << QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2) << u"2.1"_s;
    QTest::newRow("empty version") << QByteArray("<Orvik><Version/></Orvik>") << QString();
    QTest::newRow("no version child") << QByteArray("<Orvik><Versions>2.0.1.0</Versions></Orvik>") << u"0.0.0.0"_s;
    QTest::newRow("other top element") << QByteArray("<Update><Version>2.0.1.0</Version></Update>") << u"0.0.0.0"_s;
    QTest::newRow("empty") << QByteArray() << u"0.0.0.0"_s;
    QTest::newRow("not closed") << QByteArray("<Orvik><Version>2.0.1.0</Version>") << u"0.0.0.0"_s;
    QTest::newRow("garbage after") << QByteArray("<Orvik><Version>2.0.1.0</Version></Orvik><Orvik/>") << u"0.0.0.0"_s;
    QTest::newRow("HTML page") << QByteArray("<html><body>Not found</body></html>") << u"0.0.0.0"_s;
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe<Orvik>\x01\x02", 12) << u"0.0.0.0"_s;
    // The rows expect a DOCTYPE anywhere in the document, with or without entities, to make the
    // whole read fail.
    QTest::newRow("internal entity")
        << QByteArray("<!DOCTYPE Orvik [<!ENTITY v \"2.0.1.0\">]><Orvik><Version>&v;</Version></Orvik>")
        << u"0.0.0.0"_s;
    QTest::newRow("external entity")
        << QByteArray("<!DOCTYPE Orvik [<!ENTITY v SYSTEM \"file:///etc/hostname\">]><Orvik><Version>&v;</Version>"
                      "</Orvik>")
        << u"0.0.0.0"_s;
    QTest::newRow("doctype alone") << QByteArray("<!DOCTYPE Orvik><Orvik><Version>2.0.1.0</Version></Orvik>")
                                   << u"0.0.0.0"_s;
    QTest::newRow("undeclared entity") << QByteArray("<Orvik><Version>&v;</Version></Orvik>") << u"0.0.0.0"_s;
    QTest::newRow("doctype inside the version")
        << QByteArray("<Orvik><Version><!DOCTYPE v></Version></Orvik>") << u"0.0.0.0"_s;
    QTest::newRow("entity declared inside the version")
        << QByteArray("<Orvik><Version><!DOCTYPE v [<!ENTITY e \"9.9.9.9\">]>&e;</Version></Orvik>") << u"0.0.0.0"_s;
    QTest::newRow("doctype in a child of the version")
        << QByteArray("<Orvik><Version><a><!DOCTYPE v></a>2.0.1.0</Version></Orvik>") << u"0.0.0.0"_s;
    QTest::newRow("doctype after the version")
        << QByteArray("<Orvik><Version>2.0.1.0</Version><!DOCTYPE v></Orvik>") << u"0.0.0.0"_s;
    // The version text is the joined character data of all descendants, comments left out: 2 plus
    // .0 plus . plus 1.0 gives 2.0.1.0.
    QTest::newRow("text of children, comment and CDATA")
        << QByteArray("<Orvik><Version><a>2</a>.0<!-- x -->.<![CDATA[1.0]]></Version></Orvik>") << u"2.0.1.0"_s;
    QByteArray deep = "<Orvik>";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    // 100000 unclosed nested elements have to end in the failure text.
    QTest::newRow("deeply nested") << deep << u"0.0.0.0"_s;
    // 4 << 20 is 4194304 digits, and the test expects versionFromXml to return all of them.
    QTest::newRow("huge") << (QByteArray("<Orvik><Version>") + QByteArray(4 << 20, '1') + "</Version></Orvik>")
                          << QString(4 << 20, u'1');
}

void TstOnlineVersion::versionFromXml()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QCOMPARE(::versionFromXml(content), expected);
}

void TstOnlineVersion::fetch_data()
{
    QTest::addColumn<LocalHttpServer::Answer>("answer");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("expected");
    using Answer = LocalHttpServer::Answer;
    QTest::newRow("found") << Answer::of(200, LocalHttpServer::versionFile("2.0.1.0")) << true << u"2.0.1.0"_s;
    // With reachable false, the address is unreachableUrl(), so the server sees no request and the
    // answer is never sent.
    QTest::newRow("unreachable") << Answer{} << false << u"0.0.0.0"_s;
    QTest::newRow("not found") << Answer::of(404, LocalHttpServer::versionFile("2.0.1.0")) << true << u"0.0.0.0"_s;
    QTest::newRow("server error") << Answer::of(500, LocalHttpServer::versionFile("2.0.1.0")) << true << u"0.0.0.0"_s;
    QTest::newRow("malformed") << Answer::of(200, "<Orvik><Version>2.0.1.0") << true << u"0.0.0.0"_s;
    QTest::newRow("no HTTP") << Answer::bytes("SSH-2.0-OpenSSH\r\n") << true << u"0.0.0.0"_s;
    // The body is longer than kMaxBytes by the size of the version file, so the size limit must
    // reject it whether or not a length is sent.
    QByteArray big = LocalHttpServer::versionFile("2.0.1.0") + QByteArray(VersionFileFetch::kMaxBytes, ' ');
    QTest::newRow("oversized") << Answer::of(200, big) << true << u"0.0.0.0"_s;
    QTest::newRow("oversized without length") << Answer::unsized(big) << true << u"0.0.0.0"_s;
    // A body sent without a length that stays under the limit is read to the end of the connection
    // and parsed normally.
    QTest::newRow("without length") << Answer::unsized(LocalHttpServer::versionFile("3.0")) << true << u"3.0"_s;
}

void TstOnlineVersion::fetch()
{
    QFETCH(LocalHttpServer::Answer, answer);
    QFETCH(bool, reachable);
    QFETCH(QString, expected);
    LocalHttpServer server;
    server.setAnswer(answer);
    orvikweb::setVersionFileUrlForTesting(reachable ? server.url() : LocalHttpServer::unreachableUrl());

    VersionFileFetch fetch;
    QSignalSpy finished(&fetch, &VersionFileFetch::finished);
    fetch.start();
    // 4000 ms is only an upper bound; the wait returns as soon as finished is emitted.
    QVERIFY(finished.wait(4000));
    // Nothing comes twice: not from the reply, once it is gone, nor from anything still queued.
    QTRY_VERIFY(fetch.findChildren<QNetworkReply*>().isEmpty());
    // Runs whatever is still queued, so a late second finished would show up in the count.
    drainEvents();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toString(), expected);
    // Qt's transport may ask again when a connection ends before or instead of
    // a length it could check: once more on the wire, still one fetch.
    const QByteArray tag = QTest::currentDataTag();
    if (tag == "no HTTP" || tag.endsWith("without length"))
        QVERIFY(server.requests() >= 1);
    else
        QCOMPARE(server.requests(), reachable ? 1 : 0);
    // The request path is the version file's path, also on the local server.
    if (reachable)
        QCOMPARE(server.paths().at(0), QByteArray("/orvik/download/versionorvik.xml"));
}

void TstOnlineVersion::slowServerTimesOut()
{
    LocalHttpServer server;
    server.setAnswer(LocalHttpServer::Answer::silence());
    orvikweb::setVersionFileUrlForTesting(server.url());
    // A 300 ms time-out keeps the test short; the halfway timer at 150 ms checks that the fetch is
    // still waiting at that point.
    VersionFileFetch::setTimeoutForTesting(300);

    VersionFileFetch fetch;
    QSignalSpy finished(&fetch, &VersionFileFetch::finished);
    // The event loop goes on while the server keeps silent: a timer due
    // halfway through the time-out fires while the fetch still waits. Qt fires
    // due timers in the order they fell due, and the time-out, a coarse timer
    // started after this one, is at most 5 % early.
    bool waitingHalfway = false;
    QTimer halfway;
    halfway.setSingleShot(true);
    halfway.setTimerType(Qt::PreciseTimer);
    connect(&halfway, &QTimer::timeout, this, [&] { waitingHalfway = fetch.running() && finished.isEmpty(); });
    QElapsedTimer clock;
    clock.start();
    halfway.start(150);
    fetch.start();
    QVERIFY(finished.wait(4000));
    // 270 ms is 90 % of 300, below the 285 ms that a 5 % early timer can reach.
    QVERIFY(clock.elapsed() >= 270); // a coarse timer may be 5 % early
    QVERIFY(waitingHalfway);
    QCOMPARE(finished.at(0).at(0).toString(), u"0.0.0.0"_s);
    // The time-out does not retry: exactly one request reached the server.
    QCOMPARE(server.requests(), 1);
}

void TstOnlineVersion::abortedFetchSaysNothing()
{
    LocalHttpServer server;
    server.setAnswer(LocalHttpServer::Answer::silence());
    orvikweb::setVersionFileUrlForTesting(server.url());
    VersionFileFetch fetch;
    QSignalSpy finished(&fetch, &VersionFileFetch::finished);
    fetch.start();
    // The abort comes only once the server has the request, so the reply is really in flight.
    QTRY_COMPARE(server.requests(), 1);
    fetch.abort();
    QVERIFY(!fetch.running());
    // Neither the reply, once gone, nor the time-out says anything.
    QTRY_VERIFY(fetch.findChildren<QNetworkReply*>().isEmpty());
    // Waiting past the default time-out shows that abort also stopped the time-out timer.
    waitPast(VersionFileFetch::kTimeoutMs);
    QVERIFY(finished.isEmpty());
}

ORVIK_TEST_GUILESS_MAIN(TstOnlineVersion)
#include "tst_onlineversion.moc"
