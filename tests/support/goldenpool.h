#pragma once

#include "platform/query.h"
#include "support/testdatabase.h"

#include <QDate>
#include <QString>

#include <gtest/gtest.h>

namespace testsupport {

// A small motor pool with two months of work, on which every report and document is made and
// compared with its stored text. Its period of account is May 2024; April and June hold a
// waybill each, so that what lies outside the period shows whether a report keeps it out.
//
//   Колонна 1: А111АА КамАЗ-5511 (diesel; Иванов first driver, Сидоров second),
//              Е333ЕЕ УАЗ-452 (petrol; out of service)
//   Колонна 2: В222ВВ ГАЗ-3307 (petrol; Петров)
//
// The waybills of А111АА chain one into the next, except where the checks are meant to find
// something: 11 starts with 12,7 after 10 left 40,5 and its lines disagree with its header
// (start 12,2, an oil start of 5, nothing written off, no end line); 13's start line says 31
// after 12 left 30. 14 runs over two days with a fill, rides of two clients and two route parts.
// В222ВВ's 20 leaves at midnight and has no lines; 21 runs over midnight into the next day.
class GoldenPool : public ::testing::Test {
 protected:
  GoldenPool() {
    for (const char* s : kReferences) run(QString::fromUtf8(s));
    for (const Waybill& w : kWaybills) add(w);
    for (const Line& l : kLines) add(l);
    for (const char* s : kWork) run(QString::fromUtf8(s));
  }

  static QDate periodStart() { return {2024, 5, 1}; }
  static QDate periodEnd() { return {2024, 5, 31}; }

  TestDatabase base_;

 private:
  struct Waybill {
    int key;
    int car;
    int driver;
    int fuel;
    const char* departs;  // day, hour, minute
    int hin, minutin;
    const char* returns;
    int hout, mout;
    int kmin, kmout;
    const char* ostin;  // litres in the tank at departure, filled, at return, written off
    const char* lit;
    const char* ostout;
    const char* fact;
    const char* norm;
    int hours, minutes;  // worked
  };
  // A fuel line of a waybill: `typ` 0 at departure, 1 filled, 2 at return, 3 written off.
  struct Line {
    int roadlist;
    int fuel;
    int typ;
    const char* lit;
  };

