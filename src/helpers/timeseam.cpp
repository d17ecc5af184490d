#include "helpers/timeseam.h"

namespace {
QDateTime& fixedNow()
{
    static QDateTime now;
    return now;
}
} // namespace

QDateTime Jetzt()
{
    return fixedNow().isValid() ? fixedNow() : QDateTime::currentDateTime();
}

void setJetztForTesting(const QDateTime& now)
{
    fixedNow() = now;
}
