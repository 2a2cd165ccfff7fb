#include "ProjectChoice.h"

#include <QComboBox>
#include <QDebug>
#include <QLineEdit>

#include "service/ProjectsDocument.h"

bool ProjectChoice::fill(QComboBox* box, const QString& xml)
{
    QDomDocument doc;
    if (!ProjectsDocument::parse(xml, doc)) {
        qDebug("xml not good to load");
        return false;
    }
    // Rows added here must not count as the user's choice of a project.
    const QSignalBlocker blocker(box);
    box->clear();
    if (ProjectsDocument::first(doc.documentElement(), QStringLiteral("projects")).isNull()) {
        return false;
    }
    const QList<QDomElement> projects = ProjectsDocument::projects(doc);
    for (const QDomElement& project : projects) {
        box->insertItem(box->count(), ProjectsDocument::decode(project.attribute(QStringLiteral("name"))),
            project.attribute(QStringLiteral("id")).toInt());
    }
    box->setCurrentIndex(0);
    return true;
}

int ProjectChoice::currentId(const QComboBox* box)
{
    return box->currentIndex() < 0 ? 0 : box->currentData(Qt::UserRole).toInt();
}

void ProjectChoice::prefill(QLineEdit* edit, const QString& hint)
{
    if (!edit->text().isEmpty()) {
        return;
    }
    edit->setText(hint);
    edit->setSelection(0, hint.length());
    edit->setFocus(Qt::OtherFocusReason);
}

bool ProjectChoice::checkName(QLineEdit* edit)
{
    if (!edit->text().trimmed().isEmpty()) {
        return true;
    }
    edit->setStyleSheet(QStringLiteral("background-color: #F5BACE;"));
    edit->setFocus(Qt::OtherFocusReason);
    return false;
}

void ProjectChoice::untint(QLineEdit* edit, const QString& text)
{
    if (!text.trimmed().isEmpty()) {
        edit->setStyleSheet(QStringLiteral("background-color:;"));
    }
}
