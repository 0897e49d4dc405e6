/*
 * Keeps one entry per tab in pages_ (widget, actions, optional list, and whether it is a record
 * page), appended together with the tab so that both share an index. Tabs have to be added through
 * this class for the indices to keep matching. Every tab switch runs showActionsOf, which hides
 * every action of every tab, shows the current tab's actions and hands the shared Add, Edit and
 * Delete actions to the current tab's list. setLinesHidden hides the non-record tabs after the
 * first, moving to the first tab when a line tab is shown.
 */
#include "framework/ui/editorpages.h"

#include "framework/ui/listpanel.h"

#include <QAction>
#include <QSet>
#include <QTabWidget>

EditorPages::EditorPages(QTabWidget* tabs, QObject* parent) : QObject(parent), tabs_(tabs) {
  // current_ is updated before pageChanged, so the signal carries both the new index and the one
  // left.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    const int previous = current_;
    current_ = index;
    showActionsOf(index);
    // The list takes the focus, so its keys work at once.
    if (ListPanel* list = currentList()) list->setFocus();
    emit pageChanged(index, previous);
  });
}

int EditorPages::addFace(QWidget* page, const QString& caption, QList<QAction*> actions) {
  // The face is kept as a record page; other code treats index 0 as the face, so it has to be
  // added first.
  return addRecordPage(page, caption, std::move(actions));
}

int EditorPages::addRecordPage(QWidget* page, const QString& caption, QList<QAction*> actions) {
  const int index = addLines(page, caption, std::move(actions));
  // The index of pages_ equals the tab index because both were appended together.
  pages_[index].record = true;
  if (!tabs_->isTabVisible(index)) tabs_->setTabVisible(index, true);
  return index;
}

int EditorPages::addLines(QWidget* page, const QString& caption, QList<QAction*> actions,
                          ListPanel* list) {
  // Appended before addTab, so any handler run during addTab already finds this page in pages_.
  pages_.append({page, std::move(actions), list});
  const int index = tabs_->addTab(page, caption);
  if (index == 0) current_ = 0;
  showActionsOf(tabs_->currentIndex());
  return index;
}

void EditorPages::setListActions(QAction* add, QAction* edit, QAction* del) {
  add_ = add;
  edit_ = edit;
  del_ = del;
  // Each action serves the list of the tab shown when it fires; a tab with no list ignores it.
  connect(add_, &QAction::triggered, this, [this] {
    if (ListPanel* l = currentList()) l->add();
  });
  connect(edit_, &QAction::triggered, this, [this] {
    if (ListPanel* l = currentList()) l->edit();
  });
  connect(del_, &QAction::triggered, this, [this] {
    if (ListPanel* l = currentList()) l->remove();
  });
  showActionsOf(tabs_->currentIndex());
}

void EditorPages::setLinesHidden(bool hidden) {
  hidden_ = hidden;
  // Hiding while a line tab is shown moves to the first tab; record pages stay where they are.
  if (hidden && !onFace()) tabs_->setCurrentIndex(0);
  // Starts at 1: the first tab is never hidden.
  for (int i = 1; i < pages_.size(); ++i) {
    // Only a change is made: the tab bar takes a call that changes nothing for a layout done,
    // and while hidden it would then show the tabs where they stood before.
    const bool visible = !hidden || pages_[i].record;
    if (tabs_->isTabVisible(i) != visible) tabs_->setTabVisible(i, visible);
  }
}

bool EditorPages::onFace() const {
  const int i = tabs_->currentIndex();
  // No tab (-1) counts as on the face; an index with no page entry counts as not.
  return i <= 0 || (i < pages_.size() && pages_[i].record);
}

bool EditorPages::backToFace() {
  if (onFace()) return false;
  tabs_->setCurrentIndex(0);
  return true;
}

ListPanel* EditorPages::currentList() const {
  const int i = tabs_->currentIndex();
  return i >= 0 && i < pages_.size() ? pages_[i].list : nullptr;
}

void EditorPages::showActionsOf(int index) {
  QSet<QAction*> all;
  // Gathers the actions of every page, so that the actions of all other tabs are hidden, not only
  // those of the tab just left.
  for (const Page& p : pages_)
    for (QAction* a : p.actions) all.insert(a);
  const QList<QAction*> mine =
      index >= 0 && index < pages_.size() ? pages_[index].actions : QList<QAction*>{};
  // An action that two tabs share is visible whenever the current tab lists it.
  for (QAction* a : all) a->setVisible(mine.contains(a));
  // The list actions follow the rights and the row of the list shown.
  if (ListPanel* list = currentList()) {
    list->setActions(add_, edit_, del_);
    // Runs after setActions, so the enabled state of the buttons fits this list's rights and row.
    list->SetWithRights();
  }
}
