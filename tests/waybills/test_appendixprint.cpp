/*
 * Checks the editor's appendix print action against the print hook installed with
 * waybillprint::setPrinter. The fixture seeds waybill 4, numbered 7. Through record() it installs
 * a hook that logs each key it gets together with the number stored in AVROADLIST at that moment.
 * That log shows whether the editor saved before printing. TearDown removes the hook so no later
 * test inherits it.
 */
#include "support/frameworkfixture.h"
#include "waybilleditor.h"
#include "waybills/journal/printplan.h"

#include <QAction>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// The editor's "Печать приложения к путевым листам" goes to the same hook as the journal's.
class AppendixFromTheEditor : public testsupport::FrameworkFixture {
 protected:
  void SetUp() override {
    for (const char* s : {
             "insert into AVMARK (MARK, NAME) values (1, 'КамАЗ-5511')",
             "insert into AVFUEL (FUEL, TYP, NAME) values (1, 1, 'Дизтопливо')",
             "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values "
             "(3, 0, 0, 'Петров П.П.', 'Петров Петр Петрович')",
             "insert into AVCAR (CAR, DISMISS, SUBDIV, MARK, STNUMBER, FUEL) values "
             "(5, 0, 0, 1, 'А123ВС', 1)",
             "insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, FUEL, DATEIN, DATEOUT, "
             "ACCDATE, HIN, MINUTIN, KMIN, KMOUT) values (4, '7', 5, 3, 1, '30.11.2026', "
             "'30.11.2026', '30.11.2026', 8, 0, 900, 1000)",
         })
      sql(QString::fromUtf8(s));
    base_.tr().commit();
  }
  void TearDown() override { waybillprint::setPrinter({}); }

  static QAction* appendixAction(TfmEdApl& ed) {
    for (QAction* a : ed.actions())
      if (a->text() == QStringLiteral("Печать приложения к путевым листам")) return a;
    return nullptr;
  }
  // Records the keys the hook is given, with the number stored when it was called.
  void record() {
    waybillprint::Printer p;
    p.appendix = [this](FrameworkContext& ctx, int key, QWidget*) {
      // The hook must receive the fixture's own context.
      EXPECT_EQ(&ctx, &ctx_);
      keys << key;
      numbers << scalar(QStringLiteral("select SNUMBER from AVROADLIST where ROADLIST=%1").arg(key))
                     .toString()
                     .trimmed();
    };
    waybillprint::setPrinter(p);
  }
  QList<int> keys;
  QStringList numbers;
};

TEST_F(AppendixFromTheEditor, TheRecordIsSavedFirstAndThenPrinted) {
  record();
  testsupport::withWaybillEditor(ctx_, 4, [&](TfmEdApl& ed) {
    QAction* print = appendixAction(ed);
    ASSERT_NE(print, nullptr);
    print->trigger();
    EXPECT_EQ(keys, QList<int>{4});
    auto* number = static_cast<QLineEdit*>(ed.control(QStringLiteral("SNUMBER")));
    number->setFocus();
    // An edited number, committed by moving focus to KMIN; the second print must find "8" already
    // stored.
    number->setText(QStringLiteral("8"));
    ed.control(QStringLiteral("KMIN"))->setFocus();
    print->trigger();
  });
  EXPECT_EQ(keys, (QList<int>{4, 4}));
  EXPECT_EQ(numbers, (QStringList{"7", "8"}));
  EXPECT_EQ(messages_.texts().join(u'|').toStdString(), "");
}

// No hook is installed here, so the action only tells the person that printing is not available
// yet, in exactly one message.
TEST_F(AppendixFromTheEditor, WithoutTheDocumentsThePersonIsToldItIsNotThereYet) {
  testsupport::withWaybillEditor(ctx_, 4, [&](TfmEdApl& ed) { appendixAction(ed)->trigger(); });
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_TRUE(messages_.messages[0].text.startsWith(
      QStringLiteral("Печать приложения к путевым листам пока недоступна")));
}

}  // namespace
