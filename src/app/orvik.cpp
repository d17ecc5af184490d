/*
 * Enters the program through RunOrvik and returns its result as the exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv)
{
    return RunOrvik(argc, argv);
}
