#pragma once

#include <QByteArray>
#include <QSize>

#include <functional>

class QTextDocument;

// The pictures and the long reports the rich-text benchmarks work on; the
// same bytes every run.

// A drawing: a gradient under an ellipse, encoded as `format` ("PNG", "JPEG").
QByteArray drawing(const char* format, QSize size);

// A camera photo as JPEG: a scene of smooth shapes under sensor noise, so that
// it does not compress to nothing (4000 x 3000 pixels make about 2 MB).
QByteArray cameraPhoto(int seed, QSize size);

// A report as an apprentice writes one, `days` days long: per day a heading,
// four paragraphs of mixed formatting (bold, coloured italics, justified), a
// list and a small table; every `pictureEvery`-th day (0: none) then ends with
// the picture `pictureOf(day)`, shown at `pictureTwips` (empty: its own size).
void writeReport(QTextDocument& document, int days, int pictureEvery,
                 const std::function<QByteArray(int day)>& pictureOf, QSize pictureTwips = {});
