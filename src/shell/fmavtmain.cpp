/*
 * Builds and runs the main window: a drawn picture above three contact lines, a menu bar generated
 * from the command table, a tool bar whose working buttons forward to the same menu commands by
 * name, and a three-panel status bar. The constructor builds the widgets and then applies the
 * administrator-only visibility. The first show event runs FormShow, which upgrades the schema if
 * needed, reads the data module, applies the visibility rules again and fills the name and version
 * panels. Any failure there, or an upgrade that cannot go on, queues a close, and an accepted
 * close quits the application. Status tips are routed into panel 0.
 */
#include "shell/fmavtmain.h"

#include "app/bsp.h"
#include "app/commands.h"
#include "app/datamodule.h"
#include "app/schemaupgrade.h"
#include "app/user.h"
#include "framework/ui/fmwait.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

using commands::CommandDef;
using commands::Pattern;

namespace {

// The window is fixed at this size by setFixedSize in the constructor, so the picture gets
// whatever height the menu, tool bar, contact lines and status bar leave it.
constexpr int kWidth = 380;
constexpr int kHeight = 272;
constexpr int kTextPointSize = 14;

// A lorry on a road, drawn to the size of the widget.
class VehiclePicture : public QWidget {
 public:
  // The drawing is laid out on a 200 by 84 grid, so this minimum keeps one grid unit at one pixel
  // or more.
  explicit VehiclePicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("VehiclePicture"));
    setMinimumSize(200, 84);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One scale for both axes keeps the proportions: the smaller ratio wins, and the translate
    // centres the drawing in the space left over. Example: a 300 by 84 widget gives unit =
    // min(1.5, 1.0) = 1.0 and a horizontal offset of (300 - 200) / 2 = 50.
    const double unit = std::min(width() / 200.0, height() / 84.0);
    p.translate((width() - 200 * unit) / 2, (height() - 84 * unit) / 2);
    p.scale(unit, unit);

    // Road.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x70, 0x70, 0x70));
    p.drawRect(QRectF(0, 74, 200, 8));
    p.setBrush(QColor(0xf0, 0xf0, 0xf0));
    // Dashes 14 units long every 28 units, starting at 6: x = 6, 34, ..., 174, seven in all.
    for (int x = 6; x < 200; x += 28) p.drawRect(QRectF(x, 77, 14, 2));

    // Kept as a value so the outline can be put back after the thinner panel lines of the cargo
    // body.
    const QPen outline(QColor(0x20, 0x20, 0x20), 1.2);
    p.setPen(outline);
    // Cargo body.
    p.setBrush(QColor(0x2e, 0x6d, 0xb4));
    p.drawRoundedRect(QRectF(28, 16, 98, 44), 3, 3);
    p.setPen(QPen(QColor(0xd8, 0xe6, 0xf5), 1.0));
    // Panel lines at x = 44, 60, 76, 92, 108 and 124, all inside the body's right edge at 126.
    for (int x = 44; x < 126; x += 16) p.drawLine(QPointF(x, 20), QPointF(x, 56));
    p.setPen(outline);
    // Cab with its window.
    QPainterPath cab;
    cab.moveTo(130, 60);
    cab.lineTo(130, 24);
    cab.lineTo(154, 24);
    cab.lineTo(170, 42);
    cab.lineTo(172, 60);
    cab.closeSubpath();
    p.setBrush(QColor(0xc8, 0x3a, 0x2e));
    p.drawPath(cab);
    QPainterPath window;
    window.moveTo(136, 30);
    window.lineTo(152, 30);
    window.lineTo(164, 43);
    window.lineTo(136, 43);
    window.closeSubpath();
    p.setBrush(QColor(0xbf, 0xe3, 0xf7));
    p.drawPath(window);
    // Chassis, bumper and headlight.
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawRect(QRectF(24, 58, 150, 6));
    p.setBrush(QColor(0xff, 0xe0, 0x66));
    p.drawEllipse(QRectF(166, 48, 6, 5));
    // Wheels.
    for (const double x : {50.0, 104.0, 152.0}) {
      p.setBrush(QColor(0x1c, 0x1c, 0x1c));
      p.drawEllipse(QPointF(x, 66), 9, 9);
      p.setBrush(QColor(0xb0, 0xb0, 0xb0));
      p.drawEllipse(QPointF(x, 66), 3.5, 3.5);
    }
  }
};

