/*
 * Builds the documents popup from a fixed table: each entry becomes an action whose trigger hands
 * its PDF file name to the caller's open callback, and entries without a caption become
 * separators. The menu only names the files; finding and showing them is left to the callback.
 */
#include "ui/main/documentsMenu.h"

#include <QList>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

// objectName is set even on separators, so each entry can be found by name.
struct DocumentEntry
{
    QString objectName;
    QString caption;  // empty for a separator
    QString fileName; // in the help folder
};

// In menu order, separators included.
const QList<DocumentEntry>& documentEntries()
{
    // Built once on first use and shared by every menu made afterwards.
    static const QList<DocumentEntry> entries = {
        {u"PopVerordnung"_s, u"Ausbildungsverordnung"_s, u"Ausbildungsverordnung.pdf"_s},
        {u"PopBerufsbildungsgesetz1"_s, u"Berufsbildungsgesetz"_s, u"Berufsbildungsgesetz.pdf"_s},
        {u"PopJugendarbeitsschutzgesetz1"_s, u"Jugendarbeitsschutzgesetz"_s, u"Jugendarbeitsschutzgesetz.pdf"_s},
        {u"N1Bundesimmissionsschutzverordnung1"_s, u"1. Bundesimmissionsschutzverordnung"_s,
         u"1. Bundesimmissionsschutzverordnung.pdf"_s},
        {u"Energieeinsparverordnung1"_s, u"Energieeinsparverordnung"_s, u"Energieeinsparverordnung.pdf"_s},
        {u"Kehrundberprfungsordnung1"_s, u"Kehr- und Überprüfungsordnung"_s, u"Kehr- und Überprüfungsordnung.pdf"_s},
        {u"Schornsteinfegerhandwerksgesetz1"_s, u"Schornsteinfegerhandwerksgesetz"_s,
         u"Schornsteinfegerhandwerksgesetz.pdf"_s},
        {u"N1"_s, {}, {}},
        {u"PopZDSBundestarifvertrag1"_s, u"ZDS - Bundestarifvertrag"_s, u"BTV 2014-2015.pdf"_s},
        {u"PopZDSLeistungen1"_s, u"ZDS - Leistungen"_s, u"Leistungen ZDS.pdf"_s},
        {u"PopZDSAufnahmeantrag1"_s, u"ZDS - Servicemitgliedschaft"_s, u"ZDS Servicemitgliedschaft.pdf"_s},
        {u"N2"_s, {}, {}},
        {u"PopArbeitsvertrag1"_s, u"Arbeitsvertrag"_s, u"Arbeitsvertrag.pdf"_s},
        {u"PoparifvertragAzubibis311220141"_s, u"Tarifvertrag Azubi bis 31.12.2014"_s,
         u"Tarifvertrag Azubi bis 31.12.2014.pdf"_s},
        {u"PoparifvertragAzubiab010120151"_s, u"Tarifvertrag Azubi ab 01.01.2015"_s,
         u"Tarifvertrag Azubi ab 01.01.2015.pdf"_s},
    };
    return entries;
}

} // namespace

// The caller owns the menu through parent. open is called with the bare file name, never with a
// path.
QMenu* createDocumentsMenu(QWidget* parent, const std::function<void(const QString& fileName)>& open)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(u"PopupMenuDokumente"_s);
    for (const DocumentEntry& entry : documentEntries()) {
        // An empty caption alone decides that the entry is a separator; its fileName is ignored.
        QAction* action = entry.caption.isEmpty() ? menu->addSeparator() : menu->addAction(entry.caption);
        action->setObjectName(entry.objectName);
        if (entry.caption.isEmpty())
            continue;
        // The name and the callback are copied into the slot, so each action keeps its own file
        // after the loop. The menu as context ends the connection with it.
        const QString fileName = entry.fileName;
        QObject::connect(action, &QAction::triggered, menu, [open, fileName] { open(fileName); });
    }
    return menu;
}
