#include "app/bsp.h"
#include "app/user.h"
#include "platform/database.h"
#include "platform/report/pagemodel.h"
#include "platform/report/runner.h"
#include "platform/workbook/workbook.h"
#include "reports/catalogue.h"
#include "reports/ui/registration.h"
#include "reports/workbookjob.h"
#include "support/fuelchainfixture.h"
#include "workbookfixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Two subdivisions, "Гараж" (granted to the restricted user 2) and "Карьер" (not granted), and a
// vehicle of each, plus one of no subdivision, which every user sees. Each vehicle has a waybill
// in April and one in May whose remainders break the chain in every way the checks look for, so
// that every report of waybills has something of every vehicle to show.
class RestrictedReports : public testsupport::FuelChainFixture {
 protected:
  static void SetUpTestSuite() { registerReports(); }

  RestrictedReports() {
    for (const char* s : {
             "insert into AVSUBDIV (SUBDIV, DISMISS, NAME) values (1, 0, 'Гараж')",
             "insert into AVSUBDIV (SUBDIV, DISMISS, NAME) values (2, 0, 'Карьер')",
             "insert into USERS (USR, N, PASS, TYP, DEF) values (2, 'Петров', '', 1, '')",
             "insert into RIGHTS (USR, SUBDIV) values (2, 1)",
             "insert into AVMARK (MARK, NAME) values (1, 'КАМАЗ-5511')",
             "insert into AVMARK (MARK, NAME) values (2, 'БелАЗ-7540')",
             "insert into AVMARK (MARK, NAME) values (3, 'УАЗ-452')",
             "insert into AVFUEL (FUEL, NAME) values (1, 'ДТ')",
             "insert into AVKIND (KIND, NAME, TPL) values (1, 'ГРУЗОВЫЕ', 0)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, KIND, SUBDIV) values "
             "(1, 0, 'А111АА', 1, 1, 1)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, KIND, SUBDIV) values "
             "(2, 0, 'В222ВВ', 2, 1, 2)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, KIND, SUBDIV) values "
             "(3, 0, 'С333СС', 3, 1, NULL)",
             "insert into AVDRIVER (DRIVER, FULLINIT, INITIALS, SUBDIV, DISMISS) values "
             "(1, 'Иванов Иван Иванович', 'Иванов И.И.', 1, 0)",
             "insert into AVDRIVER (DRIVER, FULLINIT, INITIALS, SUBDIV, DISMISS) values "
             "(2, 'Сидоров Сидор Сидорович', 'Сидоров С.С.', 2, 0)",
             "insert into AVDRIVER (DRIVER, FULLINIT, INITIALS, SUBDIV, DISMISS) values "
             "(3, 'Козлов Кузьма Петрович', 'Козлов К.П.', NULL, 0)",
             "insert into AVFASTENING (FASTEN, CAR, DRIVER, FIRSTDR) values (1, 1, 1, 1)",
             "insert into AVFASTENING (FASTEN, CAR, DRIVER, FIRSTDR) values (2, 2, 2, 1)",
             "insert into AVFASTENING (FASTEN, CAR, DRIVER, FIRSTDR) values (3, 3, 3, 1)",
         })
      run(s);
    for (int car = 1; car <= 3; ++car) {
      // April: ends with 40 in the header and in the lines.
      waybillOf(car * 10, car, "2024-04-30", "0", "40");
      lineOf(car * 10, car, 2, "40");
      // May: starts with 12 after 40, its line says 13, and nothing is written off.
      waybillOf(car * 10 + 1, car, "2024-05-02", "12", "12");
      lineOf(car * 10 + 1, car, 0, "13");
      run(QStringLiteral("update AVROADLIST set KM=50, FACT=7 where ROADLIST=%1")
              .arg(car * 10 + 1));
    }
    bsp_.Dt1 = QDate(2024, 5, 1);
    bsp_.Dt2 = QDate(2024, 5, 31);
    restricted_.usr = 2;
    restricted_.typ = 1;
  }

  // A waybill of the vehicle's own first driver, numbered "N" + its key.
  void waybillOf(int key, int car, const char* date, const char* ostin, const char* ostout) {
    run(QStringLiteral("insert into AVROADLIST (ROADLIST, CAR, DRIVER, FUEL, SNUMBER, DATEIN, "
                       "DATEOUT, ACCDATE, HIN, MINUTIN, HOUT, MOUT, OSTIN, LIT, OSTOUT, FACT, "
                       "KMIN) values (%1, %2, %2, 1, 'N%1', DATE '%3', DATE '%3', DATE '%3', 8, "
                       "0, 17, 0, %4, 0, %5, 0, %1)")
            .arg(key)
            .arg(car)
            .arg(QLatin1String(date), QLatin1String(ostin), QLatin1String(ostout)));
  }
  void lineOf(int roadlist, int car, int typ, const char* lit) {
    run(QStringLiteral("insert into AVGSM (GSM, ROADLIST, SUBDIV, CAR, DRIVER, FUEL, LIT, TYP, "
                       "TYPG, NORMLIT) values (%1, %2, 0, %3, %3, 1, %4, %5, 0, 0)")
            .arg(++lastLine_)
            .arg(roadlist)
            .arg(car)
            .arg(QLatin1String(lit))
            .arg(typ));
  }

