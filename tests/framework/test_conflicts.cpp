// Two workstations on one database: the second connection is another workstation.
#include "framework/editablerow.h"
#include "framework/editcontroller.h"
#include "framework/listsql.h"
#include "framework/lookup.h"
#include "framework/ui/editablegrid.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"
#include "support/frameworkfixture.h"

#include <gtest/gtest.h>

namespace {

class ConflictTest : public testsupport::FrameworkFixture {
 protected:
  void SetUp() override {
    ctx_.trRead = &trRead_;
    sql("insert into AVROUTE (ROUTE, NAME, KM) values (7, 'Гараж - Карьер', 42)");
    base_.tr().commit();
    other_ = base_.connectAgain();
  }
  // A statement of the other workstation, committed unless told otherwise.
  void elsewhere(const QString& text, bool commit = true) {
    if (!otherTr_) otherTr_ = std::make_unique<db::Transaction>(*other_);
    db::Query q(*other_, otherTr_.get());
    q.setSql(text);
    q.exec();
    if (commit) otherTr_->commit();
  }
  QString route() {
    return scalar("select NAME || '/' || KM from AVROUTE where ROUTE = 7").toString();
  }

  db::Transaction trRead_{base_.db(), db::Transaction::Access::ReadOnly};
  std::unique_ptr<db::Database> other_;
  std::unique_ptr<db::Transaction> otherTr_;
};

// The vehicle case: the first workstation saves a new value, the second, which had opened the
// record before, changes another field. It is refused, keeps its edits, and may read the row
// again; saved after that, both changes stand.
TEST_F(ConflictTest, ARowChangedElsewhereIsNotOverwritten) {
  EditController c(ctx_);
  c.open(testsupport::routeParams(), 7);
  ASSERT_TRUE(c.rowVersion().isValid());
  elsewhere("update AVROUTE set NAME = 'Гараж - Карьер №2' where ROUTE = 7");

  ASSERT_TRUE(c.record().setText("KM", "50"));
  messages_.answers = {msg::No};
  EXPECT_EQ(c.save(), EditController::SaveResult::Failed);
  ASSERT_EQ(messages_.texts(), QStringList{EditController::changedQuestion()});
  EXPECT_EQ(messages_.messages[0].buttons, msg::Yes | msg::No);
  EXPECT_TRUE(c.record().modified());  // the edits stay
  EXPECT_EQ(c.record().text("KM"), "50");
  EXPECT_EQ(route(), "Гараж - Карьер №2/42");

  // Asked again, the person reads the current row: the other's name and the old distance.
  messages_.answers = {msg::Yes};
  EXPECT_EQ(c.save(), EditController::SaveResult::Reloaded);
  EXPECT_FALSE(c.record().modified());
  EXPECT_EQ(c.record().text("NAME"), "Гараж - Карьер №2");
  EXPECT_EQ(c.record().text("KM"), "42");

  ASSERT_TRUE(c.record().setText("KM", "50"));
  EXPECT_EQ(c.save(), EditController::SaveResult::Saved);
  EXPECT_EQ(route(), "Гараж - Карьер №2/50");
  EXPECT_FALSE(base_.tr().inTransaction());  // the change ended with the save
  EXPECT_FALSE(trList_.inTransaction());

  // The version read back after the save is the new one: a second save needs no re-reading,
  // and the other workstation's next change is caught again.
  ASSERT_TRUE(c.record().setText("KM", "51"));
  EXPECT_EQ(c.save(), EditController::SaveResult::Saved);
  elsewhere("update AVROUTE set KM = 60 where ROUTE = 7");
  ASSERT_TRUE(c.record().setText("NAME", "Гараж"));
  messages_.answers = {msg::No};
  EXPECT_EQ(c.save(), EditController::SaveResult::Failed);
  EXPECT_EQ(route(), "Гараж - Карьер №2/60");
}

TEST_F(ConflictTest, ARowDeletedElsewhereIsSaidSo) {
  EditController c(ctx_);
  c.open(testsupport::routeParams(), 7);
  elsewhere("delete from AVROUTE where ROUTE = 7");
  ASSERT_TRUE(c.record().setText("KM", "50"));
  messages_.messages.clear();
  EXPECT_EQ(c.save(), EditController::SaveResult::Failed);
  EXPECT_EQ(messages_.texts(), QStringList{db::describe(db::ErrorKind::RowDeleted)});
  EXPECT_EQ(messages_.messages[0].kind, msg::Kind::Error);
  EXPECT_TRUE(c.record().modified());
  EXPECT_EQ(count("select count(*) from AVROUTE where ROUTE = 7"), 0);  // not written back
}

// A row that another workstation is changing right now: said in Russian, the edit stays, and
// once the other is done a retry goes through.
TEST_F(ConflictTest, ALockedRowIsToldInRussianAndARetryWorks) {
  EditController c(ctx_);
  c.open(testsupport::routeParams(), 7);
  elsewhere("update AVROUTE set POINT1 = 'Склад' where ROUTE = 7", false);
  ASSERT_TRUE(c.record().setText("KM", "50"));
  EXPECT_EQ(c.save(), EditController::SaveResult::Failed);
  ASSERT_EQ(messages_.messages.size(), 1u);
  const QString text = messages_.texts()[0];
  EXPECT_TRUE(text.startsWith("Ошибка добавления/корректировки записи.\n\r")) << text.toStdString();
  EXPECT_TRUE(text.contains(db::describe(db::ErrorKind::LockConflict))) << text.toStdString();
  EXPECT_FALSE(text.contains("deadlock")) << text.toStdString();
  EXPECT_FALSE(text.contains("..")) << text.toStdString();
  EXPECT_TRUE(c.record().modified());

  otherTr_->rollback();
  EXPECT_EQ(c.save(), EditController::SaveResult::Saved);
  EXPECT_EQ(route(), "Гараж - Карьер/50");
}

// After a save the record shows what the database holds, read through the refresh statement.
TEST_F(ConflictTest, TheSavedRowIsReadBackThroughTheRefreshStatement) {
  TEdRefParams p = testsupport::routeParams();
  p.RefreshSql =
      "select ROUTE, upper(NAME) as NAME, KM + 1000 as KM from AVROUTE where ROUTE = :ROUTE";
  EditController c(ctx_);
  c.open(p, 0);
  ASSERT_TRUE(c.record().setText("NAME", "карьер"));
  ASSERT_TRUE(c.record().setText("KM", "5"));
  EXPECT_EQ(c.save(), EditController::SaveResult::Saved);
  EXPECT_EQ(c.record().text("NAME"), "КАРЬЕР");
  EXPECT_EQ(c.record().text("KM"), "1005");
  EXPECT_TRUE(c.rowVersion().isValid());
  // A new row is checked from its first save on.
  elsewhere(QString("update AVROUTE set KM = 1 where ROUTE = %1").arg(c.savedKey().toInt()));
  ASSERT_TRUE(c.record().setText("KM", "6"));
  messages_.answers = {msg::No};
  EXPECT_EQ(c.save(), EditController::SaveResult::Failed);
}

// The rows of an editable grid are checked as the record of an editor is.
TEST_F(ConflictTest, GridRowsChangedElsewhereAreRefusedAndKeepTheirEdits) {
  sql("insert into AVROUTE (ROUTE, NAME, KM) values (8, 'Карьер - Гараж', 40)");
  base_.tr().commit();
  EditableModel model(
      {EditableColumn::integer("ROUTE", "Код"), EditableColumn::integer("KM", "Км", true)});
  db::Query rows(base_.db(), &trRead_);
  rows.setSql(
      "select ROUTE, KM, RDB$RECORD_VERSION from AVROUTE where ROUTE in (7, 8) order by ROUTE");
  model.load(rows);
  ASSERT_EQ(model.rowCount(), 2);
  db::Query update(base_.db(), &trList_);
  update.setSql("update AVROUTE set KM = :KM where ROUTE = :OLD_ROUTE");
  const RowPoster post = postWithStatement(update, {"AVROUTE", {"ROUTE"}});
  model.setPoster([&](EditableRow& row) {
    const bool ok = post(row);
    trList_.commit();
    return ok;
  });

  // Unchanged elsewhere: written, twice in a row (the version read back after each write).
  for (const char* km : {"43", "44"}) {
    ASSERT_TRUE(model.setData(model.index(0, 1), km));
    EXPECT_TRUE(model.post(0)) << km;
  }
  EXPECT_EQ(route(), "Гараж - Карьер/44");

  elsewhere("update AVROUTE set NAME = 'Карьер' where ROUTE = 7");
  elsewhere("delete from AVROUTE where ROUTE = 8");
  struct Case {
    int row;
    db::ErrorKind kind;
  };
  for (const Case& k : {Case{0, db::ErrorKind::RowChanged}, Case{1, db::ErrorKind::RowDeleted}}) {
    ASSERT_TRUE(model.setData(model.index(k.row, 1), "99"));
    try {
      model.post(k.row);
      ADD_FAILURE() << k.row << " was written";
    } catch (const db::DbError& e) {
      EXPECT_EQ(db::classify(e), k.kind) << k.row;
      EXPECT_EQ(e.message(), db::describe(k.kind)) << k.row;
    }
    trList_.rollback();
    EXPECT_TRUE(model.isChanged(k.row)) << k.row;  // the edit stays to be corrected
  }
  EXPECT_EQ(route(), "Карьер/44");
}

// A searched text longer than its column finds rows or none, never an error: a plate with a
// three-digit region in the ten-character state number.
TEST_F(ConflictTest, SearchTextsLongerThanTheColumnFindNothingQuietly) {
  sql("insert into AVCAR (CAR, STNUMBER, DISMISS) values (5, 'В222ВВ15', 0)");
  base_.tr().commit();
  struct Case {
    QString typed;
    int found;
  };
  const Case cases[] = {
      {"В222ВВ156", 0}, {"в222вв15", 1}, {"222", 1}, {QString(300, QChar(0x0416)), 0}};
  for (const Case& k : cases) {
    db::Query list(base_.db(), &trRead_);
    list.sql() = listsql::withCondition(
        listsql::build("CAR, STNUMBER", "AVCAR", "DISMISS=0 AND ", "CAR", "STNUMBER"),
        listsql::searchCondition("STNUMBER"));
    list.param(listsql::searchParam()).setString(listsql::searchValue(k.typed));
    ASSERT_NO_THROW(list.open()) << k.typed.toStdString();
    EXPECT_EQ(list.recordCount(), k.found) << k.typed.toStdString();

    db::Query box(base_.db(), &trRead_);
    box.setSql(lookup::searchSql("AVCAR", "CAR", "STNUMBER", "CAR > 0"));
    box.param(listsql::searchParam()).setString(listsql::searchValue(k.typed));
    box.param(lookup::searchAsTypedParam()).setString(listsql::searchValue(k.typed));
    ASSERT_NO_THROW(box.open()) << k.typed.toStdString();
    EXPECT_EQ(box.recordCount(), k.found) << k.typed.toStdString();
  }
}

}  // namespace
