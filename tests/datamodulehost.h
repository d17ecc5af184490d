#pragma once

#include "data/msysdat1.h"

#include <QStringList>

using namespace Qt::StringLiterals;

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

// A recording host with the main window's folder layout below a base folder.
class FolderHost : public RecordingHost
{
public:
    FolderPatterns folderPatterns() override { return patterns; }
    void setBase(const QString& base)
    {
        patterns.BasisPfad = base;
        patterns.BenutzerPfadFormat = base + u"/Benutzer_%.03d"_s;
        patterns.AbschnittPfadFormat = {patterns.BenutzerPfadFormat + u"/1. Hälfte"_s,
                                        patterns.BenutzerPfadFormat + u"/2. Hälfte"_s, QString(), QString()};
    }

    FolderPatterns patterns;
};
