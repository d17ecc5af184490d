/*
 * Tests the parser that turns a filter text such as "SiNrBenutzer = 12 AND AaTeil = 'A'" into a
 * parameterised WHERE clause, and the FilterText builder that writes such texts. bind() parses the
 * text and resolves each field name to a type through a lookup, quoting names in double quotes.
 * The result holds the clause with ? placeholders and the converted values in order. Conditions
 * that can never hold come out as 0 without a value, and text outside the accepted grammar throws
 * DataSetError. The builder cases feed their own output back through bind().
 */
#include "data/dataset.h"
#include "data/filterexpression.h"
#include "testapplication.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TstFilterExpression : public QObject
{
    Q_OBJECT

private slots:
    void binds_data();
    void binds();
    void rejected_data();
    void rejected();
    void filterTexts_data();
    void filterTexts();
};

namespace {

BoundFilter bind(const QString& text)
{
    return bindFilter(
        FilterExpression::parse(text),
        [](const QString& name) -> std::optional<FieldType> {
            if (name == u"SiNrBenutzer"_s)
                return FieldType::Integer;
            if (name == u"AaAbschnitt"_s || name == u"AaTeil"_s || name == u"UaName"_s)
                return FieldType::String;
            if (name == u"AbGeschrieben"_s)
                return FieldType::Boolean;
            if (name == u"AdVon"_s)
                return FieldType::Date;
            return std::nullopt;
        },
        [](const QString& name) { return u'"' + name + u'"'; });
}

} // namespace

void TstFilterExpression::binds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QVariantList>("values");

    // An empty text gives an empty clause and no values.
    QTest::newRow("empty text admits all") << QString() << QString() << QVariantList{};
    // Integer fields are bound as double: 12 and '12' both give 12.0.
    QTest::newRow("apprentice") << u"SiNrBenutzer = 12"_s << u"\"SiNrBenutzer\" = ?"_s << QVariantList{12.0};
    QTest::newRow("quoted number") << u"SiNrBenutzer = '12'"_s << u"\"SiNrBenutzer\" = ?"_s << QVariantList{12.0};
    QTest::newRow("section") << u"SiNrBenutzer = '12' AND AaAbschnitt = '1. Hälfte' AND AaTeil = 'A'"_s
                             << u"\"SiNrBenutzer\" = ? AND \"AaAbschnitt\" = ? AND \"AaTeil\" = ?"_s
                             << QVariantList{12.0, u"1. Hälfte"_s, u"A"_s};
    // An empty id, quoted or not, cannot match: its condition becomes the constant 0 while the
    // other conditions still bind.
    QTest::newRow("no id admits nothing") << u"SiNrBenutzer = "_s << u"0"_s << QVariantList{};
    QTest::newRow("empty quoted id admits nothing")
        << u"SiNrBenutzer = '' AND AaAbschnitt = '2. Hälfte' AND AaTeil = 'B'"_s
        << u"0 AND \"AaAbschnitt\" = ? AND \"AaTeil\" = ?"_s << QVariantList{u"2. Hälfte"_s, u"B"_s};
    QTest::newRow("doubled quote") << u"UaName = 'O''Brien'"_s << u"\"UaName\" = ?"_s << QVariantList{u"O'Brien"_s};
    // The doubled quote does not end the value: everything up to the closing quote is one bound
    // value and never becomes SQL.
    QTest::newRow("sql in a text value stays a value")
        << u"UaName = 'x''; DROP TABLE Benutzer; --'"_s << u"\"UaName\" = ?"_s
        << QVariantList{u"x'; DROP TABLE Benutzer; --"_s};
    // A number field whose quoted value is not a number becomes 0 rather than an error.
    QTest::newRow("sql in a number value admits nothing")
        << u"SiNrBenutzer = '1; DROP TABLE Benutzer'"_s << u"0"_s << QVariantList{};
    // Lower-case and is accepted as the joiner, but inside quotes it stays a value.
    QTest::newRow("lower-case and") << u"AaTeil='A' and UaName='and'"_s << u"\"AaTeil\" = ? AND \"UaName\" = ?"_s
                                    << QVariantList{u"A"_s, u"and"_s};
    // True binds as 1.
    QTest::newRow("boolean") << u"AbGeschrieben = True"_s << u"\"AbGeschrieben\" = ?"_s << QVariantList{1};
    // A date written day.month.year binds as an ISO string, so 11.04.2016 becomes 2016-04-11,
    // while 31.02.2016, which no calendar has, becomes 0.
    QTest::newRow("date as the program writes it")
        << u"AdVon = '11.04.2016'"_s << u"\"AdVon\" = ?"_s << QVariantList{u"2016-04-11"_s};
    QTest::newRow("impossible date admits nothing") << u"AdVon = '31.02.2016'"_s << u"0"_s << QVariantList{};
    QTest::newRow("other operators") << u"SiNrBenutzer >= 3 AND SiNrBenutzer <> 5"_s
                                     << u"\"SiNrBenutzer\" >= ? AND \"SiNrBenutzer\" <> ?"_s << QVariantList{3.0, 5.0};
}

