#pragma once

#include <QLatin1String>

// The names under which shared state is kept: the Registry's values and the
// settings file's keys. Written once here, so that a mistyped name fails to build.

namespace RegistryKey {
// Sign-in and the service
inline constexpr QLatin1String Username {"Username"};
inline constexpr QLatin1String Password {"Password"};
inline constexpr QLatin1String ApiKey {"ApiKey"};
inline constexpr QLatin1String AuthToken {"AuthToken"};
inline constexpr QLatin1String AuthUser {"AuthUser"};
inline constexpr QLatin1String isLoggedIn {"isLoggedIn"};
inline constexpr QLatin1String SslEnabled {"SslEnabled"};
inline constexpr QLatin1String RealApiBaseUrl {"RealApiBaseUrl"};
inline constexpr QLatin1String UserAgent {"UserAgent"};
inline constexpr QLatin1String ProxyEnabled {"ProxyEnabled"};
inline constexpr QLatin1String ProxyHost {"ProxyHost"};
inline constexpr QLatin1String ProxyPort {"ProxyPort"};

// The projects document and the names read from it
inline constexpr QLatin1String XmlProjectsList {"XmlProjectsList"};
inline constexpr QLatin1String mapProjectNames {"mapProjectNames"};
inline constexpr QLatin1String mapTasklistNames {"mapTasklistNames"};
inline constexpr QLatin1String mapTaskNames {"mapTaskNames"};
inline constexpr QLatin1String mapTaskParentProjects {"mapTaskParentProjects"};
inline constexpr QLatin1String mapTaskParentTasklists {"mapTaskParentTasklists"};

// Program options
inline constexpr QLatin1String CloseToTray {"CloseToTray"};
inline constexpr QLatin1String MinimizeToTray {"MinimizeToTray"};
inline constexpr QLatin1String SingleClickTrayOpen {"SingleClickTrayOpen"};
inline constexpr QLatin1String IdleEnabled {"IdleEnabled"};
inline constexpr QLatin1String IdleLimit {"IdleLimit"};
inline constexpr QLatin1String IgnoredApps {"IgnoredApps"};
inline constexpr QLatin1String HideUnder {"HideUnder"};
inline constexpr QLatin1String GroupByHour {"GroupByHour"};
inline constexpr QLatin1String ExtensionsAdobeEnabled {"ExtensionsAdobeEnabled"};

// The entry views' saved headers
inline constexpr QLatin1String UnlinkedListState {"UnlinkedListState"};
inline constexpr QLatin1String UnlinkedListGeometry {"UnlinkedListGeometry"};
inline constexpr QLatin1String LinkedListState {"LinkedListState"};
inline constexpr QLatin1String LinkedListGeometry {"LinkedListGeometry"};
} // namespace RegistryKey

namespace SettingsKey {
inline constexpr QLatin1String Url {"API/Url"};
inline constexpr QLatin1String Username {"API/Username"};
inline constexpr QLatin1String ApiKey {"API/ApiKey"};
// Where older versions kept the secrets in the clear; read once and removed.
inline constexpr QLatin1String Password {"API/Password"};
inline constexpr QLatin1String AuthToken {"API/AuthToken"};
inline constexpr QLatin1String SslEnabled {"API/SslEnabled"};
inline constexpr QLatin1String ProxyEnabled {"Proxy/Enabled"};
inline constexpr QLatin1String ProxyHost {"Proxy/Host"};
inline constexpr QLatin1String ProxyPort {"Proxy/Port"};
inline constexpr QLatin1String Started {"Application/Started"};
inline constexpr QLatin1String CloseToTray {"Application/CloseToTray"};
inline constexpr QLatin1String MinimizeToTray {"Application/MinimizeToTray"};
inline constexpr QLatin1String SingleClickTrayOpen {"Application/SingleClickTrayOpen"};
inline constexpr QLatin1String IdleEnabled {"Application/IdleEnabled"};
inline constexpr QLatin1String IdleLimit {"Application/IdleLimit"};
inline constexpr QLatin1String Ignored {"Application/Ignored"};
inline constexpr QLatin1String HideUnder {"Application/HideUnder"};
inline constexpr QLatin1String GroupByHour {"Application/GroupByHour"};
inline constexpr QLatin1String ExtensionsAdobeEnabled {"Extensions/AdobeEnabled"};
inline constexpr QLatin1String WindowState {"Window/State"};
inline constexpr QLatin1String WindowGeometry {"Window/Geometry"};
inline constexpr QLatin1String UnlinkedListState {"Window/UnlinkedListState"};
inline constexpr QLatin1String UnlinkedListGeometry {"Window/UnlinkedListGeometry"};
inline constexpr QLatin1String LinkedListState {"Window/LinkedListState"};
inline constexpr QLatin1String LinkedListGeometry {"Window/LinkedListGeometry"};
} // namespace SettingsKey

// The credential store's items.
namespace CredentialKey {
inline constexpr QLatin1String Password {"Password"};
inline constexpr QLatin1String AuthToken {"AuthToken"};
} // namespace CredentialKey
