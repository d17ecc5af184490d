#pragma once

#include <QApplication>

class QLockFile;

// The single-instance claim, held from the start until the stop.
extern QLockFile* InstanzMutex;

// True when this process is the only one holding the claim. A claim left by a
// killed process is taken over.
bool EinzigeInstanz();
void releaseInstance();

// Shows an error nobody handled in the application's error box, later, and goes on.
class OrvikApplication : public QApplication
{
public:
    OrvikApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

void loadGermanTranslation(QApplication& app);

// The data module and the windows, created in the fixed start-up order; false
// when the program must end before its message loop.
bool createObjects();
// Destroys them in the reverse order, whatever of them exists.
void destroyObjects();

// The program block: claim, create, run, stop.
int runOrvik(int argc, char** argv);
