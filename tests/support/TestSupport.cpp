#include "TestSupport.h"

namespace TestSupport {

QString korvideskBinary()
{
    return QStringLiteral(KORVI_BINARY_DIR "/src/korvidesk");
}

QString toolBinary(const QString& name)
{
    return QStringLiteral(KORVI_BINARY_DIR "/tools/") + name + QLatin1Char('/') + name;
}

} // namespace TestSupport