// Asks the widget's own style, so the icons follow whatever style is in force for this window.
QIcon standardIcon(QWidget* w, QStyle::StandardPixmap which) {
  return w->style()->standardIcon(which, nullptr, w);
}

}  // namespace

// Runs one parameterised select twice on the same query, first for BASEID and then for BASEVER. It
// closes the query between the runs so that the second open executes again with the new value. Any
// SQL the query held before is replaced, and the query is left closed.
StatusTexts readStatusTexts(db::Query& q) {
  StatusTexts texts;
  q.close();
  q.setParamCheck(true);
  q.setSql(QStringLiteral("select * from spconst where idconst=:IdConst"));
  q.param(QStringLiteral("IdConst")).setString(QStringLiteral("BASEID"));
  q.open();
  if (!q.isEmpty()) texts.baseName = q[QStringLiteral("NAME")].asString();
  q.close();
  q.param(QStringLiteral("IdConst")).setString(QStringLiteral("BASEVER"));
  q.open();
  // Only the version is trimmed; the name is shown as it is stored.
  if (!q.isEmpty()) texts.baseVersion = q[QStringLiteral("CNST")].asString().trimmed();
  q.close();
  return texts;
}

TfmAvtMain::TfmAvtMain(TDM& dm, TBsp& bsp, TUser& user, QWidget* parent)
    : QMainWindow(parent), dm_(dm), bsp_(bsp), user_(user) {
  setObjectName(QStringLiteral("fmAvtMain"));
  setWindowTitle(commands::kAppTitle);

  auto* central = new QWidget(this);
  QFont font = central->font();
  font.setPointSize(kTextPointSize);
  central->setFont(font);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->setSpacing(0);
  // Stretch 1 gives the picture all the height the contact labels do not need.
  layout->addWidget(new VehiclePicture(central), 1);
  const QString contacts[] = {QStringLiteral("Служба сопровождения"),
                              QStringLiteral("тел. (000) 123-45-67"),
                              QStringLiteral("help@vedomir.example")};
  for (const QString& line : contacts) {
    auto* label = new QLabel(line, central);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  setCentralWidget(central);

  // Alt+X of "Вы&xод" is the mnemonic of its caption on the menu bar: a shortcut of the same keys
  // on the item would make both ambiguous, and neither would fire.
  buildMenu();
  buildToolBar();
  buildStatusBar();
  setFixedSize(kWidth, kHeight);
  // Runs last, after buildMenu has filled actions_, because showItems looks up every governed
  // command there.
  FormCreate();
}

// Relies on the order of the table: a parent submenu must come before its children, since menus
// holds only submenus already created. A command whose parent is not found lands on the menu bar
// itself.
void TfmAvtMain::buildMenu() {
  // The window is small: narrow items keep all six entries of the menu bar in sight.
  menuBar()->setStyleSheet(QStringLiteral(
      "QMenuBar { spacing: 0px; padding: 0px; } QMenuBar::item { padding: 2px 3px; }"));
  QHash<QString, QMenu*> menus;
  for (const CommandDef& c : commands::commandTable()) {
    QMenu* owner = menus.value(c.parent);
    QAction* action = nullptr;
    // Separators are only added inside a menu; separatorBefore on a top-level entry has no effect.
    // The separator is stored under the item's name so that showItems can hide it together with
    // the item.
    if (owner && c.separatorBefore) {
      QAction* separator = owner->addSeparator();
      separator->setObjectName(c.name + QStringLiteral("Separator"));
      separators_.insert(c.name, separator);
    }
    if (c.pattern == Pattern::Submenu) {
      QMenu* menu = owner ? owner->addMenu(c.caption) : menuBar()->addMenu(c.caption);
      menu->setObjectName(c.name);
      menus.insert(c.name, menu);
      // A submenu is shown or hidden through its menuAction, so that action is what goes into
      // actions_.
      action = menu->menuAction();
    } else {
      action = owner ? owner->addAction(c.caption) : menuBar()->addAction(c.caption);
      // The name is copied into the lambda, and the command is looked up again by that name each
      // time the item is triggered.
      const QString name = c.name;
      connect(action, &QAction::triggered, this, [this, name] { runMenuCommand(name); });
    }
    action->setObjectName(c.name);
    action->setStatusTip(c.hint);
    actions_.insert(c.name, action);
  }
}

void TfmAvtMain::buildToolBar() {
  toolBar_ = addToolBar(QStringLiteral("Панель инструментов"));
  toolBar_->setObjectName(QStringLiteral("ToolBar1"));
  toolBar_->setMovable(false);
  toolBar_->setFloatable(false);
  toolBar_->setIconSize(QSize(20, 20));
  toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);

  // The program has no child windows to arrange: the buttons stay for the familiar look.
  struct Arrange {
    const char* name;
    QString text;
    QStyle::StandardPixmap icon;
  };
  const Arrange arrange[] = {
      {"tbCascade", QStringLiteral("Каскадом"), QStyle::SP_TitleBarNormalButton},
      {"tbTileHorizontal", QStringLiteral("Упорядочить горизонтально"),
       QStyle::SP_ToolBarVerticalExtensionButton},
      {"tbTileVertical", QStringLiteral("Упорядочить вертикально"),
       QStyle::SP_ToolBarHorizontalExtensionButton},
  };
  // These three are always disabled and are connected to nothing.
  for (const Arrange& a : arrange) {
    QAction* action = toolBar_->addAction(standardIcon(this, a.icon), a.text);
    action->setObjectName(QString::fromLatin1(a.name));
    action->setStatusTip(a.text);
    action->setEnabled(false);
  }
  toolBar_->addSeparator()->setObjectName(QStringLiteral("tbSeparator"));

  struct Button {
    const char* name;
    QString text;
    QStyle::StandardPixmap icon;
    QString command;
  };
  const Button buttons[] = {
      {"tbBsp", QStringLiteral("Настройка параметров задач"), QStyle::SP_FileDialogDetailedView,
       QStringLiteral("mmiBsp")},
      {"tbHelp", QStringLiteral("Помощь"), QStyle::SP_DialogHelpButton, QStringLiteral("mmHelp")},
      {"tbExit", QStringLiteral("Выход"), QStyle::SP_DialogCloseButton, QStringLiteral("mmExit")},
  };
  // Each working button goes through runMenuCommand, so it behaves exactly like the menu item of
  // the same name. A name missing from the table makes the click do nothing.
  for (const Button& b : buttons) {
    QAction* action = toolBar_->addAction(standardIcon(this, b.icon), b.text);
    action->setObjectName(QString::fromLatin1(b.name));
    action->setStatusTip(b.text);
    const QString command = b.command;
    connect(action, &QAction::triggered, this, [this, command] { runMenuCommand(command); });
  }
}

