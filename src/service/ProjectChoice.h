#pragma once

#include <QDomDocument>
#include <QString>

class QComboBox;
class QLineEdit;

// What the task dialogs share: the project box filled from the projects
// document, and the name field that must not be left blank.
class ProjectChoice
{
public:
    // The projects document parsed once for all the fills of a dialog: a large
    // one takes tens of milliseconds to parse. Null when it is not good.
    static QDomDocument parse(const QString& xml);

    // Fills the box with one row per project of the document (the decoded name,
    // the id as int data under Qt::UserRole) and makes row 0 current. A null
    // document leaves the box as it was. True when the box was filled from a
    // document that has a "projects" element, which is when a dependent box is
    // to be refilled for the current row.
    static bool fill(QComboBox* box, const QDomDocument& doc);

    // Fills the box with the open tasks of that project under a grey heading row for
    // each of its task lists (data 0), and makes row 0 current. A null document leaves
    // the box as it was.
    static void fillTasks(QComboBox* box, const QDomDocument& doc, int projectId);
    // A heading row is no task: when it becomes current, the row below it does, or none.
    static void skipHeading(QComboBox* box, int index);

    // Long names are cut short with an ellipsis, so a box never grows wider than a
    // part of the screen; each row and the box itself show the full name as tooltip.
    static void showFullNames(QComboBox* box);

    // Makes the row whose data is id current; when there is none, says so in
    // the debug log after `missing` and leaves the box as it was.
    static bool select(QComboBox* box, int id, const char* missing);
    // The int id of the current row; 0 when there is none.
    static int currentId(const QComboBox* box);

    // Puts the hint into an empty field, selected, and gives it the focus.
    static void prefill(QLineEdit* edit, const QString& hint);
    // True when the field holds a name; otherwise tints it and gives it the focus.
    static bool checkName(QLineEdit* edit);
    // Takes the tint away once the text holds a non-blank character.
    static void untint(QLineEdit* edit, const QString& text);
};
