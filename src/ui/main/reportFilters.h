#pragma once

class DataSetTable;

// The report filters: a report table shows the current apprentice's reports,
// all of them or those of one training half and curriculum part. `section` is
// the item of the year-section choice: 0 "Alle", 1 to 4 "1. Hälfte Abschnitt A"
// to "2. Hälfte Abschnitt B"; any other number leaves the filter as it is.
void setReportFilter(DataSetTable* reports, int section);