  static constexpr const char* kReferences[] = {
      "insert into AVSUBDIV (SUBDIV, DISMISS, NAME, FNAME) values "
      "(1, 0, 'Колонна 1', 'Автоколонна 1')",
      "insert into AVSUBDIV (SUBDIV, DISMISS, NAME, FNAME) values "
      "(2, 0, 'Колонна 2', 'Автоколонна 2')",
      "insert into AVMARK (MARK, NAME) values (1, 'КамАЗ-5511')",
      "insert into AVMARK (MARK, NAME) values (2, 'ГАЗ-3307')",
      "insert into AVMARK (MARK, NAME) values (3, 'УАЗ-452')",
      "insert into AVKIND (KIND, NAME, TPL) values (1, 'ГРУЗОВЫЕ', 0)",
      "insert into AVKIND (KIND, NAME, TPL) values (2, 'ЛЕГКОВЫЕ', 0)",
      "insert into AVKINDWORK (WORKTYPE, NAME) values (1, 'Перевозка грузов')",
      "insert into AVKINDWORK (WORKTYPE, NAME) values (2, 'Служебные поездки')",
      "insert into AVFUEL (FUEL, TYP, NAME) values (1, 3, 'Дизтопливо')",
      "insert into AVFUEL (FUEL, TYP, NAME) values (2, 1, 'АИ-92')",
      "insert into AVFUEL (FUEL, TYP, NAME) values (3, 4, 'Масло М-8')",
      "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT, TN, CLASS) values "
      "(1, 0, 1, 'Иванов И.И.', 'Иванов Иван Иванович', 17, 1)",
      "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT, TN, CLASS) values "
      "(2, 0, 2, 'Петров П.П.', 'Петров Петр Петрович', 23, 2)",
      "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT, TN, CLASS) values "
      "(3, 0, 1, 'Сидоров С.С.', 'Сидоров Сидор Сидорович', 31, 3)",
      "insert into AVCAR (CAR, DISMISS, SUBDIV, KIND, MARK, STNUMBER, FUEL, HIN, MINUTIN, HOUT, "
      "MOUT, HBREAK, MBREAK, TANK, NORMA) values (1, 0, 1, 1, 1, 'А111АА', 1, 8, 0, 17, 0, 1, 0, "
      "250, 25)",
      "insert into AVCAR (CAR, DISMISS, SUBDIV, KIND, MARK, STNUMBER, FUEL, HIN, MINUTIN, HOUT, "
      "MOUT, HBREAK, MBREAK, TANK, NORMA) values (2, 0, 2, 1, 2, 'В222ВВ', 2, 8, 0, 17, 0, 1, 0, "
      "105, 19)",
      "insert into AVCAR (CAR, DISMISS, SUBDIV, KIND, MARK, STNUMBER, FUEL, HIN, MINUTIN, HOUT, "
      "MOUT, HBREAK, MBREAK, TANK, NORMA) values (3, 1, 1, 2, 3, 'Е333ЕЕ', 2, 8, 0, 17, 0, 1, 0, "
      "78, 15)",
      "insert into AVFASTENING (FASTEN, CAR, DRIVER, FIRSTDR) values (1, 1, 1, 1)",
      "insert into AVFASTENING (FASTEN, CAR, DRIVER, FIRSTDR) values (2, 1, 3, 0)",
      "insert into AVFASTENING (FASTEN, CAR, DRIVER, FIRSTDR) values (3, 2, 2, 1)",
      "insert into AVFASTENING (FASTEN, CAR, DRIVER, FIRSTDR) values (4, 3, 3, 1)",
      "insert into AVCLIENT (CLIENT, DISMISS, NAME) values (1, 0, 'Стройтрест')",
      "insert into AVCLIENT (CLIENT, DISMISS, NAME) values (2, 0, 'Горводоканал')",
      "insert into AVROUTE (ROUTE, NAME, KM) values (1, 'База - Карьер', 35)",
  };

  static constexpr Waybill kWaybills[] = {
      // key car drv fuel departs           returns             km in/out   tank: in, filled,
      //                                                                    out, written off,
      //                                                                    norm; worked
      {10, 1, 1, 1, "2024-04-30", 8, 0, "2024-04-30", 17, 0, 900, 1000, "20", "40.5", "40.5", "20",
       "21.5", 8, 0},
      {11, 1, 1, 1, "2024-05-02", 8, 0, "2024-05-02", 16, 0, 1000, 1080, "12.7", "0", "40.49", "20",
       "20.5", 8, 0},
      {12, 1, 3, 1, "2024-05-02", 8, 30, "2024-05-02", 18, 0, 1080, 1130, "40.5", "0", "30", "10.5",
       "12.5", 9, 30},
      {13, 1, 1, 1, "2024-05-03", 9, 0, "2024-05-03", 15, 45, 1130, 1150, "30", "0", "30", "0", "5",
       6, 45},
      {14, 1, 1, 1, "2024-05-15", 8, 0, "2024-05-16", 12, 15, 1150, 1260, "30", "50", "45.5",
       "34.5", "27.5", 28, 15},
      {15, 1, 1, 1, "2024-06-03", 8, 0, "2024-06-03", 17, 0, 1260, 1300, "45.5", "0", "35.5", "10",
       "10", 8, 0},
      {20, 2, 2, 2, "2024-05-04", 0, 0, "2024-05-04", 17, 40, 5000, 5120, "0", "0", "0", "11",
       "10.25", 7, 40},
      {21, 2, 2, 2, "2024-05-20", 22, 0, "2024-05-21", 6, 30, 5120, 5200, "0", "60", "48", "12",
       "15.2", 8, 30},
      {30, 3, 3, 2, "2024-05-15", 8, 0, "2024-05-15", 17, 0, 300, 340, "10", "20", "24", "6", "6",
       8, 0},
  };

