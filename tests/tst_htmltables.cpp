// Deeply nested tables in HTML from other programs are flattened before Qt
// lays them out; everything else of the HTML stays as it is.

#include "richtext/htmltables.h"
#include "richtexttests.h"
#include "testapplication.h"

#include <QAbstractTextDocumentLayout>
#include <QtTest>

using namespace richtext;
using namespace richtexttests;

class TstHtmlTables : public QObject
{
    Q_OBJECT

private slots:
    void shallowHtmlStaysAsItIs_data();
    void shallowHtmlStaysAsItIs();
    void deepTablesKeepFourLevelsAndEveryCell_data();
    void deepTablesKeepFourLevelsAndEveryCell();
    void markupThatOnlyLooksLikeTables();
    void textLeftBesideADroppedTagStaysText();
};

void TstHtmlTables::shallowHtmlStaysAsItIs_data()
{
    QTest::addColumn<QString>("html");
    QTest::newRow("no tables") << u"<p>Hallo <b>Welt</b></p>"_s;
    QTest::newRow("four levels") << nestedTablesHtml(4);
    QTest::newRow("many tables side by side")
        << u"<table><tr><td>1</td></tr></table>"_s.repeated(10) + u"<p>Ende</p>"_s;
}

void TstHtmlTables::shallowHtmlStaysAsItIs()
{
    QFETCH(QString, html);
    QCOMPARE(flattenDeepTables(html), html);
}

void TstHtmlTables::deepTablesKeepFourLevelsAndEveryCell_data()
{
    QTest::addColumn<int>("depth");
    QTest::newRow("5") << 5;
    QTest::newRow("20") << 20;
    QTest::newRow("500") << 500;
}

void TstHtmlTables::deepTablesKeepFourLevelsAndEveryCell()
{
    QFETCH(int, depth);
    QTextDocument document;
    document.setHtml(flattenDeepTables(nestedTablesHtml(depth)));
    (void)document.documentLayout()->documentSize(); // never ends for deep tables
    QCOMPARE(tableDepth(document.rootFrame()), 4);
    QStringList words{u"vorher"_s};
    for (int i = 0; i < depth; ++i)
        words.append(u"a%1"_s.arg(i));
    words << u"innen"_s << u"nachher"_s;
    QVERIFY(containsInOrder(document.toPlainText(), words));
}

void TstHtmlTables::markupThatOnlyLooksLikeTables()
{
    // Tables named in comments, scripts and attribute values count for
    // nothing; upper-case tags, unclosed cells and tables, stray end tags and
    // quoted '>' are read as a browser reads them.
    const QString deep = nestedTablesHtml(6);
    const QString noise =
        u"<!-- <table><table><table><table><table> --><script>var t = '<table><table><table><table><table>';</script>"
        "<p title=\"a > <table>\">x</p></table></table>"_s;
    const QString html = noise + deep;
    QCOMPARE(flattenDeepTables(html).left(noise.size()), noise);
    QTextDocument withNoise;
    withNoise.setHtml(flattenDeepTables(html));
    QCOMPARE(tableDepth(withNoise.rootFrame()), 4);

    const QString shouting = u"<TABLE><TR><TD>1<TABLE><TR><TD>2<TABLE><TR><TD>3<TABLE><TR><TD>4<TABLE><TR><TD>5"
                             "<TABLE><TR><TD>6<TD>7</TABLE>8"_s;
    QTextDocument document;
    document.setHtml(flattenDeepTables(shouting));
    (void)document.documentLayout()->documentSize();
    QVERIFY(tableDepth(document.rootFrame()) <= 4);
    QVERIFY(containsInOrder(document.toPlainText(), {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s}));
}

void TstHtmlTables::textLeftBesideADroppedTagStaysText()
{
    // A '<' that is text, right before a table too deep: with the table's
    // tag left out it must not start a tag with the text after it (found by
    // fuzzing: flattening again changed the HTML).
    const QString html = u"<table><tr><td>1<table><tr><td>2<table><tr><td>3<table><tr><td>4<<table>table>z"_s;
    const QString flat = flattenDeepTables(html);
    QCOMPARE(flattenDeepTables(flat), flat);
    QTextDocument document;
    document.setHtml(flat);
    QVERIFY2(document.toPlainText().contains(u"4<table>z"_s), qPrintable(document.toPlainText()));
    QCOMPARE(tableDepth(document.rootFrame()), 4);
}

ORVIK_TEST_MAIN(TstHtmlTables)
#include "tst_htmltables.moc"
