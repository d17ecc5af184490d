#include "ui/main/reportFilters.h"

#include "data/filterexpression.h"
#include "data/msysdat1.h"

#include <QList>
#include <QString>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The filter text for an item of the year-section choice; empty for no item.
QString sectionFilter(int item, const QString& id)
{
    static const QList<std::pair<QString, QString>> sections = {
        {u"1. Hälfte"_s, u"A"_s},
        {u"1. Hälfte"_s, u"B"_s},
        {u"2. Hälfte"_s, u"A"_s},
        {u"2. Hälfte"_s, u"B"_s},
    };
    if (item == 0)
        return FilterText().number(u"SiNrBenutzer"_s, id).toString();
    if (item < 1 || item > 4)
        return {};
    const auto& [half, part] = sections.at(item - 1);
    return FilterText().text(u"SiNrBenutzer"_s, id).text(u"AaAbschnitt"_s, half).text(u"AaTeil"_s, part).toString();
}

} // namespace

void setReportFilter(DataSetTable* reports, int section)
{
    // An empty apprentice table reads its key as the empty text.
    const QString text = sectionFilter(section, DMData1->ABSTableBenutzerSiNrBenutzer->asString());
    if (!text.isEmpty())
        reports->setFilter(text);
}