  static constexpr Line kLines[] = {
      {10, 1, 2, "40.5"},                                          //
      {11, 1, 0, "12.2"}, {11, 3, 0, "5"},                         //
      {12, 1, 0, "40"},   {12, 1, 2, "30"},   {12, 1, 3, "10.5"},  //
      {13, 1, 0, "31"},   {13, 1, 2, "30"},                        //
      {14, 1, 0, "30"},   {14, 1, 1, "50"},   {14, 1, 2, "45.5"}, {14, 1, 3, "34.5"},
      {15, 1, 0, "45.5"}, {15, 1, 2, "35.5"}, {15, 1, 3, "10"},  //
      {21, 2, 0, "0"},    {21, 2, 1, "60"},   {21, 2, 2, "48"},   {21, 2, 3, "12"},
      {30, 2, 0, "10"},   {30, 2, 1, "20"},   {30, 2, 2, "24"},   {30, 2, 3, "6"},
  };

  // Rides, the clients served, the route parts, and how often the menu's reports were opened.
  static constexpr const char* kWork[] = {
      "insert into AVRIDES (RIDES, ROADLIST, WORKTYPE, DATEIN, DATEOUT, HIN, MINUTIN, HOUT, "
      "MOUT, KMIN, KMOUT, HOURS, MINUTES, KM, NORM) values "
      "(1, 11, 1, '2024-05-02', '2024-05-02', 8, 0, 16, 0, 1000, 1080, 8, 0, 80, 20.5)",
      "insert into AVRIDES (RIDES, ROADLIST, WORKTYPE, DATEIN, DATEOUT, HIN, MINUTIN, HOUT, "
      "MOUT, KMIN, KMOUT, HOURS, MINUTES, KM, NORM) values "
      "(2, 14, 1, '2024-05-15', '2024-05-15', 8, 0, 17, 0, 1150, 1200, 9, 0, 50, 12.5)",
      "insert into AVRIDES (RIDES, ROADLIST, WORKTYPE, DATEIN, DATEOUT, HIN, MINUTIN, HOUT, "
      "MOUT, KMIN, KMOUT, HOURS, MINUTES, KM, NORM) values "
      "(3, 14, 2, '2024-05-16', '2024-05-16', 8, 0, 12, 15, 1200, 1260, 4, 15, 60, 15)",
      // The journal names a waybill's client of the least key: Стройтрест for 11.
      "insert into AVRIDESCLI (RIDESCLI, ROADLIST, CLIENT, DATEIN, DATEOUT, HIN, MINUTIN, HOUT, "
      "MOUT, KMIN, KMOUT, HOURS, MINUTES, KM, ROUTE) values "
      "(2, 11, 2, '2024-05-02', '2024-05-02', 12, 0, 16, 0, 1040, 1080, 4, 0, 40, 0)",
      "insert into AVRIDESCLI (RIDESCLI, ROADLIST, CLIENT, DATEIN, DATEOUT, HIN, MINUTIN, HOUT, "
      "MOUT, KMIN, KMOUT, HOURS, MINUTES, KM, ROUTE) values "
      "(1, 11, 1, '2024-05-02', '2024-05-02', 8, 0, 12, 0, 1000, 1040, 4, 0, 40, 1)",
      "insert into AVRIDESCLI (RIDESCLI, ROADLIST, CLIENT, DATEIN, DATEOUT, HIN, MINUTIN, HOUT, "
      "MOUT, KMIN, KMOUT, HOURS, MINUTES, KM, ROUTE) values "
      "(3, 14, 2, '2024-05-15', '2024-05-16', 8, 0, 12, 15, 1150, 1260, 28, 15, 110, 0)",
      "insert into AVRIDESCLI (RIDESCLI, ROADLIST, CLIENT, DATEIN, DATEOUT, HIN, MINUTIN, HOUT, "
      "MOUT, KMIN, KMOUT, HOURS, MINUTES, KM, ROUTE) values "
      "(4, 21, 1, '2024-05-20', '2024-05-21', 22, 0, 6, 30, 5120, 5200, 8, 30, 80, 1)",
      "insert into AVRLPARTS (PART, ROADLIST, KMIN, KMOUT) values (1, 14, 1150, 1200)",
      "insert into AVRLPARTS (PART, ROADLIST, KMIN, KMOUT) values (2, 14, 1200, 1260)",
      "insert into SPCONST (IDCONST, NAME, CNST) values ('mmAvtopl', 'Журнал путевых листов', "
      "'42')",
      "insert into SPCONST (IDCONST, NAME, CNST) values ('mmRjour', "
      "'Журнал движения автотранспорта', '7')",
      "insert into SPCONST (IDCONST, NAME, CNST) values ('mmT2', "
      "'Ошибки монотонности путевых листов', '3')",
      // Not a menu item: an ordinary constant stays out of the statistics.
      "insert into SPCONST (IDCONST, NAME, CNST) values ('DBNAME', 'Имя базы', '12')",
  };

