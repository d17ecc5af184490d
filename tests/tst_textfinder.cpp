/*
 * Tests richtext::TextFinder, which searches a QTextDocument for placeholder text without regard
 * to case, from a start position that moves forward, and replaces each match in place. The
 * data-driven test turns step strings into findNext, replace, addBold, protect and reset calls on
 * one finder, then compares the plain text and the bold characters. The other tests cover the
 * character format a replacement takes, what a miss leaves behind, the selection after replace,
 * and how the start follows edits made before it. Each test builds its own document and finder, so
 * no state is shared between them.
 */
#include "richtext/textfinder.h"
#include "testapplication.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;

using richtext::TextFinder;

class TstTextFinder : public QObject
{
    Q_OBJECT

private slots:
    void placeholders_data();
    void placeholders();
    void replacementKeepsFirstCharacterFormat();
    void missKeepsStartAndMatch();
    void foundCoversInsertedValue();
    void startFollowsEditsBefore();
};

namespace {

// The characters of the document that are bold, in order.
QString boldText(const QTextDocument& document)
{
    QString bold;
    // Walks every fragment of every block, so a bold value split over several fragments still
    // comes out joined in document order; a document with no bold text gives an empty string,
    // which is what the QString() expectations compare against.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // Uses >= so heavier weights than Bold count too.
            if (it.fragment().charFormat().fontWeight() >= QFont::Bold)
                bold += it.fragment().text();
        }
    }
    return bold;
}

} // namespace

