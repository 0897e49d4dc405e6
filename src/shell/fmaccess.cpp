/*
 * Runs a modal dialog for keeping the users and the subdivisions each of them may access. Three
 * query lists (users, all subdivisions, and the current user's granted subdivisions) read through
 * the read-only transaction, while every change goes through the store on the read-write one. The
 * current user row drives the granted list through its :USR parameter. The reopening_ flag keeps
 * row-change signals from doing that work while the lists refresh. Every action ends by reopening
 * the lists on the keys it wants selected, and only then shows an error.
 */
#include "shell/fmaccess.h"

#include "app/datamodule.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "shell/fmusredit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Key columns of the users list and of both subdivision lists.
const QString kUsr = QStringLiteral("USR");
const QString kSubdiv = QStringLiteral("SUBDIV");

// Created without a parent; adding the button to a layout gives it one.
QToolButton* pictureButton(QStyle* style, QStyle::StandardPixmap pixmap, const QString& tip) {
  auto* b = new QToolButton;
  b->setIcon(style->standardIcon(pixmap));
  b->setIconSize(QSize(24, 24));
  b->setToolTip(tip);
  b->setAutoRaise(false);
  return b;
}

QPushButton* arrowButton(const QString& text, const QString& tip) {
  auto* b = new QPushButton(text);
  b->setToolTip(tip);
  b->setAutoDefault(false);
  return b;
}

// No current row gives an invalid value and therefore 0, which every action here treats as nothing
// selected.
int keyOf(const QVariant& v) {
  return v.isValid() ? v.toInt() : 0;
}
}  // namespace

