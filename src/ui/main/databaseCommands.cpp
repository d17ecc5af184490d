#include "ui/main/databaseCommands.h"

#include "data/backuparchive.h"
#include "data/msysdat1.h"
#include "helpers/sysco.h"
#include "helpers/timeseam.h"
#include "helpers/widgets/alerts.h"
#include "helpers/widgets/dialogs.h"
#include "helpers/widgets/shell.h"

#include <QFileInfo>
#include <QString>

using namespace Qt::StringLiterals;

namespace {

// What the user has typed into an open form is stored before the database
// closes for a backup, a restore or a repair; closing would drop it.
void storePendingEdits()
{
    for (DataSetTable* table :
         {DMData1->ABSTableBenutzer, DMData1->ABSTableAbschnitte, DMData1->ABSTableBerichte, DMData1->ABSTableLehrplan,
          DMData1->ABSTableThemen, DMData1->ABSTableCounter, DMData1->ABSTableFragen, DMData1->ABSTableFachberichte}) {
        if (table->state() == DataSetTable::State::Edit || table->state() == DataSetTable::State::Insert)
            table->post();
    }
}

bool reopenDatabase(DataSetTable::Bookmark apprentice)
{
    if (!DMData1->pDatenbankOeffnen())
        return false;
    // The same apprentice stays current, so the lists still show his reports.
    if (DMData1->ABSTableBenutzer->bookmarkValid(apprentice))
        DMData1->ABSTableBenutzer->gotoBookmark(apprentice);
    return true;
}

} // namespace

void backUpDatabase()
{
    const QString folder = VerzeichnisWaehlen(u"-"_s);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    storePendingEdits();
    const DataSetTable::Bookmark current = DMData1->ABSTableBenutzer->bookmark();
    DMData1->pDatenbankSchliessen();
    try {
        writeBackupArchive(DMData1->OrvikDB->fileName(), folder + backupArchiveName(currentDateTime()));
    } catch (const OrvikError&) {
        // The program goes on with the database open again; the error box says what failed.
        if (reopenDatabase(current))
            throw;
        return;
    }
    // Opened again before the message: nothing may find the database closed while the box is up.
    if (!reopenDatabase(current))
        return;
    AlertInfo(u"Ihre Daten wurden erfolgreich gesichert."_s);
}

bool restoreDatabase(QWidget* parent)
{
    const QString file =
        dialogs::openFile(parent, u"Datensicherung öffnen"_s, EigeneDateienPfad(), u"Datensicherung (*.zip)"_s);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    storePendingEdits();
    // Extracted and checked beside the working file while that stays open and untouched.
    const QString extracted = extractBackupDatabase(file, DMData1->datenbankPfad());
    if (extracted.isEmpty()) {
        AlertInfo(u"Die Datei \"%1\" ist keine Orvik 2 Datensicherung!"_s.arg(file));
        return false;
    }
    return DMData1->replaceDatabase(extracted);
}

bool reorganiseDatabase()
{
    if (!AlertFrage(u"Datenbank reorganisieren ?"_s))
        return false;
    storePendingEdits();
    DMData1->pDatenbankReorganisieren();
    return true;
}
