/*
 * Runs the file commands of the second row: loading a file into the editor, saving its document as
 * RTF, and printing it. Each command except printerSetup returns at once when no editor is linked,
 * and failures are reported through showError. print and printerSetup hand the same printer object
 * in m_printer to their dialogs, so the page settings chosen in one are used by the next print.
 */
#include "richtext/widgets/richtexttoolbar.h"

#include "helpers/widgets/alerts.h"
#include "helpers/widgets/dialogs.h"
#include "richtext/pagerenderer.h"
#include "richtext/widgets/richtexteditor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

using namespace Qt::StringLiterals;

// The file commands of the full tool bar: the editor's text from and into a
// file, and on the printer.
namespace richtext {

void RichTextToolBar::openFile()
{
    if (!m_editor)
        return;
    const QString name =
        dialogs::openFile(this, u"Öffnen"_s, {}, u"RTF-Dateien (*.rtf);;Textdateien (*.txt);;Alle Dateien (*)"_s);
    // An empty name means the dialog was cancelled.
    if (name.isEmpty())
        return;
    QFile file(name);
    QString error;
    // A file that cannot be opened is reported with its native path and the system's reason. If
    // replaceDocument succeeds, the method returns; otherwise the text it left in error is shown.
    if (!file.open(QIODevice::ReadOnly)) {
        error = u"Datei %1 kann nicht geöffnet werden. %2"_s.arg(QDir::toNativeSeparators(name), file.errorString());
    } else if (m_editor->replaceDocument(file.readAll(), &error)) {
        return;
    }
    showError(error);
}

void RichTextToolBar::saveFile()
{
    if (!m_editor)
        return;
    QString name = dialogs::saveFile(this, u"Speichern"_s, {}, u"RTF-Dateien (*.rtf)"_s);
    if (name.isEmpty())
        return;
    // A name without a suffix gets .rtf, e.g. "brief" becomes "brief.rtf", while "brief.txt" is
    // kept as it is.
    if (QFileInfo(name).suffix().isEmpty())
        name += u".rtf"_s;
    QFile file(name);
    // Failing to open, to write or to flush all lead to one message, which carries the file's
    // error string.
    if (!file.open(QIODevice::WriteOnly) || !m_editor->saveToDevice(&file) || !file.flush())
        showError(
            u"Datei %1 kann nicht gespeichert werden. %2"_s.arg(QDir::toNativeSeparators(name), file.errorString()));
}

void RichTextToolBar::print()
{
    if (!m_editor)
        return;
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setWindowTitle(u"Drucken"_s);
    // The document is printed only when the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted)
        printDocument(m_editor->richDocument(), m_printer.get());
}

void RichTextToolBar::printerSetup()
{
    QPageSetupDialog dialog(m_printer.get(), this);
    dialog.setWindowTitle(u"Druckereinrichtung"_s);
    dialog.exec();
}

} // namespace richtext
