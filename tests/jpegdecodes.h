#pragma once

// Counts the JPEG pictures the process decodes, whoever decodes them (our
// code or Qt's image reader behind a QPixmap or a text layout): every decode
// goes through libjpeg's jpeg_start_decompress, which this defines in the
// executable and hands on to libjpeg. Reading only a picture's size does not
// count. The executable must export its symbols (ENABLE_EXPORTS), so that the
// JPEG plugin finds this definition first.
int jpegDecodes();