  void run(const QString& sql) {
    db::Query q(base_.db());
    q.setSql(sql);
    q.exec();
    base_.tr().commit();
  }

  void add(const Waybill& w) {
    run(QStringLiteral("insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, FUEL, WORKTYPE, "
                       "ACCDATE, DATEIN, HIN, MINUTIN, DATEOUT, HOUT, MOUT, KMIN, KMOUT, KM, "
                       "OSTIN, LIT, OSTOUT, FACT, NORM, DAYS, HOURS, MINUTES) values (%1, "
                       "'N%1', %2, %3, %4, 1, DATE '%5', DATE '%5', %6, %7, DATE '%8', %9, %10, "
                       "%11, %12, %13, %14, %15, %16, %17, %18, "
                       "DATEDIFF(DAY FROM DATE '%5' TO DATE '%8') + 1, %19, %20)")
            .arg(w.key)
            .arg(w.car)
            .arg(w.driver)
            .arg(w.fuel)
            .arg(QLatin1String(w.departs))
            .arg(w.hin)
            .arg(w.minutin)
            .arg(QLatin1String(w.returns))
            .arg(w.hout)
            .arg(w.mout)
            .arg(w.kmin)
            .arg(w.kmout)
            .arg(w.kmout - w.kmin)
            .arg(QLatin1String(w.ostin), QLatin1String(w.lit), QLatin1String(w.ostout),
                 QLatin1String(w.fact), QLatin1String(w.norm))
            .arg(w.hours)
            .arg(w.minutes));
  }

  // The line takes its waybill's vehicle, driver and departure day; it counts in the month the
  // waybill departs in.
  void add(const Line& l) {
    run(QStringLiteral("insert into AVGSM (GSM, ROADLIST, SUBDIV, ACCDATE, CAR, DRIVER, FUEL, "
                       "VDATE, LIT, TYP, TYPG, NORMLIT) select %1, ROADLIST, 0, "
                       "DATEADD(1 - EXTRACT(DAY FROM DATEIN) DAY TO DATEIN), CAR, DRIVER, %2, "
                       "DATEIN, %3, %4, 0, 0 from AVROADLIST where ROADLIST = %5")
            .arg(++lastLine_)
            .arg(l.fuel)
            .arg(QLatin1String(l.lit))
            .arg(l.typ)
            .arg(l.roadlist));
  }

  int lastLine_ = 0;
};

}  // namespace testsupport
