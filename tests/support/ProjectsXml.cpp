#include "ProjectsXml.h"

#include <QTreeWidget>

#include "service/ProjectsTree.h"

namespace TestSupport {

QString serviceText(const QString& text)
{
    return QString::fromLatin1(text.toUtf8());
}

QString largeProjectsDocument(int projects, int listsPerProject, int tasksPerList)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rsp status=\"ok\"><projects>";
    const auto number = [](int n) { return QByteArray::number(n); };
    int list = 100;
    int task = 1000;
    for (int project = 1; project <= projects; ++project) {
        xml += "<project id=\"" + number(project) + "\" name=\"Project " + number(project) + "\"><client id=\""
            + number(project % 40 + 1) + "\" name=\"Client " + number(project % 40 + 1) + "\"/><task_lists>";
        for (int l = 0; l < listsPerProject; ++l, ++list) {
            xml += "<task_list id=\"" + number(list) + "\" name=\"List " + number(list) + "\"><tasks>";
            for (int t = 0; t < tasksPerList; ++t, ++task) {
                xml += "<task id=\"" + number(task) + "\" name=\"Task " + number(task) + "\" complete=\""
                    + number(task % 7 == 0 ? 1 : 0) + "\" tasklist_id=\"" + number(list)
                    + "\" billable=\"1\"><description>What task " + number(task)
                    + " is about</description><price_per_hour>0</price_per_hour><due_date></due_date></task>";
            }
            xml += "</tasks></task_list>";
        }
        xml += "</task_lists></project>";
    }
    return QString::fromLatin1(xml + "</projects></rsp>");
}

QString projectsDocument()
{
    return serviceText(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<rsp status="ok">
 <projects>
  <project id="42" name="Website">
   <client id="7" name="ACME"/>
   <task_lists>
    <task_list id="100" name="Design">
     <tasks>
      <task id="500" name="Mockups" complete="0" tasklist_id="100" billable="1"/>
      <task id="501" name="Logo" complete="1" tasklist_id="100" billable="1"/>
     </tasks>
    </task_list>
    <task_list id="101" name="Büro">
     <tasks>
      <task id="502" name="Prüfen" complete="0" tasklist_id="101" billable="0"/>
     </tasks>
    </task_list>
   </task_lists>
  </project>
  <project id="43" name="Intern">
   <client id="8" name="Ölwerk"/>
   <task_lists>
    <task_list id="102" name="Admin">
     <tasks>
      <task id="503" name="Meeting" complete="0" tasklist_id="102" billable="0"/>
     </tasks>
    </task_list>
   </task_lists>
  </project>
  <project id="44" name="Shop">
   <client id="7" name="ACME"/>
   <task_lists>
    <task_list id="103" name="Backlog">
     <tasks>
      <task id="504" name="Checkout" complete="0" tasklist_id="103" billable="1"/>
     </tasks>
    </task_list>
   </task_lists>
  </project>
  <project id="45" name="Empty">
   <client id="8" name="Ölwerk"/>
  </project>
  <project id="46" name="Done">
   <client id="7" name="ACME"/>
   <task_lists>
    <task_list id="104" name="Closed">
     <tasks>
      <task id="505" name="Archive" complete="1" tasklist_id="104" billable="1"/>
     </tasks>
    </task_list>
    <task_list id="105" name="Void"/>
   </task_lists>
  </project>
 </projects>
</rsp>
)"));
}

QTreeWidgetItem* projectsRow(QTreeWidget& tree, const QString& type, const QString& id)
{
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        if ((*it)->data(0, ProjectsTree::TypeRole).toString() == type
            && (*it)->data(0, ProjectsTree::IdRole).toString() == id) {
            return *it;
        }
    }
    return nullptr;
}

} // namespace TestSupport
