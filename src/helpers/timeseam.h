#pragma once

#include <QDateTime>

// The current local date and time; tests fix it to create on given days.
QDateTime currentDateTime();
void setCurrentDateTimeForTesting(const QDateTime& now); // invalid: the real clock again
