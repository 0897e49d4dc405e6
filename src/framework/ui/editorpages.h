#pragma once

#include <QList>
#include <QObject>

class ListPanel;
class QAction;
class QTabWidget;
class QWidget;

// The tabs of an editor whose record has lines: the face with the record itself (and any more
// pages of the record's own fields), and line tabs that show lists of the record's lines. The
// line tabs show only while the record is saved and unchanged; the record's pages always show;
// each tab shows its own actions; the list actions (Add, Edit, Delete) work on the list of the
// tab shown. Esc on a line tab first goes back to the face.
class EditorPages : public QObject {
  Q_OBJECT
 public:
  EditorPages(QTabWidget* tabs, QObject* parent = nullptr);

  QTabWidget* tabs() const { return tabs_; }
  // The face: the first tab added.
  int addFace(QWidget* page, const QString& caption, QList<QAction*> actions);
  // Another page of the record's own fields: shown with the face, edited and saved with it.
  int addRecordPage(QWidget* page, const QString& caption, QList<QAction*> actions);
  // A tab of lines; the list actions serve its list when it has one.
  int addLines(QWidget* page, const QString& caption, QList<QAction*> actions,
               ListPanel* list = nullptr);
  // The actions Add, Edit and Delete shared by the line tabs.
  void setListActions(QAction* add, QAction* edit, QAction* del);

  // Hides every tab but the face (changes pending, or a record not yet saved) or shows them all.
  void setLinesHidden(bool hidden);
  bool linesHidden() const { return hidden_; }
  // The face or another page of the record is shown.
  bool onFace() const;
  // Goes back to the face when a line tab is shown; false when the face was shown already.
  bool backToFace();
  ListPanel* currentList() const;

 signals:
  // The tab shown changed (the previous one is left).
  void pageChanged(int current, int previous);

 private:
  struct Page {
    QWidget* widget;
    QList<QAction*> actions;
    ListPanel* list;
    bool record = false;
  };
  void showActionsOf(int index);

  QTabWidget* tabs_;
  QList<Page> pages_;
  QAction* add_ = nullptr;
  QAction* edit_ = nullptr;
  QAction* del_ = nullptr;
  bool hidden_ = false;
  int current_ = -1;
};
