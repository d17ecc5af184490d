#include "data/dataset.h"
#include "data/filterexpression.h"

#include <QtTest>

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
            if (name == QLatin1String("SiNrBenutzer"))
                return FilterFieldKind::Number;
            if (name == QLatin1String("AaAbschnitt") || name == QLatin1String("AaTeil") ||
                name == QLatin1String("UaName"))
                return FilterFieldKind::Text;
            if (name == QLatin1String("AbGeschrieben"))
                return FilterFieldKind::Boolean;
            return std::nullopt;
        },
        [](const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); });
}

} // namespace

void TstFilterExpression::binds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QVariantList>("values");

    QTest::newRow("empty text admits all") << QString() << QString() << QVariantList{};
    QTest::newRow("apprentice") << QStringLiteral("SiNrBenutzer = 12") << QStringLiteral("\"SiNrBenutzer\" = ?")
                                << QVariantList{12.0};
    QTest::newRow("quoted number") << QStringLiteral("SiNrBenutzer = '12'") << QStringLiteral("\"SiNrBenutzer\" = ?")
                                   << QVariantList{12.0};
    QTest::newRow("section") << QStringLiteral("SiNrBenutzer = '12' AND AaAbschnitt = '1. Hälfte' AND AaTeil = 'A'")
                             << QStringLiteral("\"SiNrBenutzer\" = ? AND \"AaAbschnitt\" = ? AND \"AaTeil\" = ?")
                             << QVariantList{12.0, QStringLiteral("1. Hälfte"), QStringLiteral("A")};
    QTest::newRow("no id admits nothing") << QStringLiteral("SiNrBenutzer = ") << QStringLiteral("0") << QVariantList{};
    QTest::newRow("empty quoted id admits nothing")
        << QStringLiteral("SiNrBenutzer = '' AND AaAbschnitt = '2. Hälfte' AND AaTeil = 'B'")
        << QStringLiteral("0 AND \"AaAbschnitt\" = ? AND \"AaTeil\" = ?")
        << QVariantList{QStringLiteral("2. Hälfte"), QStringLiteral("B")};
    QTest::newRow("doubled quote") << QStringLiteral("UaName = 'O''Brien'") << QStringLiteral("\"UaName\" = ?")
                                   << QVariantList{QStringLiteral("O'Brien")};
    QTest::newRow("sql in a text value stays a value")
        << QStringLiteral("UaName = 'x''; DROP TABLE Benutzer; --'") << QStringLiteral("\"UaName\" = ?")
        << QVariantList{QStringLiteral("x'; DROP TABLE Benutzer; --")};
    QTest::newRow("sql in a number value admits nothing")
        << QStringLiteral("SiNrBenutzer = '1; DROP TABLE Benutzer'") << QStringLiteral("0") << QVariantList{};
    QTest::newRow("lower-case and") << QStringLiteral("AaTeil='A' and UaName='and'")
                                    << QStringLiteral("\"AaTeil\" = ? AND \"UaName\" = ?")
                                    << QVariantList{QStringLiteral("A"), QStringLiteral("and")};
    QTest::newRow("boolean") << QStringLiteral("AbGeschrieben = True") << QStringLiteral("\"AbGeschrieben\" = ?")
                             << QVariantList{1};
    QTest::newRow("other operators") << QStringLiteral("SiNrBenutzer >= 3 AND SiNrBenutzer <> 5")
                                     << QStringLiteral("\"SiNrBenutzer\" >= ? AND \"SiNrBenutzer\" <> ?")
                                     << QVariantList{3.0, 5.0};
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
    QTest::newRow("statement after value") << QStringLiteral("SiNrBenutzer = 1; DROP TABLE Benutzer");
    QTest::newRow("unknown field") << QStringLiteral("Passwort = 'x'");
    QTest::newRow("no operator") << QStringLiteral("SiNrBenutzer 12");
    QTest::newRow("open quote") << QStringLiteral("UaName = 'abc");
    QTest::newRow("or is not understood") << QStringLiteral("SiNrBenutzer = 1 OR 1 = 1");
    QTest::newRow("text without quotes") << QStringLiteral("AaTeil = A");
    QTest::newRow("dangling and") << QStringLiteral("SiNrBenutzer = 1 AND");
    QTest::newRow("subquery") << QStringLiteral("SiNrBenutzer = (SELECT 1)");
}

void TstFilterExpression::rejected()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(DataSetError, bind(text));
}

QTEST_GUILESS_MAIN(TstFilterExpression)
#include "tst_filterexpression.moc"