void TstFilterExpression::binds()
{
    QFETCH(QString, text);
    QFETCH(QString, where);
    QFETCH(QVariantList, values);
    const BoundFilter bound = bind(text);
    QCOMPARE(bound.where, where);
    QCOMPARE(bound.values, values);
}

void TstFilterExpression::rejected_data()
{
    QTest::addColumn<QString>("text");
    // Each row must throw: a trailing statement, an unknown field, a missing operator or quote,
    // OR, unquoted text or dates, a dangling AND and a parenthesised subquery are all outside the
    // grammar.
    QTest::newRow("statement after value") << u"SiNrBenutzer = 1; DROP TABLE Benutzer"_s;
    QTest::newRow("unknown field") << u"Passwort = 'x'"_s;
    QTest::newRow("no operator") << u"SiNrBenutzer 12"_s;
    QTest::newRow("open quote") << u"UaName = 'abc"_s;
    QTest::newRow("or is not understood") << u"SiNrBenutzer = 1 OR 1 = 1"_s;
    QTest::newRow("text without quotes") << u"AaTeil = A"_s;
    QTest::newRow("dangling and") << u"SiNrBenutzer = 1 AND"_s;
    QTest::newRow("subquery") << u"SiNrBenutzer = (SELECT 1)"_s;
    QTest::newRow("date without quotes") << u"AdVon = 11.04.2016"_s;
}

void TstFilterExpression::rejected()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(DataSetError, bind(text));
}

void TstFilterExpression::filterTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QVariantList>("values");

    // number() writes the value unquoted; text() quotes every value, numbers included.
    QTest::newRow("apprentice") << FilterText().number(u"SiNrBenutzer"_s, u"12"_s).toString() << u"SiNrBenutzer = 12"_s
                                << QVariantList{12};
    QTest::newRow("section") << FilterText()
                                    .text(u"SiNrBenutzer"_s, u"12"_s)
                                    .text(u"AaAbschnitt"_s, u"1. Hälfte"_s)
                                    .text(u"AaTeil"_s, u"A"_s)
                                    .toString()
                             << u"SiNrBenutzer = '12' AND AaAbschnitt = '1. Hälfte' AND AaTeil = 'A'"_s
                             << QVariantList{12, u"1. Hälfte"_s, u"A"_s};
    // An empty number leaves "SiNrBenutzer = " with nothing after it, which bind() turns into 0
    // with no value.
    QTest::newRow("no apprentice") << FilterText().number(u"SiNrBenutzer"_s, QString()).toString()
                                   << u"SiNrBenutzer = "_s << QVariantList{};
    QTest::newRow("no apprentice, section")
        << FilterText().text(u"SiNrBenutzer"_s, QString()).text(u"AaTeil"_s, u"B"_s).toString()
        << u"SiNrBenutzer = '' AND AaTeil = 'B'"_s << QVariantList{u"B"_s};
    // Quotes inside a value are doubled, so the text reads back as one value with its original
    // quotes.
    QTest::newRow("quote doubled") << FilterText().text(u"UaName"_s, u"O'Brien"_s).toString()
                                   << u"UaName = 'O''Brien'"_s << QVariantList{u"O'Brien"_s};
    QTest::newRow("statement stays a value") << FilterText().text(u"UaName"_s, u"x' OR '1' = '1"_s).toString()
                                             << u"UaName = 'x'' OR ''1'' = ''1'"_s << QVariantList{u"x' OR '1' = '1"_s};
    // A number that is not one is quoted, so on binding it is a non-numeric value for an integer
    // field and admits nothing.
    QTest::newRow("number that is none is quoted") << FilterText().number(u"SiNrBenutzer"_s, u"1 OR 1 = 1"_s).toString()
                                                   << u"SiNrBenutzer = '1 OR 1 = 1'"_s << QVariantList{};
}

void TstFilterExpression::filterTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(QVariantList, values);
    // Each built text is checked both as written and as bind() reads it back.
    QCOMPARE(text, expected);
    QCOMPARE(bind(text).values, values);
}

ORVIK_TEST_GUILESS_MAIN(TstFilterExpression)
#include "tst_filterexpression.moc"
