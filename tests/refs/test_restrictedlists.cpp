/*
 * Checks that a restricted user, who has a RIGHTS row for one subdivision only, is shown only that
 * subdivision and its vehicles in the vehicle-related pickers and the task parameters window, and
 * is offered no Add, Edit or Delete there. The fixture fills a small database and registers the
 * dictionary and vehicle books so that pickers can be opened by id. Each test arms onNextModal
 * before the call that opens a modal window, so its checks run inside that window while the call
 * waits. shownBy reads a list window's first column and action states, then rejects the window so
 * the waiting call can return.
 */
#include "app/bsp.h"
#include "app/datamodule.h"
#include "app/rights.h"
#include "app/ui/fmtools.h"
#include "app/user.h"
#include "framework/pickers.h"
#include "framework/querymodel.h"
#include "framework/ui/listwindow.h"
#include "refs/ui/registration.h"
#include "support/datamodulefixture.h"
#include "support/modal.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

using testsupport::onNextModal;

namespace {

// Subdivisions 1 "Гараж" and 2 "Карьер"; the restricted user 2 is granted only "Гараж".
// Vehicle 1 belongs to "Гараж", vehicle 2 to "Карьер".
class RestrictedListsTest : public testsupport::DataModuleFixture {
 protected:
  RestrictedListsTest() {
    // Vehicle 2 of subdivision 2 is the row the restricted user must never be offered; user 2 has
    // a single RIGHTS row, for subdivision 1.
    for (const char* s : {
             "insert into AVMARK (MARK, NAME) values (1, 'ГАЗ-3307')",
             "insert into AVSUBDIV (SUBDIV, DISMISS, NAME) values (1, 0, 'Гараж')",
             "insert into AVSUBDIV (SUBDIV, DISMISS, NAME) values (2, 0, 'Карьер')",
             "insert into USERS (USR, N, PASS, TYP, DEF) values (2, 'Петров', '', 1, '')",
             "insert into RIGHTS (USR, SUBDIV) values (2, 1)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, SUBDIV) values "
             "(1, 0, 'А111АА', 1, 1)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, SUBDIV) values "
             "(2, 0, 'В222ВВ', 1, 2)",
         })
      run(QString::fromUtf8(s));
    registerDictionaries();
    registerVehicleBooks();
    // restricted_ repeats user 2 in memory; the tests hand it to AskTaskParams or dm_.setUser,
    // because the USERS row alone does not reach them.
    restricted_.usr = 2;
    restricted_.typ = 1;
  }

  // What a list window shows in its first column, and whether it offers Add, Edit and Delete.
  struct Shown {
    QStringList rows;
    bool add = true;
    bool edit = true;
    bool remove = true;
  };
  // If the modal is not a list window, a failure is recorded and the window is closed so the modal
  // loop ends; the default Shown is returned, with no rows and every action enabled, so the later
  // expectations fail too.
  static Shown shownBy(QWidget* modal) {
    Shown out;
    auto* list = qobject_cast<TfmAbstrLsRef0*>(modal);
    if (!list) {
      ADD_FAILURE() << "not a list window";
      if (modal) modal->close();
      return out;
    }
    QueryModel* m = list->grid()->queryModel();
    for (int r = 0; r < m->rowCount(); ++r) out.rows << m->text(r, 0);
    out.add = list->addAction_->isEnabled();
    out.edit = list->editAction_->isEnabled();
    out.remove = list->delAction_->isEnabled();
    // Rejecting closes the list without a choice, which is why the pickers return -1 and the
    // chosen vehicle stays as it was.
    list->reject();
    return out;
  }

