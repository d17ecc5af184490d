#pragma once

class TOvcDbTable;

// Fits the n-th visible column of the grid to the width; a null grid is ignored
// and any failure leaves the grid as far as it got.
void OvcSpalteAnpassen(TOvcDbTable* grid, int n, int width);
