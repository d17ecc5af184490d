/*
 * Returns the fixed time while it is valid, otherwise the system clock's local time.
 */
#include "helpers/timeseam.h"

namespace {
QDateTime& fixedNow()
{
    static QDateTime now;
    return now;
}
} // namespace

QDateTime currentDateTime()
{
    return fixedNow().isValid() ? fixedNow() : QDateTime::currentDateTime();
}

void setCurrentDateTimeForTesting(const QDateTime& now)
{
    fixedNow() = now;
}
