#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

#include "KorviServiceFixture.h"
#include "mainwindow/MainWindow.h"

// A temporary home without the user's session bus, the stand-in service
// started, and the main window a test opens on them.
class SignInFixture : public QObject
{
protected:
    // For initTestCase().
    void startService();
    static QMap<QString, QVariant>& values();

    QTemporaryDir home;
    QString dataDir;
    KorviServiceFixture korvi;
    std::unique_ptr<MainWindow> window;
};
