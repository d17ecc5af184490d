/*
 * Tests TemplateDocument, which loads a template from a plain-text or native rich-text file into a
 * RichTextDocument of blocks such as body, header and footer. It fills the template by three
 * means: a TextFinder that searches and replaces inside the active block only, bookmark selection
 * followed by replaceSelection, and selectionToRtf, which copies a bookmarked piece so it can be
 * put in elsewhere with its formatting. fillWithBookmarks builds bookmarked text in memory, while
 * writeFile with save in native format makes template files for loadFile. The last test runs the
 * steps of a weekly print twice and compares the RTF results.
 */
#include "richtext/richtextio.h"
#include "richtext/templatedocument.h"
#include "testapplication.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

using namespace Qt::StringLiterals;

using namespace richtext;

class TstTemplateDocument : public QObject
{
    Q_OBJECT

private slots:
    void missingFileNamesResolvedPath();
    void plainTextTemplateLoads();
    void bookmarkContentsReplaced_data();
    void bookmarkContentsReplaced();
    void missingBookmarkSelectsNothing();
    void finderStaysInActiveBlock();
    void checkBoxPiecesKeepTheirFormat();
    void rtfTemplateFromFile();
    void weeklyTemplateFilled();
};

namespace {

// "a[one]b[two]c": the bracketed parts become bookmarks "one" and "two",
// the brackets go.
void fillWithBookmarks(TextBlock& block, const QString& marked,
                       QStringList names = {u"BOOKMEins"_s, u"BOOKMZwei"_s, u"BOOKMDrei"_s})
{
    // Bookmark offsets count the text without brackets, and names are taken from the list in
    // order. For example, "a[x]b" gives the text "axb" with BOOKMEins over 1 to 2. The list is
    // taken by value, so takeFirst leaves the caller's list alone.
    QString text;
    QList<Bookmark> bookmarks;
    int start = -1;
    for (const QChar c : marked) {
        if (c == u'[') {
            start = int(text.size());
        } else if (c == u']') {
            bookmarks.append(Bookmark{names.takeFirst(), start, int(text.size())});
        } else {
            text += c;
        }
    }
    block.document->setPlainText(text);
    block.bookmarks = bookmarks;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // True only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

void TstTemplateDocument::missingFileNamesResolvedPath()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"bin"_s));
    TemplateDocument document;
    QString error;
    // The error message names the cleaned path, with bin/.. removed, followed by the system's
    // error text.
    QVERIFY(!document.loadFile(dir.path() + u"/bin/../dbBase/Nachweis.WPT"_s, &error));
    QCOMPARE(error, u"Datei %1/dbBase/Nachweis.WPT kann nicht geöffnet werden. No such file or directory"_s.arg(
                        QDir::cleanPath(dir.path())));
    // A failed load leaves one empty block.
    QCOMPARE(document.blockCount(), 1);
    QVERIFY(document.document().body().document->isEmpty());
}

void TstTemplateDocument::plainTextTemplateLoads()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Nachweis.WPT"_s);
    // The CRLF in the file turns into a single line break in the loaded text.
    QVERIFY(writeFile(path, "Name: %%NameAzubi%%\r\nAusbilder: %%NameAusbilder%%"));
    TemplateDocument document;
    document.setActiveBlock(0);
    QVERIFY(document.loadFile(path));
    // The active block set before loading is still 0 afterwards.
    QCOMPARE(document.activeBlock(), 0);
    TextFinder& finder = document.finder();
    QVERIFY(finder.findNext(u"%%NameAzubi%%"_s));
    finder.replace(u"Max Muster"_s);
    // The lower-case search still finds %%NameAusbilder%%, so matching ignores case.
    QVERIFY(finder.findNext(u"%%nameausbilder%%"_s));
    finder.replace(u"Eva Meister"_s);
    QCOMPARE(document.document().body().document->toPlainText(), u"Name: Max Muster\nAusbilder: Eva Meister"_s);
}

