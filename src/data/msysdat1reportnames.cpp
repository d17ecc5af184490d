// The data module's training start and report file names: an apprentice's
// reports dated again from his start, their files named and renamed.

#include "data/msysdat1.h"

#include "helpers/format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Walks an apprentice's halves and reports on their key index, whatever index
// and filter the windows have set, and puts both tables back where they were.
class ReportWalk
{
public:
    ReportWalk(DataSetTable* sections, DataSetTable* reports)
    {
        m_tables[0].table = sections;
        m_tables[1].table = reports;
        for (Remembered& t : m_tables) {
            t.filtered = t.table->filtered();
            t.index = t.table->indexName();
            t.bookmark = t.table->bookmark();
            if (t.filtered)
                t.table->setFiltered(false);
            if (t.index != kPrimaryIndexName)
                t.table->setIndexName(kPrimaryIndexName);
        }
    }

    ~ReportWalk()
    {
        for (Remembered& t : m_tables) {
            try {
                if (!t.table->active())
                    continue;
                if (t.index != kPrimaryIndexName)
                    t.table->setIndexName(t.index);
                if (t.filtered)
                    t.table->setFiltered(true);
                t.table->gotoBookmark(t.bookmark);
            } catch (const OrvikError&) {
                // An error of the walk itself is on its way to the user already.
            }
        }
    }

    ReportWalk(const ReportWalk&) = delete;
    ReportWalk& operator=(const ReportWalk&) = delete;

private:
    struct Remembered
    {
        DataSetTable* table = nullptr;
        bool filtered = false;
        QString index;
        DataSetTable::Bookmark bookmark = -1;
    };
    std::array<Remembered, 2> m_tables;
};

// Blanks and control characters go at both ends, as the section names were
// compared when they were first written.
QString trimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

QString sectionFolder(const QString& designation)
{
    static const std::array<std::pair<QString, QString>, 4> known = {{
        {u"1. Jahr"_s, u"Aj_1"_s},
        {u"2. Jahr 1. Hälfte"_s, u"Aj_2-1"_s},
        {u"2. Jahr 2. Hälfte"_s, u"Aj_2-2"_s},
        {u"3. Jahr"_s, u"Aj_3"_s},
    }};
    const QString name = trimControls(designation);
    for (const auto& [sectionName, folder] : known) {
        if (sameIgnoringAsciiCase(name, sectionName))
            return folder;
    }
    return designation;
}

QString apprenticeFolder(int apprentice)
{
    return FormatIntegers(u"Benutzer_%.03d"_s, {apprentice});
}

bool liesIn(const QString& path, const QString& folder)
{
    return QDir::cleanPath(path).startsWith(QDir::cleanPath(folder) + u'/');
}

} // namespace

void TDMData1::visitOwnReports(const std::function<void()>& visit)
{
    ReportWalk walk(ABSTableAbschnitte, ABSTableBerichte);
    const int apprentice = ABSTableBenutzerSiNrBenutzer->asInteger();
    if (!ABSTableAbschnitte->findKey({apprentice}))
        return;
    for (; !ABSTableAbschnitte->eof() && ABSTableAbschnitteSiNrBenutzer->asInteger() == apprentice;
         ABSTableAbschnitte->next()) {
        const int section = ABSTableAbschnitteSiNrAbschnitt->asInteger();
        if (!ABSTableBerichte->findKey({section}))
            continue;
        for (; !ABSTableBerichte->eof() && ABSTableBerichteSiNrAbschnitt->asInteger() == section;
             ABSTableBerichte->next()) {
            if (ABSTableBerichteSiNrBenutzer->asInteger() == apprentice)
                visit();
        }
    }
}

void TDMData1::pAusbildungsbeginnSetzen(const QDateTime& Datum)
{
    ABSTableBenutzer->edit();
    ABSTableBenutzerUdAusbildungsbeginn->setValue(Datum);
    ABSTableBenutzer->post();

    // His reports follow the new start week by week, in their order, as his
    // creation dated them; reports whose week is right already are left alone.
    QDateTime runningDate = Datum;
    try {
        DataSetTransaction transaction(*OrvikDB);
        visitOwnReports([this, &runningDate] {
            const QDate day = runningDate.date();
            const QDate monday = day.addDays(1 - day.dayOfWeek());
            if (ABSTableBerichteAdVon->asDate() != monday || ABSTableBerichteAdBis->asDate() != monday.addDays(6) ||
                ABSTableBerichteAiNrWoche->asInteger() != day.weekNumber()) {
                pWocheSetzen(runningDate);
                ABSTableBerichte->post();
            }
            runningDate = runningDate.addDays(7);
        });
        transaction.commit();
    } catch (...) {
        ABSTableBerichte->cancel();
        ABSTableBerichte->refresh();
        throw;
    }
}

QString TDMData1::pRTFDateiname()
{
    const QString from = ABSTableBerichteAdVon->asDate().toString(u"dd-MM-yyyy"_s);
    const QString until = ABSTableBerichteAdBis->asDate().toString(u"dd-MM-yyyy"_s);
    // Only the numbers go through the format: dates and names stay as they are.
    const QString fileName = FormatIntegers(u"Bericht_%.02d_KW%.02d_("_s, {ABSTableBerichteAiNrBericht->asInteger(),
                                                                           ABSTableBerichteAiNrWoche->asInteger()}) +
                             from + u"_bis_"_s + until + u").rtf"_s;
    return apprenticeFolder(ABSTableBenutzerSiNrBenutzer->asInteger()) + u'/' +
           sectionFolder(ABSTableAbschnitteAaBezeichnung->asString()) + u'/' + fileName;
}

void TDMData1::pRTFDateienUmbenennen()
{
    if (ABSTableBenutzer->isEmpty())
        return;
    const FolderPatterns patterns = host().folderPatterns();
    visitOwnReports([this, &patterns] { renameReportFile(patterns); });
}

void TDMData1::renameReportFile(const FolderPatterns& patterns)
{
    const QString oldName = ABSTableBerichteUaRTFName->asString();
    if (oldName.isEmpty())
        return;
    const QString newName = pRTFDateiname();
    if (newName == oldName)
        return;
    if (!patterns.BasisPfad.isEmpty()) {
        const QString oldPath = patterns.BasisPfad + u'/' + oldName;
        const QString newPath = patterns.BasisPfad + u'/' + newName;
        if (QFileInfo(oldPath).isFile()) {
            // A file that stays where it is keeps its name in the record, so
            // that the report does not lose it; only his own folder is touched.
            const QString ownFolder =
                patterns.BasisPfad + u'/' + apprenticeFolder(ABSTableBenutzerSiNrBenutzer->asInteger());
            if (!liesIn(oldPath, ownFolder) || !liesIn(newPath, ownFolder) || !QFile::rename(oldPath, newPath))
                return;
        }
    }
    ABSTableBerichte->edit();
    ABSTableBerichteUaRTFName->setValue(newName);
    ABSTableBerichte->post();
}