// Steps read "placeholder=value"; a trailing "!" adds bold to the inserted
// value, a leading "*" replaces every following occurrence, "|" resets the
// finder, and a value that starts with "#" goes in by other means (as a
// report text does) and is protected.
void TstTextFinder::placeholders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("expectedBold");

    // The placeholder in the text and the one searched for differ only in case, so a match here
    // shows the search ignores case.
    QTest::newRow("case ignored") << u"Name: %%nameAZUBI%%."_s << QStringList{u"%%NameAzubi%%=Max"_s} << u"Name: Max."_s
                                  << QString();
    QTest::newRow("inside a word") << u"xx%%NameAzubi%%yy"_s << QStringList{u"%%NameAzubi%%=Max"_s} << u"xxMaxyy"_s
                                   << QString();
    QTest::newRow("only the first occurrence")
        << u"%%X%% %%X%%"_s << QStringList{u"%%X%%=1"_s} << u"1 %%X%%"_s << QString();
    // The first step replaces the first %%X%% with "<%%X%%>". The second step finds the second
    // %%X%%, not the copy inside the inserted value, because the search goes on after that value.
    QTest::newRow("search goes on after the inserted value")
        << u"%%X%% %%X%%"_s << QStringList{u"%%X%%=<%%X%%>"_s, u"%%X%%=2"_s} << u"<%%X%%> 2"_s << QString();
    // %%Eins%% is replaced first, which moves the start past it, so the earlier %%Zwei%% is never
    // found again and stays.
    QTest::newRow("placeholder before the last match stays")
        << u"%%Zwei%% %%Eins%%"_s << QStringList{u"%%Eins%%=1"_s, u"%%Zwei%%=2"_s} << u"%%Zwei%% 1"_s << QString();
    QTest::newRow("a miss keeps the start")
        << u"%%Eins%% %%Zwei%%"_s << QStringList{u"%%Eins%%=1"_s, u"%%Fehlt%%=x"_s, u"%%Zwei%%=2"_s} << u"1 2"_s
        << QString();
    // "%%AH%" matches the first five characters of "%%AH%%" and leaves its last "%". After that
    // value, "%Nr%" matches inside "%%Nr%%" from its second character, so "%12%" remains.
    QTest::newRow("half marker leaves one percent sign behind")
        << u"Abschnitt: %%AH%% Nr. %%Nr%%"_s << QStringList{u"%%AH%=1. Hälfte"_s, u"%Nr%=12"_s}
        << u"Abschnitt: 1. Hälfte% Nr. %12%"_s << QString();
    QTest::newRow("empty value removes") << u"a%%Datum1%%b"_s << QStringList{u"%%Datum1%%="_s} << u"ab"_s << QString();
    QTest::newRow("bold inserted value") << u"%%Abschnitt%% und %%LfdNr%%"_s
                                         << QStringList{u"%%Abschnitt%%=Abschnitt A!"_s, u"%%LfdNr%%=3"_s}
                                         << u"Abschnitt A und 3"_s << u"Abschnitt A"_s;
    QTest::newRow("bold of an empty value is nothing")
        << u"[%%Abschnitt1%%]"_s << QStringList{u"%%Abschnitt1%%=!"_s} << u"[]"_s << QString();
    QTest::newRow("dates in their order")
        << u"%%Datum1%% %%Datum1%% %%Datum2%% %%Datum3%%"_s
        << QStringList{u"*%%Datum1%%="_s, u"*%%Datum2%%="_s, u"*%%Datum3%%="_s} << u"   "_s << QString();
    // Both %%Datum1%% lie after %%Datum2%%, so once they are replaced the start is past %%Datum2%%
    // and it stays.
    QTest::newRow("date before an earlier kind stays")
        << u"%%Datum2%% %%Datum1%% %%Datum1%%"_s << QStringList{u"*%%Datum1%%=-"_s, u"*%%Datum2%%=+"_s}
        << u"%%Datum2%% - -"_s << QString();
    QTest::newRow("across paragraphs") << u"Kopf\n%%NameAzubi2%%\n%%NameAusbilder2%%"_s
                                       << QStringList{u"%%NameAzubi2%%=A"_s, u"%%NameAusbilder2%%=B"_s}
                                       << u"Kopf\nA\nB"_s << QString();
    // Values are never searched again.
    QTest::newRow("value after a reset") << u"%%A%% %%B%%"_s
                                         << QStringList{u"%%A%%=%%B%%"_s, u"|"_s, u"%%B%%=2"_s, u"%%B%%=3"_s}
                                         << u"%%B%% 2"_s << QString();
    // After the reset, %%Z%% exists only inside an inserted value, so the search misses; the start
    // stays at 0, and %%Y%% at the very beginning is still found.
    QTest::newRow("a miss inside values keeps the start")
        << u"%%Y%% %%A%% %%X%%"_s << QStringList{u"%%A%%=%%Z%%"_s, u"|"_s, u"%%Z%%=z"_s, u"%%Y%%=y"_s}
        << u"y %%Z%% %%X%%"_s << QString();
    // After the first step the text is "%%X%%X%%". A match at 0 would overlap the inserted "%%X",
    // so only the placeholder at 3 is replaced, which gives "%%X1".
    QTest::newRow("placeholder right behind a value")
        << u"%%A%%%%X%%"_s << QStringList{u"%%A%%=%%X"_s, u"|"_s, u"%%X%%=1"_s} << u"%%X1"_s << QString();
    // The value is put in with a plain cursor and then protected, so the later "replace every
    // %%D%%" skips it and only removes the real %%D%%.
    QTest::newRow("protected text") << u"%%R%% %%D%%"_s << QStringList{u"%%R%%=#%%D%%"_s, u"|"_s, u"*%%D%%="_s}
                                    << u"%%D%% "_s << QString();
}

void TstTextFinder::placeholders()
{
    QFETCH(QString, text);
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    QFETCH(QString, expectedBold);

    QTextDocument document;
    document.setPlainText(text);
    TextFinder finder(&document);
    finder.reset();
    // Each step is taken apart in order: a leading "*", then a trailing "!", then the split at
    // "=". So "*%%D%%=x!" means every occurrence, placeholder %%D%%, value x, bold.
    for (QString step : steps) {
        if (step == u"|") {
            finder.reset();
            continue;
        }
        const bool every = step.startsWith(u'*');
        if (every)
            step.remove(0, 1);
        const bool bold = step.endsWith(u'!');
        if (bold)
            step.chop(1);
        // The search for "=" starts at index 1, so the first character always belongs to the
        // placeholder. Only the first "=" after it splits the step, and any later "=" stays in the
        // value.
        const qsizetype split = step.indexOf(u'=', 1);
        const QString placeholder = step.left(split);
        const QString value = step.mid(split + 1);
        // Without "*" the loop runs once. With "*" it repeats until findNext misses. The continue
        // in the protect branch also jumps to this condition, so protected inserts repeat the same
        // way.
        do {
            if (!finder.findNext(placeholder))
                break;
            if (value.startsWith(u'#')) {
                // found() gives a cursor that selects the match. insertText replaces the selection
                // and leaves the cursor after the new text, and setPosition with KeepAnchor then
                // selects exactly that text to protect it.
                QTextCursor cursor = finder.found();
                const int start = cursor.selectionStart();
                cursor.insertText(value.mid(1));
                cursor.setPosition(start, QTextCursor::KeepAnchor);
                finder.protect(cursor);
                continue;
            }
            finder.replace(value);
            if (bold)
                finder.addBold();
        } while (every);
    }
    QCOMPARE(document.toPlainText(), expected);
    QCOMPARE(boldText(document), expectedBold);
}

