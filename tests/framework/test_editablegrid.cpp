/*
 * Exercises EditableModel and EditableGrid: rows load from a query and show in the locale's number
 * and date format, and edits go out through the poster set on the model on Enter, when the cursor
 * leaves a row, on postAll, or when focus leaves the grid. The fixture writes two norms for
 * vehicle 1 and reads fields back in a transaction of its own, so grid writes made in trList_ must
 * be committed before they can be checked. A post that is refused or throws leaves the row marked
 * changed. Deleting a row that was read goes through a question and the remover, and a totals row
 * follows the data rows.
 */
#include "framework/ui/editablegrid.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"
#include "support/frameworkfixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Adds to the framework fixture the two norms the tests load and a way to read one stored value.
class EditableGridTest : public testsupport::FrameworkFixture {
 protected:
  // Both rows belong to vehicle 1. They are committed so the query in trList_ sees them.
  void norms() {
    db::Query q(base_.db(), &base_.tr());
    q.setSql("insert into AVDOPNORM (DNORM, CAR, LIT, N) values (:DNORM, 1, :LIT, :N)");
    const struct {
      int key;
      double lit;
      const char* name;
    } rows[] = {{1, 1.5, "Отопитель"}, {2, 2, "Насос"}};
    for (const auto& r : rows) {
      q.param("DNORM").setInt(r.key);
      q.param("LIT").setDouble(r.lit);
      q.param("N").setString(QString::fromUtf8(r.name));
      q.exec();
    }
    base_.tr().commit();
  }
  // A new transaction sees only committed data. A value written through trList_ shows here only
  // after trList_ commits.
  QVariant stored(int key, const char* field) {
    db::Transaction tr(base_.db());
    db::Query q(base_.db(), &tr);
    q.setSql(QStringLiteral("select %1 from AVDOPNORM where DNORM = %2")
                 .arg(QString::fromLatin1(field))
                 .arg(key));
    q.open();
    return q.field(0).asVariant();
  }
};

TEST_F(EditableGridTest, RowsFromAQueryEnterPostsTheEditedRow) {
  norms();
  EditableModel model({EditableColumn::integer("DNORM", "Код"),
                       EditableColumn::text("N", "Наименование", true),
                       EditableColumn::number("LIT", "Норма л/час", 1, true)});
  // Fatal mode aborts at the first inconsistency in the model's rows, indexes or signals while the
  // test changes it.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  db::Query rows(base_.db(), &trList_);
  rows.setSql("select DNORM, CAR, N, LIT from AVDOPNORM order by DNORM");
  model.load(rows);
  db::Query update(base_.db(), &trList_);
  // The key is matched through OLD_DNORM and CAR. CAR is not a shown column but stays in the row,
  // so the statement can still bind it.
  update.setSql("update AVDOPNORM set N = :N, LIT = :LIT where DNORM = :OLD_DNORM and CAR = :CAR");
  int posted = 0;
  const RowPoster statement = postWithStatement(update);
  model.setPoster([&](EditableRow& row) {
    ++posted;
    return statement(row);
  });

  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.index(0, 1).data().toString(), "Отопитель");
  // LIT has one decimal, so 1.5 displays as "1,5" with the comma. The edit role below gives the
  // plain value.
  EXPECT_EQ(model.index(0, 2).data().toString(), "1,5");
  EXPECT_EQ(model.index(1, 2).data(Qt::EditRole).toString(), "2");
  EXPECT_EQ(model.value(0, "CAR").toInt(), 1);  // fields not shown are kept too
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);

  EditableGrid grid;
  grid.setEditableModel(&model);
  grid.show();
  grid.activateWindow();
  // The grid must be the active window, or the editor opened next would not take focus and
  // focusWidget would not return it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));

  // Typed into a cell and Enter: the row goes to the database as typed, shown rounded.
  grid.setCurrentIndex(model.index(0, 2));
  grid.edit(model.index(0, 2));
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->setText("2,25");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the delegate hands the text over through the queue
  // Enter posted the row once and cleared its changed state.
  EXPECT_EQ(posted, 1);
  EXPECT_FALSE(model.hasChanges());
  // 2.25 displays as "2,3" with the column's one decimal, but the unrounded 2.25 is what reaches
  // the database.
  EXPECT_EQ(model.index(0, 2).data().toString(), "2,3");
  EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), "");
  trList_.commit();
  EXPECT_DOUBLE_EQ(stored(1, "LIT").toDouble(), 2.25);
  EXPECT_EQ(stored(1, "N").toString(), "Отопитель");

  // Text that is not a number leaves the cell as it was.
  EXPECT_FALSE(model.setData(model.index(1, 2), "два"));
  // A rejected text reports through the message sink and marks nothing as changed.
  EXPECT_EQ(messages_.texts(), QStringList{"\"два\" не является числом."});
  EXPECT_FALSE(model.isChanged(1));

  // A change waits while the cursor stays in its row, and is posted when it leaves the row.
  ASSERT_TRUE(model.setData(model.index(1, 1), "Насос ручной"));
  // The vertical header marks a changed, unposted row with "*". After a post it is empty again.
  EXPECT_EQ(model.headerData(1, Qt::Vertical).toString(), "*");
  grid.setCurrentIndex(model.index(1, 2));
  EXPECT_EQ(posted, 1);
  grid.setCurrentIndex(model.index(0, 1));
  // Moving to another column of the same row did not post. Moving to row 0 did, so the count goes
  // from 1 to 2.
  EXPECT_EQ(posted, 2);
  trList_.commit();
  EXPECT_EQ(stored(2, "N").toString(), "Насос ручной");

  // Esc gives a changed row back what was read; unchanged rows are not posted again.
  ASSERT_TRUE(model.setData(model.index(0, 1), "Отопитель салона"));
  QTest::keyClick(&grid, Qt::Key_Escape);
  EXPECT_EQ(model.index(0, 1).data().toString(), "Отопитель");
  // Escape undid the only change, so postAll has nothing to post and returns true without calling
  // the poster.
  EXPECT_TRUE(grid.postAll());
  EXPECT_EQ(posted, 2);
}

