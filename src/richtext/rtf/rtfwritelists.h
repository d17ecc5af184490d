#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QTextListFormat>

#include <array>
#include <optional>

class QTextBlock;
class QTextDocument;
class QTextList;

// The lists of the texts as RTF numbers them: each QTextList belongs to one
// list (\ls), which the list table describes level by level.
namespace richtext::rtf {

class WriteContext;

// RTF list levels are indented by half an inch each; QTextList levels map
// onto them one to one.
constexpr int kListLevelTwips = 720;
constexpr int kListHangTwips = 360;

class ListPlan
{
public:
    // Assigns each list of `document` its \ls before the document is written.
    void plan(const QTextDocument& document);
    // The \ls of a planned list.
    int number(const QTextList* list) const { return m_instanceOf.value(list) + 1; }
    // The list table and the list override table; nothing without lists.
    void writeTables(WriteContext& context) const;
    // The rendered marker of a list paragraph, for readers that do not know
    // list tables.
    static void writeListText(WriteContext& context, const QTextBlock& block);

    // A list level as the list table describes it.
    struct LevelStyle
    {
        QTextListFormat::Style style = QTextListFormat::ListDisc;
        QString prefix;
        QString suffix = QStringLiteral(".");

        friend bool operator==(const LevelStyle&, const LevelStyle&) = default;
    };

private:
    // One list as RTF numbers it (one \ls): a list and the lists nested in
    // it, each on its own level.
    struct ListInstance
    {
        std::array<std::optional<LevelStyle>, 9> levels;
        // While planning: the list each level continues.
        std::array<const QTextList*, 9> active{};
    };

    static void writeLevel(WriteContext& context, const LevelStyle& level, int number);

    QList<ListInstance> m_instances; // \ls n is m_instances[n - 1]
    QHash<const QTextList*, int> m_instanceOf;
};

} // namespace richtext::rtf