void TfmAvtMain::buildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setSizeGripEnabled(false);
  // Widths for panel 0 (hint), panel 1 (database name) and panel 2 (schema version). event() later
  // changes the width of panel 0 and the visibility of panel 1.
  const int widths[] = {120, 200, 25};
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel(bar);
    panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panels_[i]->setFixedWidth(widths[i]);
    bar->addWidget(panels_[i], i == 1 ? 1 : 0);
  }
}

void TfmAvtMain::FormCreate() {
  // The user is known from the login: a restricted user does not get the item journals.
  showItems(commands::kAdministratorOnly);
}

void TfmAvtMain::FormShow() {
  // The available geometry leaves out areas reserved by the desktop, so the window starts clear of
  // them.
  if (QScreen* s = screen()) move(s->availableGeometry().topLeft());
  try {
    // The schema is brought up to date before ReadData reads anything. showItems reads user_.typ
    // and bsp_.ClientMode at the moment it runs, so each call here evaluates the items with the
    // values in force after ReadData.
    if (!upgradeSchema()) {
      // Queued so the close is delivered by the event loop after this show event has returned, not
      // in the middle of it.
      QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
      return;
    }
    dm_.ReadData();
    showItems(commands::kClientModeOnly | commands::kNotClientMode);
    const StatusTexts texts = readStatusTexts(dm_.qryTemp);
    panels_[1]->setText(texts.baseName);
    panels_[2]->setText(texts.baseVersion);
    showItems(commands::kAdministratorOnly);
    return;
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e));
  } catch (const std::exception& e) {
    msg::error(db::userMessage(e));
  }
  // The start-up cannot be finished: the program ends as when the window is closed.
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool TfmAvtMain::upgradeSchema() {
  if (!schemaupgrade::needed(dm_.DB)) return true;
  // The data module's transactions are ended before any upgrade step runs.
  dm_.EndTransactions();
  schemaupgrade::StartOutcome outcome;
  {
    // The wait window exists only for this block, so it is gone before any message box opens.
    ScopedWait wait(this);
    // A step stops only where it can be run again, never at the person's request.
    wait.window().stopButton()->hide();
    outcome = schemaupgrade::atStart(dm_.DB, wait.window());
  }
  if (!outcome.ready) {
    msg::error(outcome.text, outcome.caption);
    return false;
  }
  QString text = outcome.text;
  // Each file the upgrade wrote is named in the message and opened with the desktop's handler for
  // its type.
  for (const QString& file : outcome.files) {
    text += QStringLiteral("\n\nЗаписан файл: %1").arg(QDir::toNativeSeparators(file));
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
  }
  msg::info(text);
  return true;
}

