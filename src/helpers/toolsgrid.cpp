#include "helpers/tools.h"

#include "platform/ovcdbtable.h"

void OvcSpalteAnpassen(TOvcDbTable* grid, int n, int width)
{
    if (!grid)
        return;
    try {
        // The pixel density is the main window's, the window the grid sits in.
        const int allowance = OvcBildlaufZugabe(grid->scrollBars(), grid->window()->logicalDpiY());
        QList<OvcSpaltenMass> masse;
        for (const OvcColumn& column : grid->columns())
            masse << OvcSpaltenMass{column.width, column.hidden};
        if (const auto fit = OvcSpaltenBreite(masse, n, width, allowance))
            grid->setColumnDefWidth(fit->column, fit->width);
    } catch (...) {
        // Fitting is cosmetic: a failure leaves the grid as far as it got.
    }
}