void TstTemplateDocument::bookmarkContentsReplaced_data()
{
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("bookmark");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("secondContents");

    // Row "filled" replaces the first bookmark; row "empty text deletes" removes its contents. In
    // both, the second bookmark must still cover "zwei", so later bookmarks follow the shift in
    // text. Row "later bookmark" shows that a replaced bookmark then covers the new text, here
    // "2".
    QTest::newRow("filled") << u"a[%%BenutzerdefinierterRichText%%]b[zwei]c"_s << u"BOOKMEins"_s << u"Bericht"_s
                            << u"aBerichtbzweic"_s << u"zwei"_s;
    QTest::newRow("empty text deletes") << u"a[%%BenutzerdefinierterRichText%%]b[zwei]c"_s << u"BOOKMEins"_s
                                        << QString() << u"abzweic"_s << u"zwei"_s;
    QTest::newRow("later bookmark") << u"[eins] und [zwei]"_s << u"BOOKMZwei"_s << u"2"_s << u"eins und 2"_s << u"2"_s;
}

void TstTemplateDocument::bookmarkContentsReplaced()
{
    QFETCH(QString, marked);
    QFETCH(QString, bookmark);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QFETCH(QString, secondContents);

    TemplateDocument document;
    fillWithBookmarks(document.document().body(), marked);
    QVERIFY(document.selectBookmark(bookmark));
    QVERIFY(document.replaceSelection(value));
    QCOMPARE(document.document().body().document->toPlainText(), expected);
    QVERIFY(document.selectBookmark(u"BOOKMZwei"_s));
    QCOMPARE(document.selection().selectedText(), secondContents);
}

void TstTemplateDocument::missingBookmarkSelectsNothing()
{
    TemplateDocument document;
    fillWithBookmarks(document.document().body(), u"a[b]c"_s);
    // An unknown bookmark selects nothing, gives empty RTF and refuses replacement, leaving the
    // text as it was.
    QVERIFY(!document.selectBookmark(u"BOOKMUEBA"_s));
    QVERIFY(document.selection().isNull());
    QVERIFY(document.selectionToRtf().isEmpty());
    QVERIFY(!document.replaceSelection(u"x"_s));
    QCOMPARE(document.document().body().document->toPlainText(), u"abc"_s);
}

void TstTemplateDocument::finderStaysInActiveBlock()
{
    TemplateDocument document;
    RichTextDocument& rich = document.document();
    rich.body().document->setPlainText(u"Text %%NameAzubi2%%"_s);
    rich.addBlock(BlockKind::Header).document->setPlainText(u"%%NameAzubi%% %%NameAzubi2%%"_s);
    document.setActiveBlock(0);
    // "%%NameAzubi%%" occurs only in the header, so the body search fails: the finder does not
    // leave the active block.
    QVERIFY(!document.finder().findNext(u"%%NameAzubi%%"_s));
    for (int i = 0; i < document.blockCount(); ++i) {
        document.setActiveBlock(i);
        QVERIFY(document.finder().findNext(u"%%NameAzubi2%%"_s));
        document.finder().replace(u"Max"_s);
    }
    QCOMPARE(rich.body().document->toPlainText(), u"Text Max"_s);
    QCOMPARE(rich.block(1).document->toPlainText(), u"%%NameAzubi%% Max"_s);
}