TfmAccess::TfmAccess(TDM& dm, QWidget* parent)
    : QDialog(parent),
      dm_(dm),
      store_(dm.IBTransaction),
      // The lists read through the read-only transaction: the window may stay open long
      // without holding a read-write one; every change is committed by the store.
      qryUsers_(dm.DB, &dm.trRead),
      qrySubdiv_(dm.DB, &dm.trRead),
      qryRights_(dm.DB, &dm.trRead),
      mdUsers_(qryUsers_, {{QStringLiteral("N"), QStringLiteral("Пользователь"), 20},
                           {QStringLiteral("TYPN"), QStringLiteral("Уровень доступа"), 15},
                           {QStringLiteral("DEF"), QStringLiteral("Описание")}}),
      mdSubdiv_(qrySubdiv_, {{QStringLiteral("NAME"), QStringLiteral("Наименование")}}),
      mdRights_(qryRights_, {{QStringLiteral("NAME"), QStringLiteral("Наименование")}}) {
  setWindowTitle(QStringLiteral("Управление доступом к подсистеме"));
  // A TYP of 0 shows as administrator, any other value as user.
  qryUsers_.setSql(
      QStringLiteral("select us.*,(case when us.TYP=0 then 'Администратор' else 'Пользователь' "
                     "end) as TYPN from users us order by us.N"));
  // Only positive subdivision keys are offered.
  qrySubdiv_.setSql(
      QStringLiteral("select SUBDIV,NAME from AVSUBDIV where SUBDIV>0 order by NAME"));
  // The left join keeps a right whose subdivision has no AVSUBDIV row, showing it with an empty
  // name.
  qryRights_.setSql(
      QStringLiteral("select rs.USR,rs.SUBDIV,sv.NAME from RIGHTS rs left join AVSUBDIV sv on "
                     "sv.SUBDIV=rs.SUBDIV where rs.USR=:USR order by sv.NAME"));
  // Returns the key the editor ends on; addUser treats a non-positive result as no user added.
  editUser_ = [this](int key) { return EditUser(dm_, key, this); };

  grUsers_ = new QueryGrid;
  grUsers_->setQueryModel(&mdUsers_);
  grSubdiv_ = new QueryGrid;
  grSubdiv_->setQueryModel(&mdSubdiv_);
  grRights_ = new QueryGrid;
  grRights_->setQueryModel(&mdRights_);
  // Refresh failures reported by a model through this signal are shown as messages.
  for (QueryModel* m : {&mdUsers_, &mdSubdiv_, &mdRights_})
    connect(m, &QueryModel::failed, this, [](const QString& message) { msg::error(message); });

  btAdd_ = pictureButton(style(), QStyle::SP_FileIcon, QStringLiteral("Добавить"));
  btEdit_ =
      pictureButton(style(), QStyle::SP_FileDialogDetailedView, QStringLiteral("Редактировать"));
  btDelete_ = pictureButton(style(), QStyle::SP_TrashIcon, QStringLiteral("Удалить"));
  // Stays disabled until userChanged finds a user who may be deleted.
  btDelete_->setEnabled(false);
  btGrant_ = arrowButton(QStringLiteral(">>"), QStringLiteral("Разрешить доступ"));
  btWithdraw_ = arrowButton(QStringLiteral("<<"), QStringLiteral("Запретить доступ"));
  btGrantAll_ = arrowButton(QStringLiteral(">>>"), QStringLiteral("Разрешить доступ ко всем"));
  btWithdrawAll_ = arrowButton(QStringLiteral("<<<"), QStringLiteral("Запретить доступ ко всем"));

  auto* gbUsers = new QGroupBox(QStringLiteral("Пользователи"));
  auto* userButtons = new QVBoxLayout;
  userButtons->addWidget(btAdd_);
  userButtons->addWidget(btEdit_);
  userButtons->addWidget(btDelete_);
  userButtons->addStretch();
  auto* usersLayout = new QHBoxLayout(gbUsers);
  usersLayout->addWidget(grUsers_, 1);
  usersLayout->addLayout(userButtons);

  auto* gbSubdiv = new QGroupBox(QStringLiteral("Полный список подразделений"));
  (new QVBoxLayout(gbSubdiv))->addWidget(grSubdiv_);
  auto* gbRights = new QGroupBox(QStringLiteral("Подразделения, к которым разрешен доступ"));
  (new QVBoxLayout(gbRights))->addWidget(grRights_);
  auto* arrows = new QVBoxLayout;
  arrows->addStretch();
  for (QPushButton* b : {btGrant_, btWithdraw_, btGrantAll_, btWithdrawAll_}) arrows->addWidget(b);
  arrows->addStretch();
  auto* lower = new QHBoxLayout;
  lower->addWidget(gbSubdiv, 1);
  lower->addLayout(arrows);
  lower->addWidget(gbRights, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(gbUsers, 1);
  layout->addLayout(lower, 1);
  resize(820, 620);

  // Refreshing the lists moves the current row. While reopening_ is set, the row change does not
  // reload the granted list at each step; reopen and openLists call userChanged once, at the end.
  connect(grUsers_, &QueryGrid::currentRowChanged, this, [this] {
    if (reopening_) return;
    try {
      userChanged();
    } catch (const db::DbError& e) {
      msg::error(db::userMessage(e));
    }
  });
  connect(btAdd_, &QToolButton::clicked, this, &TfmAccess::addUser);
  connect(btEdit_, &QToolButton::clicked, this, &TfmAccess::editUser);
  connect(btDelete_, &QToolButton::clicked, this, &TfmAccess::deleteUser);
  connect(btGrant_, &QPushButton::clicked, this, &TfmAccess::grantOne);
  connect(btWithdraw_, &QPushButton::clicked, this, &TfmAccess::withdrawOne);
  connect(btGrantAll_, &QPushButton::clicked, this, &TfmAccess::grantAll);
  connect(btWithdrawAll_, &QPushButton::clicked, this, &TfmAccess::withdrawAll);
}

// Deleting a child widget takes it out of its parent, so the dialog's later cleanup of its
// children does not reach these grids again.
TfmAccess::~TfmAccess() {
  // The grids go before the models and queries they show.
  delete grUsers_;
  delete grSubdiv_;
  delete grRights_;
}

// Each of these returns 0 when its grid has no current row.
int TfmAccess::currentUser() const {
  return keyOf(grUsers_->currentValue(kUsr));
}

int TfmAccess::currentSubdiv() const {
  return keyOf(grSubdiv_->currentValue(kSubdiv));
}

int TfmAccess::currentGranted() const {
  return keyOf(grRights_->currentValue(kSubdiv));
}

// A database error here propagates to ManageAccess, unlike in reopen, which shows the error
// itself.
void TfmAccess::openLists() {
  {
    QScopedValueRollback guard(reopening_, true);
    mdUsers_.refresh();
    grUsers_->first();
    mdSubdiv_.refresh();
    grSubdiv_->first();
  }
  userChanged();
}

// The delete button and the granted list follow the current user.
void TfmAccess::userChanged(int grantedSubdiv) {
  const int usr = currentUser();
  // The built-in administrator cannot be deleted, and 0 means there is no user row.
  btDelete_->setEnabled(usr != 0 && usr != UserStore::kBuiltInAdministrator);
  qryRights_.param(kUsr).setInt(usr);
  mdRights_.refresh();
  // The given granted subdivision is selected again if it is still in the list; otherwise, or when
  // none was asked for, the first row is selected.
  if (grantedSubdiv == 0 || !grRights_->locate(kSubdiv, grantedSubdiv)) grRights_->first();
}

// Restores each list's selection to the given keys, falling back to the first row when a key is 0
// or no longer found, and then reloads the granted list for that user. Database errors are shown
// here and are not thrown.
void TfmAccess::reopen(int usr, int subdiv, int grantedSubdiv) {
  try {
    {
      QScopedValueRollback guard(reopening_, true);
      mdUsers_.refresh();
      if (usr == 0 || !grUsers_->locate(kUsr, usr)) grUsers_->first();
      mdSubdiv_.refresh();
      if (subdiv == 0 || !grSubdiv_->locate(kSubdiv, subdiv)) grSubdiv_->first();
    }
    userChanged(grantedSubdiv);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e));
  }
}

