#pragma once

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// Projects documents as the service's replies stand in the program: UTF-8
// bytes, one character per byte.
namespace TestSupport {
// Text in the form the program holds the service's replies.
QString serviceText(const QString& text);

// Two clients, one shared by two projects that a third project of the other
// client separates; a completed task; non-ASCII names; a project without task
// lists; a task list without tasks and one whose tasks are all completed.
//
//   ACME (7):      Website (42): Design (100): Mockups (500), Logo (501, complete)
//                                Büro (101):   Prüfen (502)
//                  Shop (44):    Backlog (103): Checkout (504)
//   Ölwerk (8):    Intern (43):  Admin (102):  Meeting (503)
//                  Empty (45):   no task lists
//   ACME (7)       Done (46):    Closed (104): Archive (505, complete); Void (105): no tasks element
QString projectsDocument();

// A projects document as the service writes one: every task with its
// attributes, a description, a price and a due date, one in seven of them
// completed; tasks numbered from 1000, task lists from 100, projects from 1,
// each named after its kind and number.
QString largeProjectsDocument(int projects, int listsPerProject, int tasksPerList);

// The projects-tree row of that kind ("client", "project", "tasklist", "task") and id text; null when none.
QTreeWidgetItem* projectsRow(QTreeWidget& tree, const QString& type, const QString& id);
} // namespace TestSupport
