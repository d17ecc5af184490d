#pragma once

#include "helpers/systypes.h"

#include <QString>

// Paths are taken relative to the program file's folder, never the user's
// current folder; folder paths handed out end with a separator.

QString ProgrammRelativerPfad(const QString& RelativerPfad);
QString PfadMitBackslash(const QString& Pfad);
QString EigeneDateienPfad();

TDateiVersionInfo DateiVersionInfo(const QString& Dateiname);
QString DateiVersion(const QString& Dateiname);

// The program file's full path; tests may point it elsewhere.
QString programFile();
void setProgramFileForTesting(const QString& path);
