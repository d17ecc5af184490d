#pragma once

#include "data/msysdat1.h"

#include <QStringList>

// Records what the data module tells the user instead of showing it.
class RecordingHost : public TDMData1Host
{
public:
    void AlertInfo(const QString& text) override { infos << text; }
    void PlainMessage(const QString& text) override { plain << text; }
    void CloseMainWindow() override { ++closeRequests; }

    QStringList infos;
    QStringList plain;
    int closeRequests = 0;
};
