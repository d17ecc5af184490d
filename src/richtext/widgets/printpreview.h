#pragma once

#include "richtext/richtextdocument.h"

#include <memory>

class QPrintPreviewDialog;
class QWidget;

namespace richtext {

class PictureCache;

// The print preview of a filled document ("Druckvorschau"): maximised, the
// whole page in view, printing through the print dialog and the printer
// setup. The document must outlive the dialog; it is read when the preview
// makes its pages. Its pictures are decoded into `pictures`, which may hold
// them decoded ahead for the dialog's printer.
std::unique_ptr<QPrintPreviewDialog> createPrintPreview(const RichTextDocument& document, QWidget* parent = nullptr,
                                                        std::shared_ptr<PictureCache> pictures = nullptr);

// Shows the preview modally and returns when the user closes it. Without a
// document nothing opens.
void showPrintPreview(const RichTextDocument* document, QWidget* parent = nullptr);

} // namespace richtext