// The ticked and unticked pieces are cut out as RTF and put in elsewhere
// with their formatting.
void TstTemplateDocument::checkBoxPiecesKeepTheirFormat()
{
    TemplateDocument document;
    TextBlock& body = document.document().body();
    // The text becomes "X:O:Betrieb " with BOOKMEins over X (0 to 1) and BOOKMZwei over O (2 to
    // 3); X is then made bold.
    fillWithBookmarks(body, u"[X]:[O]:Betrieb "_s);
    QTextCursor bold(body.document.get());
    bold.setPosition(0);
    bold.setPosition(1, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    bold.mergeCharFormat(format);
    QVERIFY(document.selectBookmark(u"BOOKMEins"_s));
    const QByteArray ticked = document.selectionToRtf();
    // Replacing with an empty byte array deletes the X, giving ":O:Betrieb ".
    QVERIFY(document.replaceSelection(QByteArray()));
    QVERIFY(document.selectBookmark(u"BOOKMZwei"_s));
    QVERIFY(document.replaceSelection(ticked));
    QCOMPARE(body.document->toPlainText(), u":X:Betrieb "_s);
    QTextCursor x(body.document.get());
    x.setPosition(2);
    // A cursor's charFormat is that of the character before it, so position 2 reads the inserted X
    // and position 4 reads the plain "B".
    QCOMPARE(x.charFormat().fontWeight(), int(QFont::Bold));
    x.setPosition(4);
    QVERIFY(x.charFormat().fontWeight() < QFont::Bold);
}

void TstTemplateDocument::rtfTemplateFromFile()
{
    RichTextDocument source;
    fillWithBookmarks(source.body(), u"Text [%%BenutzerdefinierterRichText%%] Ende"_s);
    source.addBlock(BlockKind::Header).document->setPlainText(u"Kopf %%NameAzubi2%%"_s);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Nachweis.WPT"_s);
    // The source is saved in native format, so the bookmarks and the header block travel through
    // the file.
    QVERIFY(writeFile(path, save(source, Format::Native)));

    TemplateDocument document;
    QString error;
    QVERIFY2(document.loadFile(path, &error), qPrintable(error));
    // Body plus header.
    QCOMPARE(document.blockCount(), 2);
    QVERIFY(document.finder().findNext(u"%%BenutzerdefinierterRichText%%"_s));
    QVERIFY(document.selectBookmark(u"BOOKMEins"_s));
    QVERIFY(document.replaceSelection(u"Bericht"_s));
    // The finder works on the header only after it becomes the active block.
    document.setActiveBlock(1);
    QVERIFY(document.finder().findNext(u"%%NameAzubi2%%"_s));
    document.finder().replace(u"Max"_s);
    QCOMPARE(document.document().body().document->toPlainText(), u"Text Bericht Ende"_s);
    QCOMPARE(document.document().block(1).document->toPlainText(), u"Kopf Max"_s);
}

// The steps of a weekly print on a small template: check-box pieces, body
// placeholders, the report text and the names in every block. Filling the
// same template twice gives the same document.
void TstTemplateDocument::weeklyTemplateFilled()
{
    RichTextDocument source;
    // Becomes "XO…Betrieb   Schule   ÜBA  " with bookmarks over X, O and each single space, then
    // the report placeholder on its own line and %%NameAzubi2%% on the last line.
    fillWithBookmarks(source.body(),
                      u"[X][O]%%NameAzubi%%, %%AH%%, Nr. %%Nr%%: Betrieb [ ] Schule [ ] ÜBA [ ]\n"
                      u"[%%BenutzerdefinierterRichText%%]\n%%NameAzubi2%%"_s,
                      {u"BOOKMChecked"_s, u"BOOKMUnchecked"_s, u"BOOKMBetrieb"_s, u"BOOKMBerufsschule"_s,
                       u"BOOKMUEBA"_s, u"BOOKMRichText"_s});
    QTextCursor tick(source.body().document.get());
    tick.setPosition(0);
    tick.setPosition(1, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    tick.mergeCharFormat(bold);
    source.addBlock(BlockKind::Footer).document->setPlainText(u"%%Datum2%% %%NameAzubi2%% %%Datum1%% %%Datum2%%"_s);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Nachweis.WPT"_s);
    QVERIFY(writeFile(path, save(source, Format::Native)));

    RichTextDocument report;
    report.body().document->setPlainText(u"Kamine gekehrt"_s);
    // The report body in native format, passed as text to replace the rich-text bookmark.
    const QString reportText = QString::fromLatin1(save(report.body(), Format::Native));

    const auto fill = [&](TemplateDocument& document) {
        QVERIFY(document.loadFile(path));
        QVERIFY(document.selectBookmark(u"BOOKMChecked"_s));
        const QByteArray ticked = document.selectionToRtf();
        // The ticked and unticked pieces are copied as RTF and then deleted, so neither remains at
        // the start of the body.
        QVERIFY(document.replaceSelection(QByteArray()));
        QVERIFY(document.selectBookmark(u"BOOKMUnchecked"_s));
        const QByteArray unticked = document.selectionToRtf();
        QVERIFY(document.replaceSelection(QByteArray()));
        const bool flags[] = {true, false, true};
        int i = 0;
        for (const QString& box : {u"BOOKMBetrieb"_s, u"BOOKMBerufsschule"_s, u"BOOKMUEBA"_s}) {
            QVERIFY(document.selectBookmark(box));
            // Betrieb and ÜBA get the ticked X, Schule the unticked O, each replacing one
            // bookmarked space.
            QVERIFY(document.replaceSelection(flags[i++] ? ticked : unticked));
        }
        TextFinder& finder = document.finder();
        finder.reset();
        // "%%AH%" matches all but the last % of %%AH%%, and "%Nr%" matches the middle of %%Nr%%,
        // leaving "1. Hälfte%" and "%7%" in the result. A placeholder that is not found is
        // skipped.
        const QStringList rows[] = {{u"%%NameAzubi%%"_s, u"Max"_s}, {u"%%AH%"_s, u"1. Hälfte"_s}, {u"%Nr%"_s, u"7"_s}};
        for (const QStringList& row : rows) {
            if (finder.findNext(row[0]))
                finder.replace(row[1]);
        }
        // The report placeholder is searched before the bookmark is selected and replaced.
        QVERIFY(finder.findNext(u"%%BenutzerdefinierterRichText%%"_s));
        QVERIFY(document.selectBookmark(u"BOOKMRichText"_s));
        QVERIFY(document.replaceSelection(reportText));
        for (int block = 0; block < document.blockCount(); ++block) {
            document.setActiveBlock(block);
            if (finder.findNext(u"%%NameAzubi2%%"_s))
                finder.replace(u"Max Muster"_s);
            for (const QString& date : {u"%%Datum1%%"_s, u"%%Datum2%%"_s, u"%%Datum3%%"_s}) {
                // findNext carries on from the last match, so in the footer the leading
                // %%Datum2%%, which lies before the replaced name, is never reached and stays. The
                // later dates are removed, leaving two spaces.
                while (finder.findNext(date))
                    finder.replace(QString());
            }
        }
    };
    TemplateDocument first;
    fill(first);
    QCOMPARE(first.document().body().document->toPlainText(),
             u"Max, 1. Hälfte%, Nr. %7%: Betrieb X Schule O ÜBA X\nKamine gekehrt\nMax Muster"_s);
    QCOMPARE(first.document().block(1).document->toPlainText(), u"%%Datum2%% Max Muster  "_s);
    QTextCursor box(first.document().body().document.get());
    // Adding 9 puts the cursor just after the X, so charFormat reads the X itself: the ticked
    // piece kept its bold.
    box.setPosition(box.document()->toPlainText().indexOf(u"Betrieb X"_s) + 9);
    QCOMPARE(box.charFormat().fontWeight(), int(QFont::Bold));

    TemplateDocument second;
    fill(second);
    // Same RTF from a second fill: loading and filling depend only on the template file, which the
    // first fill left unchanged.
    QCOMPARE(save(second.document(), Format::Rtf), save(first.document(), Format::Rtf));
}

ORVIK_TEST_MAIN(TstTemplateDocument)
#include "tst_templatedocument.moc"