  TUser restricted_;
};

TEST_F(RestrictedListsTest, TaskParametersOfferNeitherChangesNorVehiclesOfOtherSubdivisions) {
  bsp_.Car = 1;
  std::optional<Shown> shown;
  onNextModal([&](QWidget* modal) {
    auto* w = qobject_cast<TfmTools*>(modal);
    ASSERT_NE(w, nullptr);
    // The vehicle list opens from the picker button inside the task parameters window, so a second
    // onNextModal must be armed within the first callback before the click.
    onNextModal([&](QWidget* list) { shown = shownBy(list); });
    w->pickerButton(TaskField::Car)->click();

    // The other subdivision's vehicle typed into the box is not found and not taken.
    QComboBox* box = w->comboBox(TaskField::Car);
    box->setFocus();
    box->setEditText(QStringLiteral("В222ВВ"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    w->continueButton()->setFocus();
    // The focus-out event is sent to the box directly so that it handles being left; after that,
    // the typed number of the other subdivision's vehicle must be replaced by vehicle 1's number.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
    EXPECT_EQ(box->currentText(), QStringLiteral("А111АА"));
    w->continueButton()->click();
  });
  // The call returns only after the callback clicks the continue button; bsp_.Car must still be 1
  // because the typed number was not taken.
  ASSERT_TRUE(AskTaskParams(dm_, bsp_, restricted_, ParamMask{TaskField::Car}));
  ASSERT_TRUE(shown.has_value()) << "the vehicle list did not open";
  EXPECT_EQ(shown->rows, QStringList{QStringLiteral("А111АА")});
  EXPECT_FALSE(shown->add);
  EXPECT_FALSE(shown->edit);
  EXPECT_FALSE(shown->remove);
  EXPECT_EQ(bsp_.Car, 1);
}

TEST_F(RestrictedListsTest, AVehicleKeptFromBeforeThatTheUserMayNotSeeIsNoChoice) {
  // Vehicle 2 of "Карьер" is still chosen from an earlier run; the restricted user confirms
  // without touching the box, which shows "Hет данных" to him.
  TUser administrator;
  // Each user is paired with the Car value expected afterwards: the restricted user ends with 0,
  // while the default-constructed administrator keeps vehicle 2.
  const struct {
    const TUser* user;
    int car;
  } cases[] = {{&restricted_, 0}, {&administrator, 2}};
  for (const auto& c : cases) {
    // Car is set again on every pass because the restricted case leaves it at 0.
    bsp_.Car = 2;
    QString shown;
    onNextModal([&](QWidget* modal) {
      auto* w = qobject_cast<TfmTools*>(modal);
      ASSERT_NE(w, nullptr);
      shown = w->comboBox(TaskField::Car)->currentText();
      w->continueButton()->click();
    });
    ASSERT_TRUE(AskTaskParams(dm_, bsp_, *c.user, ParamMask{TaskField::Car}));
    EXPECT_EQ(shown, c.car == 0 ? QStringLiteral("Hет данных") : QStringLiteral("В222ВВ"));
    // Printing isRestricted with a failure shows which of the two users it came from.
    EXPECT_EQ(bsp_.Car, c.car) << "restricted: " << rights::isRestricted(*c.user);
  }
}

TEST_F(RestrictedListsTest, EveryVehicleAndSubdivisionListIsNarrowed) {
  // The data module has to carry the restricted user, because Pick receives only dm_.context() and
  // has no user argument.
  dm_.setUser(restricted_);
  const struct {
    const char* picker;
    QStringList rows;
  } cases[] = {
      {"PickVehicle", {QStringLiteral("А111АА")}},
      {"PickSubdivision", {QStringLiteral("Гараж")}},
      {"PickPrice", {QStringLiteral("А111АА")}},
      {"PickFuelNorm", {QStringLiteral("А111АА")}},
  };
  for (const auto& c : cases) {
    std::optional<Shown> shown;
    onNextModal([&](QWidget* list) { shown = shownBy(list); });
    // The price and fuel norm lists also show vehicle numbers in their first column, so only
    // vehicle 1's row is expected there too; -1 follows from shownBy rejecting each list.
    EXPECT_EQ(Pick(PickerId(c.picker), dm_.context(), 0, 1, true), -1) << c.picker;
    ASSERT_TRUE(shown.has_value()) << c.picker;
    EXPECT_EQ(shown->rows, c.rows) << c.picker;
  }
}

}  // namespace
