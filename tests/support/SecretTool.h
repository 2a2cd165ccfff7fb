#pragma once

#include <QString>

// Looks an item up in the desktop's Secret Service with the command-line tool,
// under the attributes the credential store writes (server = service, user = key).
// Gives false when there is no such item.
bool secretToolLookup(const QString& service, const QString& key, QString* secret);
