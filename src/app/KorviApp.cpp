#include "KorviApp.h"

KorviApp::KorviApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
}
