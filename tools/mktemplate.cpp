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

using namespace Qt::StringLiterals;

namespace {

// Turns "\n" into a line break and drops the backslash before any other character, so "\\" gives
// "\" and "\t" gives "t". A backslash at the very end is kept.
QString unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar n = text.at(++i);
            out += n == u'n' ? QChar(u'\n') : n;
        } else {
            out += c;
        }
    }
    return out;
}

// Returns 1 so main can end with return fail(...).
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
        return fail(u"usage: orvik-mktemplate LEHRPLAN.tsv OUT.abs"_s);

    QFile tsv(args.at(1));
    if (!tsv.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(u"cannot read %1"_s.arg(args.at(1)));
    const QString out = args.at(2);
    const QString temp = out + u".tmp"_s;
    // Removes any earlier .tmp file, so SQLite creates a fresh database instead of adding to an
    // old one.
    QFile::remove(temp);

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"mktemplate"_s);
        db.setDatabaseName(temp);
        if (!db.open())
            return fail(db.lastError().text());
        try {
            createOrvikSchema(db);
            QTextStream in(&tsv);
            in.setEncoding(QStringConverter::Utf8);
            const QStringList header = in.readLine().split(u'\t');
            QStringList columns;
            QStringList marks;
            for (const QString& h : header) {
                orvikTable(u"Lehrplan"_s); // throws if the schema lacks the table
                columns << u'"' + h + u'"';
                marks << u"?"_s;
            }
            QSqlQuery insert(db);
            // Column names come from the header in quotes, with one positional "?" per column, so
            // values bind in header order.
            insert.prepare(
                u"INSERT INTO \"Lehrplan\" (%1) VALUES (%2)"_s.arg(columns.join(u", "_s), marks.join(u", "_s)));
            db.transaction();
            int rows = 0;
            while (!in.atEnd()) {
                const QString line = in.readLine();
                // Empty lines are skipped and not counted, so "row N" in an error is the Nth
                // non-empty data line after the header.
                if (line.isEmpty())
                    continue;
                const QStringList cells = line.split(u'\t');
                if (cells.size() != header.size())
                    return fail(
                        u"row %1 has %2 columns, expected %3"_s.arg(rows + 1).arg(cells.size()).arg(header.size()));
                for (qsizetype i = 0; i < cells.size(); ++i)
                    insert.bindValue(int(i), unescape(cells.at(i)));
                if (!insert.exec())
                    return fail(insert.lastError().text());
                ++rows;
            }
            db.commit();
            // VACUUM cannot run inside a transaction in SQLite, so it comes after the commit.
            QSqlQuery(db).exec(u"VACUUM"_s);
        } catch (const DataSetError& e) {
            return fail(e.message());
        }
        // The connection is closed and the QSqlDatabase goes out of scope before removeDatabase,
        // which needs the connection to be no longer in use.
        db.close();
    }
    QSqlDatabase::removeDatabase(u"mktemplate"_s);
    // QFile::rename does not overwrite, so the old output is removed first. The output is touched
    // only after every row went in; an early failure leaves it as it was, with the .tmp file
    // behind.
    QFile::remove(out);
    if (!QFile::rename(temp, out))
        return fail(u"cannot write %1"_s.arg(out));
    return 0;
}
