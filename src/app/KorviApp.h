#pragma once

#include <QApplication>

class KorviApp : public QApplication
{
    Q_OBJECT

public:
    KorviApp(int& argc, char** argv);
};