void TstTextFinder::replacementKeepsFirstCharacterFormat()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat first;
    first.setForeground(Qt::red);
    first.setFontPointSize(14);
    first.setFontItalic(true);
    QTextCharFormat rest;
    rest.setForeground(Qt::blue);
    rest.setFontPointSize(8);
    cursor.insertText(u"vor "_s, rest);
    cursor.insertText(u"%"_s, first);
    cursor.insertText(u"%Name%% nach"_s, rest);

    TextFinder finder(&document);
    // No reset is called before this first search. The placeholder starts with one "%" in the red,
    // italic format, and the rest follows in the blue one.
    QVERIFY(finder.findNext(u"%%name%%"_s));
    finder.replace(u"Wert"_s);
    QCOMPARE(document.toPlainText(), u"vor Wert nach"_s);
    // A cursor's charFormat at a position is that of the character before it, so positions 5 to 8
    // check the four characters of "Wert" (indices 4 to 7). Position 10 checks "n" of "nach".
    for (int position = 5; position <= 8; ++position) {
        QTextCursor at(&document);
        at.setPosition(position);
        QCOMPARE(at.charFormat().foreground().color(), QColor(Qt::red));
        QCOMPARE(at.charFormat().fontPointSize(), 14.0);
        QVERIFY(at.charFormat().fontItalic());
    }
    QTextCursor after(&document);
    after.setPosition(10);
    QCOMPARE(after.charFormat().foreground().color(), QColor(Qt::blue));
}

void TstTextFinder::missKeepsStartAndMatch()
{
    QTextDocument document;
    document.setPlainText(u"eins zwei"_s);
    TextFinder finder(&document);
    QVERIFY(finder.findNext(u"EINS"_s));
    // position() is the end of the match: "eins" spans 0 to 4.
    QCOMPARE(finder.position(), 4);
    QVERIFY(!finder.findNext(u"drei"_s));
    QCOMPARE(finder.position(), 4);
    QCOMPARE(finder.found().selectedText(), u"eins"_s);
    finder.reset();
    QCOMPARE(finder.position(), 0);
    // An empty search text never matches, even at the start.
    QVERIFY(!finder.findNext(QString()));
}

void TstTextFinder::foundCoversInsertedValue()
{
    QTextDocument document;
    document.setPlainText(u"a %%X%% b"_s);
    TextFinder finder(&document);
    QVERIFY(finder.findNext(u"%%x%%"_s));
    finder.replace(u"Wert"_s);
    QCOMPARE(finder.found().selectedText(), u"Wert"_s);
    // 6 is the end of the inserted value: 2 characters of "a " plus the 4 of "Wert".
    QCOMPARE(finder.position(), 6);
}

// Bookmark contents replaced behind the finder's back must not throw the
// next search off its place.
void TstTextFinder::startFollowsEditsBefore()
{
    QTextDocument document;
    document.setPlainText(u"ab %%X%% %%Y%% %%X%%"_s);
    TextFinder finder(&document);
    // The match is at 3 to 8. It is left in place, so the start is just after it.
    QVERIFY(finder.findNext(u"%%X%%"_s));
    QTextCursor edit(&document);
    edit.setPosition(0);
    edit.setPosition(2, QTextCursor::KeepAnchor);
    // Replacing "ab" with 15 characters moves everything after it 13 characters to the right. The
    // next search must still begin after the first %%X%% and not inside or before it.
    edit.insertText(u"ein langer Text"_s);
    QVERIFY(finder.findNext(u"%%X%%"_s));
    finder.replace(u"2"_s);
    // %%Y%% lies before the last match, so it is a miss.
    QVERIFY(!finder.findNext(u"%%Y%%"_s));
    QCOMPARE(document.toPlainText(), u"ein langer Text %%X%% %%Y%% 2"_s);
}

ORVIK_TEST_GUILESS_MAIN(TstTextFinder)
#include "tst_textfinder.moc"
