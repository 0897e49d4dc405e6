#include "framework/context.h"
#include "framework/lookup.h"
#include "framework/pickers.h"
#include "framework/ui/fieldbinding.h"
#include "platform/inifile.h"
#include "platform/query.h"
#include "support/frameworkfixture.h"
#include "support/messagerecorder.h"
#include "support/testdatabase.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using testsupport::TestDatabase;

namespace {

// A list of this test alone, standing for one the program registers.
const PickerId kSubdivisionForTest{"PickSubdivisionForTest"};

class LookupTest : public testsupport::FrameworkFixture {
 protected:
  void addSubdivisions(const QList<std::pair<int, QVariant>>& rows) {
    db::Query q(base_.db());
    q.setSql("insert into AVSUBDIV (SUBDIV, NAME, DISMISS) values (:S, :N, 0)");
    for (const auto& [key, name] : rows) {
      q.param("S").setInt(key);
      q.param("N").setValue(name);
      q.exec();
    }
    base_.tr().commit();
  }
  FieldSpec subdivision() {
    FieldSpec f = FieldSpec::of(FieldSpec::Lookup, "SUBDIV", "Подразделение");
    f.lookupSql = "SELECT * from AVSUBDIV where DISMISS=0 order by SUBDIV";
    f.lookupKeyField = "SUBDIV";
    f.lookupTable = "AVSUBDIV";
    f.lookupCondition = "DISMISS=0";
    f.picker = kSubdivisionForTest;
    return f;
  }
  static void press(QWidget* w, int key, const QString& text = {}) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &e);
  }
};

TEST_F(LookupTest, ItemsKeepTheirKeysSkipPlaceholdersAndNameNulls) {
  addSubdivisions(
      {{0, "Hет данных"}, {1, "Гараж"}, {2, "Гараж"}, {3, QVariant()}, {4, "Нет данных"}});
  db::Query q(base_.db());
  q.setSql("select * from AVSUBDIV order by SUBDIV");
  q.open();
  const auto items = lookup::items(q, "SUBDIV", "NAME");
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0].name, "Hет данных");  // Latin H
  EXPECT_EQ(items[0].key, 0);
  EXPECT_EQ(items[1].key, 1);
  EXPECT_EQ(items[2].key, 2);  // same name, its own key
  EXPECT_EQ(items[3].name, "Поле не заполнено");
  EXPECT_EQ(lookup::indexOfKey(items, 2), 2);
  EXPECT_EQ(lookup::indexOfKey(items, 99), 0);
}

TEST_F(LookupTest, AStoredKeyBeyondTheCapIsStillShown) {
  db::Query fill(base_.db());
  fill.setParamCheck(false);
  fill.setSql(
      "execute block as declare i integer = 1; begin while (i <= 5100) do begin "
      "insert into AVSUBDIV (SUBDIV, NAME, DISMISS) values (:i, 'П' || :i, 0); i = i + 1; end end");
  fill.exec();
  base_.tr().commit();
  db::Query q(base_.db());
  q.setSql("select * from AVSUBDIV order by SUBDIV");
  q.open();
  const auto items = lookup::items(q, "SUBDIV", "NAME", 5050);
  EXPECT_EQ(items.size(), lookup::kMaxItems + 1);
  EXPECT_EQ(items[lookup::indexOfKey(items, 5050)].key, 5050);
}