TEST_F(EditableGridTest, RefusedOrFailedPostsKeepTheRowChanged) {
  EditableModel model({EditableColumn::text("N", "Наименование", true),
                       EditableColumn::number("LIT", "Норма", 2, true),
                       EditableColumn::date("DT", "Дата", true),
                       EditableColumn::check("ON", "Вкл.", true)});
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // The model gets a row directly, without a query. LIT has two decimals here, so 1.5 shows as
  // "1,50".
  model.appendRow({{"N", "Кран"}, {"LIT", 1.5}, {"DT", QDate(2024, 5, 1)}, {"ON", 0}});
  EXPECT_EQ(model.index(0, 1).data().toString(), "1,50");
  EXPECT_EQ(model.index(0, 2).data().toString(), "01.05.2024");
  EXPECT_EQ(model.index(0, 3).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

  struct Case {
    const char* what;
    std::function<bool(EditableRow&)> poster;
    bool kept;
    QStringList messages;
  };
  // Each case pairs a poster with the expected postAll result, which also decides whether the row
  // stays changed, and the expected messages. A refusal is silent, while an exception's text
  // follows a fixed Russian heading.
  const Case cases[] = {
      {"refused", [](EditableRow&) { return false; }, false, {}},
      {"failed",
       [](EditableRow&) -> bool { throw db::DbError("lock conflict on no wait transaction"); },
       false,
       {"Ошибка сохранения данных.\nlock conflict on no wait transaction"}},
      {"written",
       [](EditableRow& row) {
         // What the post computes is shown afterwards.
         row.setValue("LIT", QVariant::fromValue(row.decimal("LIT") + Decimal4::fromInt(1)));
         return true;
       },
       true,
       {}},
  };
  EditableGrid grid;
  grid.setEditableModel(&model);
  for (const Case& c : cases) {
    messages_.messages.clear();
    // The same three edits are made before every case, so only the poster differs between cases.
    ASSERT_TRUE(model.setData(model.index(0, 1), "2,125")) << c.what;
    ASSERT_TRUE(model.setData(model.index(0, 2), "02.05.2024")) << c.what;
    ASSERT_TRUE(model.setData(model.index(0, 3), Qt::Checked, Qt::CheckStateRole)) << c.what;
    model.setPoster(c.poster);
    EXPECT_EQ(grid.postAll(), c.kept) << c.what;
    EXPECT_EQ(model.isChanged(0), !c.kept) << c.what;
    EXPECT_EQ(messages_.texts(), c.messages) << c.what;
  }
  // Only the "written" case changed the row. Its poster added 1 to the typed 2.125, giving 3.125,
  // and that computed value stayed in the model.
  EXPECT_EQ(model.value(0, "LIT").value<Decimal4>(), *Decimal4::parse(QStringLiteral("3.125")));
  EXPECT_EQ(model.value(0, "DT").toDate(), QDate(2024, 5, 2));
  EXPECT_EQ(model.value(0, "ON").toInt(), 1);
}

}  // namespace