void TfmAvtMain::showItems(unsigned rules) {
  for (const CommandDef& c : commands::commandTable()) {
    // Only commands whose visibility bits share a bit with rules are touched; the others keep
    // their state. Example: with kClientModeOnly | kNotClientMode, a command marked only
    // kAdministratorOnly is skipped. Every command of the table has an action in actions_, put
    // there by buildMenu.
    if (!(c.visibility & rules)) continue;
    const bool visible = commands::isVisible(c, user_.typ, bsp_.ClientMode);
    actions_.value(c.name)->setVisible(visible);
    // The separator above the item follows the item, so no stray line is left in the menu.
    if (QAction* separator = separators_.value(c.name)) separator->setVisible(visible);
  }
}

void TfmAvtMain::runMenuCommand(const QString& name) {
  const CommandDef* command = commands::findCommand(name);
  // Unknown names are ignored.
  if (!command) return;
  commands::runCommand(*command, dm_, bsp_, user_, this);
}

void TfmAvtMain::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // The start-up runs for the first showing only; later show events, such as after the window was
  // hidden, do not repeat it.
  if (shownOnce_) return;
  shownOnce_ = true;
  FormShow();
}

void TfmAvtMain::closeEvent(QCloseEvent* e) {
  // Only a close the base class accepted quits the application.
  QMainWindow::closeEvent(e);
  // Closing the main window ends the program, whatever other window is still around.
  if (e->isAccepted()) QCoreApplication::quit();
}

bool TfmAvtMain::event(QEvent* e) {
  // Hints go to the first panel; the status bar's own message line would hide the panels.
  if (e->type() == QEvent::StatusTip) {
    const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
    panels_[0]->setText(tip);
    // A hint longer than its panel borrows the next one (the base's name) while it shows, so
    // that it is read whole in a window this small.
    const int narrow = 120;
    // wide spans panel 0, the gap and panel 1, so with panel 1 hidden the hint fills exactly the
    // room the two shared.
    const int wide = narrow + panels_[1]->width() + statusBar()->layout()->spacing();
    // What panel 0 spends outside its text, plus 4 pixels of slack. Example: a frame of 2 pixels a
    // side gives 4 + 4 = 8, so any tip wider than 112 pixels borrows the next panel.
    const int frame = panels_[0]->width() - panels_[0]->contentsRect().width() + 4;
    // An empty tip, sent when the pointer leaves an item, measures 0, so the panels return to
    // their normal layout.
    const bool borrow = panels_[0]->fontMetrics().horizontalAdvance(tip) + frame > narrow;
    panels_[1]->setVisible(!borrow);
    panels_[0]->setFixedWidth(borrow ? wide : narrow);
    return true;
  }
  return QMainWindow::event(e);
}
