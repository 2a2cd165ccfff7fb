#pragma once

#include <QModelIndex>
#include <QStringList>

class TreeModel;

namespace TestSupport {
// The rows of a day's model, one line per row, indented by depth:
// "kind|label|time text|key values", siblings in label order (case counted) and
// entry ids in numeric order, so that two ways of building a day compare line by
// line. A row whose time text or sum of children disagrees with its "time" is
// marked with "!".
QStringList dumpTree(const TreeModel& model, const QModelIndex& parent = QModelIndex(), qsizetype depth = 0);
// The day of `live` as a fresh load of it shows it, with the live model's
// options; a differing total comes back as one line that says so.
QStringList reloadedTree(const TreeModel& live);
} // namespace TestSupport
