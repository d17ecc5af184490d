#pragma once

#include "richtext/richtextdocument.h"

#include <memory>

class QPrintPreviewDialog;
class QWidget;

namespace richtext {

// The print preview of a filled document ("Druckvorschau"): maximised, the
// whole page in view, printing through the print dialog and the printer
// setup. The document must outlive the dialog.
std::unique_ptr<QPrintPreviewDialog> createPrintPreview(const RichTextDocument& document, QWidget* parent = nullptr);

// Shows the preview modally and returns when the user closes it. Without a
// document nothing opens.
void showPrintPreview(const RichTextDocument* document, QWidget* parent = nullptr);

} // namespace richtext