TEST_F(LookupTest, TheBoxWritesKeysNeverNamesAndGivesBackUnmatchedText) {
  addSubdivisions({{1, "Гараж"}, {2, "Гараж"}, {3, "ИВАНОВСКИЙ УЧАСТОК"}, {4, "O'Neil & Co"}});
  QWidget parent;
  LookupBox box(ctx_, subdivision(), &parent);
  QSignalSpy chosen(&box, &LookupBox::keyChosen);
  box.fill(2);
  EXPECT_EQ(box.key(), 2);  // the second of two equal names
  EXPECT_EQ(box.combo()->currentText(), "Гараж");

  // Leaving the box: unknown text gives the choice back, a full name chooses its entry.
  box.combo()->setEditText("Склад, которого нет");
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(box.combo(), &out);
  EXPECT_EQ(box.key(), 2);
  EXPECT_EQ(box.combo()->currentText(), "Гараж");
  EXPECT_EQ(chosen.count(), 0);
  box.combo()->setEditText("ИВАНОВСКИЙ УЧАСТОК");
  QApplication::sendEvent(box.combo(), &out);
  EXPECT_EQ(box.key(), 3);
  ASSERT_EQ(chosen.count(), 1);
  box.fill(2);
  chosen.clear();

  // Typed on the Latin layout: the keys that spell ИВАН on the Russian one.
  box.combo()->setEditText("bdfy");
  press(box.combo()->lineEdit(), Qt::Key_Return);
  ASSERT_GE(box.items().size(), 2);
  EXPECT_EQ(box.items()[1].key, 3);
  box.combo()->hidePopup();

  EXPECT_TRUE(box.search("o'n"));  // a quote is a character, not the end of a statement
  ASSERT_EQ(box.items().size(), 2);
  EXPECT_EQ(box.items()[1].key, 4);
  box.combo()->hidePopup();
  // No name holds a %: nothing found, and the entries and the choice stay as they were.
  const int before = box.key();
  EXPECT_FALSE(box.search("%"));
  EXPECT_EQ(box.items().size(), 2);
  EXPECT_EQ(box.key(), before);
  EXPECT_TRUE(messages_.messages.empty());
}

// The box in a window of its own, shown and active, with a second box to leave it for.
class LookupInWindowTest : public LookupTest {
 protected:
  void SetUp() override {
    addSubdivisions({{1, "Гараж"}, {2, "Цех 95"}, {3, "Склад 95"}});
    box_ = new LookupBox(ctx_, subdivision(), &window_);
    other_ = new QLineEdit(&window_);
    auto* layout = new QVBoxLayout(&window_);
    layout->addWidget(box_);
    layout->addWidget(other_);
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    box_->fill(1);
    box_->combo()->setFocus();
  }
  // Types the text and presses Enter, as the person does to search.
  void typeAndSearch(const QString& text) {
    box_->combo()->setEditText(text);
    QTest::keyClick(box_->combo()->lineEdit(), Qt::Key_Return);
  }
  void leave() {
    other_->setFocus();
    QApplication::processEvents();
  }

  QWidget window_;
  LookupBox* box_ = nullptr;
  QLineEdit* other_ = nullptr;
};

