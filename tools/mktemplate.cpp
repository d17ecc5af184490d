// Builds the template database from the declared schema and the curriculum table.
// Usage: orvik-mktemplate LEHRPLAN.tsv OUT.abs

#include "data/dataset.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>

namespace {

QString unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar n = text.at(++i);
            out += n == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : n;
        } else {
            out += c;
        }
    }
    return out;
}

int fail(const QString& message)
{
    std::fprintf(stderr, "orvik-mktemplate: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return fail(QStringLiteral("usage: orvik-mktemplate LEHRPLAN.tsv OUT.abs"));

    QFile tsv(args.at(1));
    if (!tsv.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot read %1").arg(args.at(1)));
    const QString out = args.at(2);
    const QString temp = out + QStringLiteral(".tmp");
    QFile::remove(temp);

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mktemplate"));
        db.setDatabaseName(temp);
        if (!db.open())
            return fail(db.lastError().text());
        try {
            createOrvikSchema(db);
            QTextStream in(&tsv);
            in.setEncoding(QStringConverter::Utf8);
            const QStringList header = in.readLine().split(QLatin1Char('\t'));
            QStringList columns;
            QStringList marks;
            for (const QString& h : header) {
                orvikTable(QStringLiteral("Lehrplan")); // throws if the schema lacks the table
                columns << QLatin1Char('"') + h + QLatin1Char('"');
                marks << QStringLiteral("?");
            }
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("INSERT INTO \"Lehrplan\" (%1) VALUES (%2)")
                               .arg(columns.join(QLatin1String(", ")), marks.join(QLatin1String(", "))));
            db.transaction();
            int rows = 0;
            while (!in.atEnd()) {
                const QString line = in.readLine();
                if (line.isEmpty())
                    continue;
                const QStringList cells = line.split(QLatin1Char('\t'));
                if (cells.size() != header.size())
                    return fail(QStringLiteral("row %1 has %2 columns, expected %3")
                                    .arg(rows + 1)
                                    .arg(cells.size())
                                    .arg(header.size()));
                for (qsizetype i = 0; i < cells.size(); ++i)
                    insert.bindValue(int(i), unescape(cells.at(i)));
                if (!insert.exec())
                    return fail(insert.lastError().text());
                ++rows;
            }
            db.commit();
            QSqlQuery(db).exec(QStringLiteral("VACUUM"));
        } catch (const DataSetError& e) {
            return fail(e.message());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mktemplate"));
    QFile::remove(out);
    if (!QFile::rename(temp, out))
        return fail(QStringLiteral("cannot write %1").arg(out));
    return 0;
}
