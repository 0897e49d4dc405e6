#pragma once

#include "app/bsp.h"
#include "framework/waitsink.h"
#include "support/frameworkfixture.h"

#include <QDir>

namespace testsupport {

// Watches a document's progress: the texts, the count announced, the records done; asks it to
// stop after a given number of records when told to.
class RecordingWait : public WaitSink {
 public:
  void message(const QString& text) override { messages << text; }
  void start(qint64 total) override {
    totals << total;
    done = 0;
  }
  void advance() override { ++done; }
  bool cancelled() const override { return stopAfter >= 0 && done >= stopAfter; }

  QStringList messages;
  QList<qint64> totals;
  qint64 done = 0;
  qint64 stopAfter = -1;
};

// A small motor pool on a new database, the templates the build made, and a folder for the
// documents.
class WorkbookDocumentsFixture : public FrameworkFixture {
 protected:
  void SetUp() override {
    for (const char* s : {
             "insert into AVMARK (MARK, NAME) values (1, 'КамАЗ-5511')",
             "insert into AVMARK (MARK, NAME) values (2, 'ГАЗ-3307')",
             "insert into AVKIND (KIND, NAME, TPL) values (1, 'ГРУЗОВЫЕ', 0)",
             "insert into AVSUBDIV (SUBDIV, NAME, FNAME) values (1, 'Колонна 1', 'Автоколонна 1')",
             "insert into AVDRIVER (DRIVER, INITIALS, FULLINIT, TN) values "
             "(1, 'Иванов И.И.', 'Иванов Иван Иванович', 17)",
             "insert into AVFUEL (FUEL, TYP, NAME) values (1, 1, 'Дизтопливо')",
             "insert into AVKINDWORK (WORKTYPE, NAME) values (1, 'Перевозка грузов')",
             "insert into AVCAR (CAR, DISMISS, SUBDIV, KIND, MARK, STNUMBER, FUEL) values "
             "(5, 0, 1, 1, 1, 'А123ВС', 1)",
             "insert into AVCAR (CAR, DISMISS, SUBDIV, KIND, MARK, STNUMBER, FUEL) values "
             "(6, 0, 1, 1, 2, 'В456ОР', 1)",
             "insert into AVCAR (CAR, DISMISS, SUBDIV, KIND, MARK, STNUMBER, FUEL) values "
             "(7, 1, 1, 1, 2, 'Е789КХ', 1)",
         })
      sql(QString::fromUtf8(s));
    base_.tr().commit();
    ASSERT_TRUE(out_.isValid());
  }

  // A waybill of the vehicle leaving on `in` and coming back on `out`.
  void waybill(int key, int car, const char* number, const char* in, const char* out,
               const QString& more = {}, const QString& values = {}) {
    sql(QStringLiteral("insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, FUEL, WORKTYPE, "
                       "DATEIN, DATEOUT%1) values (%2, '%3', %4, 1, 1, 1, '%5', '%6'%7)")
            .arg(more)
            .arg(key)
            .arg(QString::fromLatin1(number))
            .arg(car)
            .arg(QString::fromLatin1(in), QString::fromLatin1(out), values));
  }

  QString templates() const { return QStringLiteral(VEDOMIR_TEMPLATES_DIR); }
  QString file(const char* name) const {
    return QDir(out_.path()).filePath(QString::fromLatin1(name));
  }

  TBsp bsp_;
  RecordingWait wait_;
  QTemporaryDir out_;
};

}  // namespace testsupport
