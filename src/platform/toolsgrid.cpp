#include "platform/toolsgrid.h"

#include "helpers/tools.h"
#include "platform/ovcdbtable.h"

void OvcSpalteAnpassen(TOvcDbTable* grid, int n, int width)
{
    if (!grid)
        return;
    try {
        // The pixel density is the main window's, the window the grid sits in.
        const int allowance = ovcScrollBarAllowance(grid->scrollBars(), grid->window()->logicalDpiY());
        QList<OvcColumnMeasure> measures;
        for (const OvcColumn& column : grid->columns())
            measures << OvcColumnMeasure{column.width, column.hidden};
        if (const auto fit = ovcFitColumn(measures, n, width, allowance))
            grid->setColumnDefWidth(fit->column, fit->width);
    } catch (...) {
        // Fitting is cosmetic: a failure leaves the grid as far as it got.
    }
}