// Shared by deleteUser, withdrawOne, grantAll and withdrawAll: run the store call, reopen on the
// keys given, then report any failure.
void TfmAccess::change(const std::function<void()>& work, int usr, int subdiv, int grantedSubdiv) {
  QString failure;
  try {
    work();
  } catch (const db::DbError& e) {
    failure = db::userMessage(e);  // the store has rolled back
  }
  // The lists come back with the change (or without it) before any message.
  reopen(usr, subdiv, grantedSubdiv);
  if (!failure.isEmpty()) msg::error(failure);
}

void TfmAccess::addUser() {
  // The selection from before the editor opened is the fallback when no user is added.
  const int before = currentUser();
  const int key = editUser_(0);
  // Even a cancelled editor may have rolled the shared transaction back after a failed save,
  // closing the lists: they are reopened either way.
  reopen(key > 0 ? key : before, currentSubdiv(), currentGranted());
}

void TfmAccess::editUser() {
  const int usr = currentUser();
  if (usr == 0) return;
  // The result is ignored: the lists reopen on the same user whether or not the editor saved.
  editUser_(usr);
  reopen(usr, currentSubdiv(), currentGranted());
}

void TfmAccess::deleteUser() {
  const int usr = currentUser();
  // Checked here as well, even though the button is disabled in these cases.
  if (usr == 0 || usr == UserStore::kBuiltInAdministrator) return;
  if (!msg::confirm(QStringLiteral("Удалить выбранного пользователя?"))) return;
  // Reopening with user 0 puts the users list, and then the granted list, back on their first
  // rows.
  change([&] { store_.remove(usr); }, 0, currentSubdiv(), 0);
}

void TfmAccess::grantOne() {
  const int usr = currentUser();
  const int subdiv = currentSubdiv();
  if (usr == 0 || subdiv == 0) return;
  bool granted = false;
  QString failure;
  try {
    // grant returns false when the user already has that subdivision.
    granted = store_.grant(usr, subdiv);
  } catch (const db::DbError& e) {
    failure = db::userMessage(e);
  }
  // Already granted: nothing changed, nothing is said.
  if (!granted && failure.isEmpty()) return;
  // The new grant is selected in the granted list, and the full list stays on the subdivision just
  // granted.
  reopen(usr, subdiv, subdiv);
  if (!failure.isEmpty()) msg::error(failure);
}

void TfmAccess::withdrawOne() {
  const int usr = currentUser();
  const int granted = currentGranted();
  if (usr == 0 || granted == 0) return;
  // The withdrawn subdivision is gone from the list, so the granted list returns to its first row.
  change([&] { store_.withdraw(usr, granted); }, usr, currentSubdiv(), 0);
}

void TfmAccess::grantAll() {
  const int usr = currentUser();
  if (usr == 0) return;
  // Keeps the selected granted subdivision, which is still granted after granting all.
  change([&] { store_.grantAll(usr); }, usr, currentSubdiv(), currentGranted());
}

void TfmAccess::withdrawAll() {
  const int usr = currentUser();
  if (usr == 0) return;
  change([&] { store_.withdrawAll(usr); }, usr, currentSubdiv(), 0);
}

// The dialog is created, filled and run inside one try, so a database error in openLists is shown
// and the dialog never appears.
void ManageAccess(TDM& dm, QWidget* parent) {
  try {
    TfmAccess w(dm, parent);
    w.openLists();
    w.exec();
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e));
  }
}
