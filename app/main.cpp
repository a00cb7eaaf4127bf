/*
 * Passes the command line on and returns the application's exit code.
 */
#include "TallybirdApp.h"

int main(int argc, char **argv)
{
    return App::TallybirdApp::main(argc, argv);
}
