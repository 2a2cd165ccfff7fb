#include "SignInFixture.h"

#include <QTest>

#include "TestSupport.h"
#include "core/Registry.h"

void SignInFixture::startService()
{
    QVERIFY(home.isValid());
    TestSupport::cutSessionBus();
    dataDir = TestSupport::useTemporaryHome(home);
    QVERIFY(korvi.start());
}

QMap<QString, QVariant>& SignInFixture::values()
{
    return Registry::instance()->values;
}