TEST_F(LookupInWindowTest, AnEntryChosenFromTheSearchListIsTaken) {
  // "95" is not the start of any name; the first name found is selected as the list drops down.
  const struct {
    int row;
    int key;
  } cases[] = {{1, 3}, {2, 2}};
  for (const auto& c : cases) {
    box_->fill(1);
    QSignalSpy chosen(box_, &LookupBox::keyChosen);
    typeAndSearch("95");
    QAbstractItemView* list = box_->combo()->view();
    ASSERT_TRUE(list->isVisible()) << c.row;
    list->setCurrentIndex(list->model()->index(c.row, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(box_->key(), c.key) << c.row;
    ASSERT_EQ(chosen.count(), 1) << c.row;
    EXPECT_EQ(chosen.at(0).at(0).toInt(), c.key) << c.row;
    leave();
    EXPECT_EQ(box_->key(), c.key) << c.row;
    EXPECT_EQ(chosen.count(), 1) << c.row;
    box_->combo()->setFocus();
  }
}

TEST_F(LookupInWindowTest, ASearchThatFindsNothingKeepsTheChoiceWhenLeft) {
  QSignalSpy chosen(box_, &LookupBox::keyChosen);
  typeAndSearch("Карьер");
  EXPECT_FALSE(box_->combo()->view()->isVisible());
  EXPECT_EQ(box_->combo()->currentText(), "Карьер");  // to be corrected by the person
  leave();
  EXPECT_EQ(box_->key(), 1);
  EXPECT_EQ(box_->combo()->currentText(), "Гараж");
  EXPECT_EQ(chosen.count(), 0);
}

// A name longer than the box: what stands at the box's left edge is the name's first letter,
// however the name came into the box, once the person is not typing in it.
TEST_F(LookupInWindowTest, ALongNameShowsItsBeginning) {
  const QString longName = QStringLiteral("Участок механизации");
  addSubdivisions({{4, longName}});
  // A box narrower than the name.
  box_->combo()->setMinimumContentsLength(4);
  window_.setFixedWidth(110);
  QLineEdit* edit = box_->combo()->lineEdit();
  // The text position at the left edge of the box, as it is painted now.
  const auto firstShown = [&] {
    edit->repaint();
    return edit->cursorPositionAt(QPoint(edit->contentsRect().left() + 4, edit->height() / 2));
  };
  const struct {
    const char* how;
    std::function<void()> put;
  } cases[] = {
      {"filled for the record",
       [&] {
         leave();
         box_->fill(4);
       }},
      {"typed in full and left",
       [&] {
         box_->combo()->setEditText(longName);
         QTest::keyClick(edit, Qt::Key_End);
         leave();
       }},
      {"chosen from the search list and left",
       [&] {
         typeAndSearch(QStringLiteral("механиз"));
         QAbstractItemView* list = box_->combo()->view();
         ASSERT_TRUE(list->isVisible());
         list->setCurrentIndex(list->model()->index(1, 0));
         QTest::keyClick(list, Qt::Key_Return);
         leave();
       }},
      {"given back with Esc while elsewhere",
       [&] {
         box_->fill(4);
         box_->combo()->setFocus();
         box_->combo()->setEditText(QStringLiteral("Участок"));
         QTest::keyClick(edit, Qt::Key_Escape);
         leave();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    box_->fill(1);
    box_->combo()->setFocus();
    c.put();
    ASSERT_EQ(box_->combo()->currentText(), longName);
    ASSERT_GT(edit->fontMetrics().horizontalAdvance(longName), edit->width());
    EXPECT_EQ(firstShown(), 0);
  }
  // While the person types, the end of what he typed stays in sight.
  box_->combo()->setFocus();
  box_->combo()->setEditText(longName);
  QTest::keyClick(edit, Qt::Key_End);
  EXPECT_GT(firstShown(), 0);
}

TEST_F(LookupTest, ThePickerButtonChoosesAKey) {
  addSubdivisions({{1, "Гараж"}, {7, "Карьер"}});
  registerPicker(kSubdivisionForTest,
                 [](FrameworkContext&, int, int rights, bool selectMode, QWidget*) {
                   return (rights == 15 && selectMode) ? 7 : -1;
                 });
  QWidget parent;
  LookupBox box(ctx_, subdivision(), &parent);
  box.fill(1);
  QSignalSpy chosen(&box, &LookupBox::keyChosen);
  EXPECT_TRUE(box.pick());
  EXPECT_EQ(box.key(), 7);
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toInt(), 7);

  FieldSpec viewOnly = subdivision();
  viewOnly.pickerRights = 1;  // the stand-in picker answers only to full rights
  LookupBox limited(ctx_, viewOnly, &parent);
  limited.fill(1);
  EXPECT_FALSE(limited.pick());
  EXPECT_EQ(limited.key(), 1);

  // A restricted user's picker lists only view and choose, whatever the box would grant.
  ctx_.userKind = 1;
  EXPECT_FALSE(box.pick());
  EXPECT_EQ(box.key(), 7);
  for (int rights : {1, 5, 15}) {
    EXPECT_EQ(pickerRightsFor(ctx_, rights), 1);
    ctx_.userKind = 0;
    EXPECT_EQ(pickerRightsFor(ctx_, rights), rights);
    ctx_.userKind = 1;
  }
  ctx_.userKind = 0;
}

}  // namespace

namespace {

TEST(Pickers, UnregisteredListsAndWindowsSaySoAndReturnNothing) {
  testsupport::MessageRecorder messages;
  QTemporaryDir dir;
  IniFile ini(dir.filePath("Ini.ini"));
  db::Database database;
  db::Transaction tr(database);
  db::Query scratch(database);
  FrameworkContext ctx{database, tr, tr, scratch, ini};
  EXPECT_EQ(PickTonneKm(ctx, 0, 15, true), -1);
  EXPECT_EQ(EditRideLine(ctx, {.roadlist = 5, .line = 0}), -1);
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_TRUE(messages.messages[0].text.contains("PickTonneKm"));
  EXPECT_TRUE(messages.messages[1].text.contains("EditRideLine"));

  registerOpener(openers::kEditRideLine,
                 [](FrameworkContext&, const openers::RideLine& args, QWidget*) {
                   return args.roadlist == 5 && args.line == 0 ? 77 : -1;
                 });
  EXPECT_EQ(EditRideLine(ctx, {.roadlist = 5, .line = 0}), 77);
}

}  // namespace
