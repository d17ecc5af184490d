#include "data/dataset.h"
#include "data/filterexpression.h"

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
};

namespace {

BoundFilter bind(const QString& text)
{
    return bindFilter(
        FilterExpression::parse(text),
        [](const QString& name) -> std::optional<FilterFieldKind> {
            if (name == u"SiNrBenutzer"_s)
                return FilterFieldKind::Number;
            if (name == u"AaAbschnitt"_s || name == u"AaTeil"_s || name == u"UaName"_s)
                return FilterFieldKind::Text;
            if (name == u"AbGeschrieben"_s)
                return FilterFieldKind::Boolean;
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

    QTest::newRow("empty text admits all") << QString() << QString() << QVariantList{};
    QTest::newRow("apprentice") << u"SiNrBenutzer = 12"_s << u"\"SiNrBenutzer\" = ?"_s << QVariantList{12.0};
    QTest::newRow("quoted number") << u"SiNrBenutzer = '12'"_s << u"\"SiNrBenutzer\" = ?"_s << QVariantList{12.0};
    QTest::newRow("section") << u"SiNrBenutzer = '12' AND AaAbschnitt = '1. Hälfte' AND AaTeil = 'A'"_s
                             << u"\"SiNrBenutzer\" = ? AND \"AaAbschnitt\" = ? AND \"AaTeil\" = ?"_s
                             << QVariantList{12.0, u"1. Hälfte"_s, u"A"_s};
    QTest::newRow("no id admits nothing") << u"SiNrBenutzer = "_s << u"0"_s << QVariantList{};
    QTest::newRow("empty quoted id admits nothing")
        << u"SiNrBenutzer = '' AND AaAbschnitt = '2. Hälfte' AND AaTeil = 'B'"_s
        << u"0 AND \"AaAbschnitt\" = ? AND \"AaTeil\" = ?"_s << QVariantList{u"2. Hälfte"_s, u"B"_s};
    QTest::newRow("doubled quote") << u"UaName = 'O''Brien'"_s << u"\"UaName\" = ?"_s << QVariantList{u"O'Brien"_s};
    QTest::newRow("sql in a text value stays a value")
        << u"UaName = 'x''; DROP TABLE Benutzer; --'"_s << u"\"UaName\" = ?"_s
        << QVariantList{u"x'; DROP TABLE Benutzer; --"_s};
    QTest::newRow("sql in a number value admits nothing")
        << u"SiNrBenutzer = '1; DROP TABLE Benutzer'"_s << u"0"_s << QVariantList{};
    QTest::newRow("lower-case and") << u"AaTeil='A' and UaName='and'"_s << u"\"AaTeil\" = ? AND \"UaName\" = ?"_s
                                    << QVariantList{u"A"_s, u"and"_s};
    QTest::newRow("boolean") << u"AbGeschrieben = True"_s << u"\"AbGeschrieben\" = ?"_s << QVariantList{1};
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
    QTest::newRow("statement after value") << u"SiNrBenutzer = 1; DROP TABLE Benutzer"_s;
    QTest::newRow("unknown field") << u"Passwort = 'x'"_s;
    QTest::newRow("no operator") << u"SiNrBenutzer 12"_s;
    QTest::newRow("open quote") << u"UaName = 'abc"_s;
    QTest::newRow("or is not understood") << u"SiNrBenutzer = 1 OR 1 = 1"_s;
    QTest::newRow("text without quotes") << u"AaTeil = A"_s;
    QTest::newRow("dangling and") << u"SiNrBenutzer = 1 AND"_s;
    QTest::newRow("subquery") << u"SiNrBenutzer = (SELECT 1)"_s;
}

void TstFilterExpression::rejected()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(DataSetError, bind(text));
}

QTEST_GUILESS_MAIN(TstFilterExpression)
#include "tst_filterexpression.moc"