namespace {

TEST_F(EditableGridTest, RowsAreInsertedAndRemovedChoicesShowNamesTotalsFollow) {
  norms();
  sql("insert into AVKINDWORK (WORKTYPE, NAME) values (1, 'Погрузка')");
  sql("insert into AVKINDWORK (WORKTYPE, NAME) values (2, 'Уборка')");
  base_.tr().commit();
  EditableColumn hours = EditableColumn::number("H", "Часы", 2, true);
  // Litres follow the hours by the row's rate, as the additional-norm window works them out.
  hours.rule = [](EditableModel& m, int row) {
    const Decimal4 h = decimalValue(m.value(row, "H"));
    const Decimal4 rate = decimalValue(m.value(row, "LIT"));
    m.setValue(row, "LITRES",
               QVariant::fromValue(Decimal4::fromRaw(h.raw() * rate.raw() / Decimal4::kScale)));
  };
  EditableModel model({EditableColumn::text("N", "Наименование", true),
                       EditableColumn::choice("WORKTYPE", "Вид работы", true), hours,
                       EditableColumn::number("LITRES", "Литры", 2)});
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  db::Query kinds(base_.db(), &trList_);
  kinds.setSql("select WORKTYPE, NAME from AVKINDWORK where WORKTYPE > 0 order by WORKTYPE");
  model.loadChoices("WORKTYPE", kinds, "WORKTYPE", "NAME");
  model.setTotals({"H", "LITRES"});
  db::Query rows(base_.db(), &trList_);
  // WORKTYPE, H and LITRES are constants in the select, so every row starts as kind 2 with zero
  // hours and litres.
  rows.setSql("select DNORM, N, LIT, 2 as WORKTYPE, 0 as H, 0 as LITRES from AVDOPNORM");
  model.load(rows);
  ASSERT_EQ(model.dataRowCount(), 2);
  // The totals row comes after the two data rows, so the model reports three rows.
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.index(0, 1).data().toString(), "Уборка");
  EXPECT_TRUE(model.isTotalsRow(2));
  EXPECT_EQ(model.index(2, 0).data().toString(), "Итого");
  EXPECT_FALSE(model.flags(model.index(2, 2)) & Qt::ItemIsEditable);

  ASSERT_TRUE(model.setData(model.index(0, 2), "2,5"));  // 2.5 h at 1.5 l/h
  ASSERT_TRUE(model.setData(model.index(1, 2), "1"));    // 1 h at 2 l/h
  ASSERT_TRUE(model.setData(model.index(1, 1), 1));
  EXPECT_EQ(model.index(1, 1).data().toString(), "Погрузка");
  EXPECT_EQ(model.index(0, 3).data().toString(), "3,75");
  // The totals sum every data row: hours 2.5 + 1 = 3.5, litres 3.75 + 1 × 2 = 5.75.
  EXPECT_EQ(model.index(2, 2).data().toString(), "3,50");
  EXPECT_EQ(model.index(2, 3).data().toString(), "5,75");

  // Writes go through the poster: inserted rows have no key read, read rows have theirs.
  QStringList written;
  model.setPoster([&](EditableRow& row) {
    // DNORM is null only for rows made in the grid, which tells an insert from an update.
    written << (row.isNull("DNORM") ? "insert " : "update ") + row.value("N").toString();
    return true;
  });
  QList<int> removed;
  model.setRemover([&](const EditableRow& row) {
    // The remover receives the key as it was read.
    removed << row.oldValue("DNORM").toInt();
    return true;
  });

  EditableGrid grid;
  grid.setEditableModel(&model);
  grid.newRowValues = [] { return QVariantMap{{"N", "Новая"}, {"WORKTYPE", 1}}; };
  grid.removeQuestion = "Удалить строку?";
  QLineEdit outside;
  grid.show();
  outside.show();
  grid.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
  grid.setFocus();
  grid.setCurrentIndex(model.index(0, 0));
  QTest::keyClick(&grid, Qt::Key_Insert);  // the row left is written first
  EXPECT_EQ(model.dataRowCount(), 3);
  EXPECT_EQ(grid.currentIndex().row(), 1);
  EXPECT_EQ(model.index(1, 0).data().toString(), "Новая");
  // Only row 0 was written: the cursor had not left the other changed row.
  EXPECT_EQ(written, QStringList{"update Отопитель"});

  // The focus leaving the grid writes the row under the cursor.
  outside.activateWindow();
  outside.setFocus();
  QCoreApplication::processEvents();
  // Only the new row under the cursor was written. The changed "Насос" row, now at index 2, is
  // still unposted.
  EXPECT_EQ(written, QStringList({"update Отопитель", "insert Новая"}));

  // A new row never written goes without the remover; a read row through it, after the
  // question; declined, nothing goes.
  model.insertNewRow(3, {{"N", "Черновик"}});
  grid.setCurrentIndex(model.index(3, 0));
  // This removal succeeds without calling the remover, because the row was never written.
  EXPECT_TRUE(grid.removeCurrentRow());
  EXPECT_TRUE(removed.isEmpty());
  // The queued "No" answers the next question, so the read row 0 stays.
  messages_.answers.push_back(msg::No);
  grid.setCurrentIndex(model.index(0, 0));
  EXPECT_FALSE(grid.removeCurrentRow());
  EXPECT_EQ(model.dataRowCount(), 3);
  // No answer is queued this time, and the row is removed through the remover with its key 1.
  EXPECT_TRUE(grid.removeCurrentRow());
  EXPECT_EQ(removed, QList<int>{1});
  EXPECT_EQ(model.dataRowCount(), 2);
  // Row 0 held 2.5 hours. What remains is 1 hour from "Насос" and 0 from "Новая".
  EXPECT_EQ(model.index(2, 2).data().toString(), "1,00");  // totals without the removed row
  EXPECT_EQ(messages_.texts(),
            QStringList({"Удалить строку?", "Удалить строку?", "Удалить строку?"}));
}

}  // namespace