  // Every text of a banded report of the target, made for the user on every page.
  QStringList bandedTexts(const reports::ReportId& report, const TUser& user) {
    db::Transaction tr(base_.db(), db::Transaction::Access::ReadOnly);
    const reports::BandedMaker maker = reports::bandedMaker(report);
    const report::PageModel model =
        report::run(maker({base_.db(), tr, bsp_, 0, user, {}})->report());
    QStringList out;
    for (const report::Page& p : model.pages)
      for (const report::PageText& t : p.texts) out << t.text;
    return out;
  }

  // Every cell of every sheet of a workbook document of the target, made for the user.
  QStringList workbookTexts(const reports::DocumentId& id, const TUser& user, int key) {
    const reports::WorkbookDocument* document = reports::workbookDocument(id);
    const QString out = QDir(dir_.path()).filePath(QStringLiteral("doc.xlsx"));
    testsupport::RecordingWait wait;
    document->run(
        {base_.db(), bsp_, QStringLiteral(VEDOMIR_TEMPLATES_DIR), out, wait, key, user, {}});
    const xlsx::Workbook book = xlsx::Workbook::open(out);
    QStringList texts;
    for (int i = 1; i <= book.sheetCount(); ++i) {
      const xlsx::Sheet& s = book.sheet(i);
      for (int r = 1; r <= s.lastRow(); ++r)
        for (int c = 1; c <= s.lastColumn(); ++c) texts << s.value(r, c).toString();
    }
    return texts;
  }

  static std::string joined(const QStringList& list) {
    return list.join(QStringLiteral(", ")).toStdString();
  }

  // What of `words` appears in the texts.
  static QStringList found(const QStringList& texts, const QStringList& words) {
    QStringList out;
    for (const QString& w : words)
      for (const QString& t : texts)
        if (t.contains(w)) {
          out << w;
          break;
        }
    return out;
  }

  // The report made for both users with each of the keys asked for, and what each one showed.
  struct Seen {
    QStringList administrator;
    QStringList restricted;
  };
  template <typename Make>
  void check(const QString& target, bool narrows, const QList<int>& keys, Make make) {
    Seen seen;
    for (int key : keys) {
      const QStringList restricted = make(key, restricted_);
      EXPECT_EQ(joined(found(restricted, other_)), "") << target.toStdString() << " key " << key;
      seen.restricted += found(restricted, own_ + common_);
      seen.administrator += found(make(key, TUser{}), own_ + common_ + other_);
    }
    seen.restricted.removeDuplicates();
    seen.administrator.removeDuplicates();
    if (narrows) {
      // The administrator sees the other subdivision there, so the test would see it leak; the
      // restricted user keeps his own vehicle and the one of no subdivision.
      EXPECT_TRUE(seen.administrator.contains(other_.first())) << target.toStdString();
      EXPECT_TRUE(seen.restricted.contains(own_.first())) << target.toStdString();
      EXPECT_TRUE(seen.restricted.contains(common_.first())) << target.toStdString();
    } else {
      // A report that declares nothing to narrow shows no vehicle to anybody.
      EXPECT_EQ(joined(seen.administrator), "") << target.toStdString();
    }
  }

  TBsp bsp_;
  TUser restricted_;
  QTemporaryDir dir_;
  // The vehicle of the other subdivision, its mark, waybills, driver and subdivision.
  const QStringList other_{"В222ВВ", "БелАЗ", "N20", "N21", "Сидоров", "Карьер"};
  const QStringList own_{"А111АА", "КАМАЗ"};
  const QStringList common_{"С333СС", "УАЗ"};
};

TEST_F(RestrictedReports, NoBandedReportShowsARestrictedUserAnotherSubdivision) {
  const QList<reports::ReportId> targets = reports::bandedTargets();
  ASSERT_FALSE(targets.isEmpty());
  for (const reports::ReportId& target : targets) {
    // All vehicles, then each one as the vehicle of the parameters (the reports that take no
    // vehicle ignore it).
    check(target.name(), reports::bandedNarrowing(target).narrowsVehicles(), {0, 1, 2, 3},
          [&](int key, const TUser& user) {
            bsp_.Car = key;
            return bandedTexts(target, user);
          });
  }
}

TEST_F(RestrictedReports, NoWorkbookDocumentShowsARestrictedUserAnotherSubdivision) {
  ASSERT_TRUE(dir_.isValid());
  const QList<reports::DocumentId> targets = reports::workbookTargets();
  ASSERT_FALSE(targets.isEmpty());
  for (const reports::DocumentId& target : targets) {
    // No waybill, then the May waybill of each vehicle for the documents of one waybill (the
    // others ignore it).
    check(target.name(), reports::workbookDocument(target)->narrowing.narrowsVehicles(),
          {0, 11, 21, 31},
          [&](int key, const TUser& user) { return workbookTexts(target, user, key); });
  }
}

}  // namespace
