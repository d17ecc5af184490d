#pragma once

#include <QApplication>

class QLockFile;

// The single-instance claim, held from the start until the stop.
extern QLockFile* InstanzMutex;

// True when this process is the only one holding the claim. A claim left by a
// killed process is taken over.
bool EinzigeInstanz();
void InstanzFreigeben();

// Shows an error nobody handled in the application's error box, and goes on.
class OrvikApplication : public QApplication
{
public:
    OrvikApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

void LoadGermanTranslation(QApplication& app);

// The program block: claim, create, run, stop.
int RunOrvik(int argc, char** argv);
