/*
 * Builds the descriptions of the vehicle books as ListSpec values. Each holds the table, key and
 * name columns, and the SQL the framework runs to insert, modify, delete and refresh one row. It
 * also holds the list query split into select, from, where and order lines, the grid columns, and
 * a factory for the record editor. Lists over all vehicles narrow their rows by the user's rights,
 * as a where prefix, an appended condition or an extra join. The lists of one vehicle put its key
 * into the where line as a number, so such a description serves that vehicle only.
 */
#include "refs/ui/vehiclelists.h"

#include "app/rights.h"
#include "app/user.h"
#include "platform/database.h"
#include "refs/normrules.h"
#include "refs/ui/norms.h"
#include "refs/ui/prices.h"
#include "refs/ui/vehicledrivers.h"
#include "refs/ui/vehicleperiods.h"
#include "refs/ui/vehicles.h"

namespace vehiclebooks {

namespace {

// The columns of AVCAR that its editor writes, in the order of the insert.
const QStringList& vehicleColumns() {
  // vehicleInsert and vehicleUpdate both take their column order from here, so a column added to
  // this list is written by both statements, each through a parameter of the same name.
  static const QStringList columns = {
      "CAR",      "SUBDIV",   "CLIENT",  "FUEL",    "TRAILER", "KIND",   "MARK",    "STNUMBER",
      "HBREAK",   "MBREAK",   "HIN",     "MINUTIN", "HOUT",    "MOUT",   "KMNORM",  "HNORM",
      "KMLIMIT",  "HLIMIT",   "STKM",    "STHOURS", "TWO",     "WEIGHT", "TONNAGE", "SHASSIS",
      "ENGINE",   "SDATE",    "FRAME",   "BODY",    "ZDNKOD",  "VIN",    "MODELTC", "TYPETC",
      "CATEGORY", "POWR",     "TMOTO",   "INVENT",  "ROUTE",   "BALANS", "NORMA",   "TANK",
      "CODFC",    "COMMKIND", "CARRKIND"};
  return columns;
}

QString vehicleInsert() {
  QStringList values;
  // Each column becomes a named parameter; for example, CAR gives :CAR.
  for (const QString& c : vehicleColumns()) values << QLatin1Char(':') + c;
  return QStringLiteral("insert into AVCAR (") + vehicleColumns().join(QLatin1Char(',')) +
         QStringLiteral(") values (") + values.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString vehicleUpdate() {
  QStringList sets;
  for (const QString& c : vehicleColumns())
    if (c != QLatin1String("CAR")) sets << c + QStringLiteral("=:") + c;
  return QStringLiteral("update AVCAR set ") + sets.join(QLatin1Char(',')) +
         QStringLiteral(" where CAR=:OLD_CAR");
}

// The prefix of a generated list over AVCAR of vehicles not taken out of the list.
QString vehiclePrefix(const TUser* user) {
  // With an empty alias the condition uses bare column names, for a generated list over AVCAR. An
  // empty grant gives DISMISS=0 AND, while a grant G gives DISMISS=0 AND G AND.
  const QString granted = rights::visibleVehicles(user, QString());
  return QStringLiteral("DISMISS=0 AND ") +
         (granted.isEmpty() ? QString() : granted + QStringLiteral(" AND "));
}

QString andVehicleRights(const TUser* user) {
  // Here the condition is qualified with CR., the alias of AVCAR in the price and fuel-norm
  // queries, and begins with and so that it can be appended to their where line.
  const QString granted = rights::visibleVehicles(user, QStringLiteral("CR."));
  return granted.isEmpty() ? QString() : QStringLiteral(" and ") + granted;
}

QueryColumn column(const QString& field, const QString& title, int width,
                   DisplayFormat format = {}) {
  // When format is omitted it is a value-initialised DisplayFormat.
  return {field, title, width, format};
}

}  // namespace

int editOnlyRights(int r) {
  // Only the two bits are cleared; for example, a mask with edit, add and delete keeps edit.
  return r & ~(rights::kAdd | rights::kDelete);
}

ListSpec vehicles(const TUser* user) {
  ListSpec s;
  s.windowName = QStringLiteral("fmLsAcar");
  s.caption = QStringLiteral("Автомобили.");
  s.TableName = QStringLiteral("AVCAR");
  s.KeyField = QStringLiteral("CAR");
  s.NameField = QStringLiteral("STNUMBER");
  s.EditorCaption = QStringLiteral("Автомобили.");
  s.NameLabel = QStringLiteral("Гос. номер автомобиля : ");
  s.KeyProcName = QStringLiteral("GET_AVCAR_ID");
  s.InsertSql = vehicleInsert();
  s.ModifySql = vehicleUpdate();
  // A vehicle is never deleted: it keeps its waybills and leaves the list.
  s.DeleteSql = QStringLiteral("update AVCAR set DISMISS = 1 where CAR=:CAR");
  // As in the list, CAR>0 keeps keys of 0 and below out, and a dismissed vehicle returns no row.
  s.RefreshSql = QStringLiteral("select * from AVCAR where CAR>0 and DISMISS=0 and CAR=:CAR");
  // Explicit joins, so that the rights join can follow them; a vehicle without a matching mark
  // or subdivision row is not listed.
  const bool narrowed = user && rights::isRestricted(*user);
  // The rights join is appended right after the two joins of the from line, and the rights
  // condition after the where line's own conditions.
  s.listSql = {
      QStringLiteral("select CR.CAR,CR.DISMISS,CR.STNUMBER,CR.MARK,MR.NAME as MARKNAME,"
                     "SB.SUBDIV,SB.NAME as SUBDIVNAME"),
      QStringLiteral("from AVCAR CR join AVMARK MR on MR.MARK=CR.MARK "
                     "join AVSUBDIV SB on SB.SUBDIV=CR.SUBDIV") +
          (narrowed ? rights::vehicleJoin(*user, QStringLiteral("CR")) : QString()),
      QStringLiteral("where CR.CAR>0 and CR.DISMISS=0") +
          (narrowed ? QStringLiteral(" and ") + rights::vehicleCondition(*user, "CR") : QString()),
      QStringLiteral("order by STNUMBER")};
  s.columns = {column(QStringLiteral("STNUMBER"), QStringLiteral("Гос. номер"), 12),
               column(QStringLiteral("MARKNAME"), QStringLiteral("Марка"), 40)};
  // Each opening of an editor builds a new TfmEdAcar owned by the returned pointer.
  s.editor = [](FrameworkContext& ctx, QWidget* parent) -> std::unique_ptr<RecordEditor> {
    return std::make_unique<TfmEdAcar>(ctx, parent);
  };
  return s;
}

ListSpec vehicleDrivers(int car) {
  ListSpec s;
  s.windowName = QStringLiteral("fmLsAcarf");
  s.caption = QStringLiteral("Машина-Водитель.");
  s.TableName = QStringLiteral("AVFASTENING");
  s.KeyField = QStringLiteral("FASTEN");
  s.NameField = QStringLiteral("FULLINIT");
  s.EditorCaption = QStringLiteral("Машина-Водитель.");
  s.KeyProcName = QStringLiteral("GET_AVFASTENING_ID");
  s.InsertSql = QStringLiteral(
      "insert into AVFASTENING (FASTEN,DRIVER,CAR,FIRSTDR) values (:FASTEN,:DRIVER,:CAR,:FIRSTDR)");
  // CAR is written from the record; TfmEdAcarf sets it to the list's vehicle before saving.
  s.ModifySql = QStringLiteral(
      "update AVFASTENING set DRIVER=:DRIVER,CAR=:CAR,FIRSTDR=:FIRSTDR where FASTEN=:OLD_FASTEN");
  s.DeleteSql = QStringLiteral("delete from AVFASTENING where FASTEN = :FASTEN");
  s.RefreshSql = QStringLiteral("select * from AVFASTENING where FASTEN=:FASTEN");
  // This is an implicit inner join, so a pair whose driver has no AVDRIVER row is not listed. The
  // vehicle key is written into the where line as a number.
  s.listSql = {QStringLiteral("select FS.FASTEN,FS.DRIVER,FS.CAR,FS.FIRSTDR,DR.FULLINIT"),
               QStringLiteral("from AVFASTENING FS,AVDRIVER DR"),
               QStringLiteral("where FS.DRIVER=DR.DRIVER and FS.CAR=") + QString::number(car),
               QStringLiteral("order by FULLINIT")};
  s.columns = {column(QStringLiteral("FULLINIT"), QStringLiteral("Водитель"), 45),
               column(QStringLiteral("FIRSTDR"), QStringLiteral("1-й водитель"), 12)};
  // car is captured by value, so each editor is tied to the vehicle of this description.
  s.editor = [car](FrameworkContext& ctx, QWidget* parent) -> std::unique_ptr<RecordEditor> {
    return std::make_unique<TfmEdAcarf>(ctx, car, parent);
  };
  return s;
}

ListSpec prices(const TUser* user) {
  ListSpec s;
  s.windowName = QStringLiteral("fmLsAcarp");
  s.caption = QStringLiteral("Расценки на работу автотранспорта.");
  // The list's table is AVCAR, keyed by CAR, while edits go to AVPRICE by the same key. No
  // InsertSql or DeleteSql is set, and registration also reduces the rights with editOnlyRights.
  s.TableName = QStringLiteral("AVCAR");
  s.KeyField = QStringLiteral("CAR");
  s.NameField = QStringLiteral("STNUMBER");
  // The prefix uses the unaliased form of the rights condition, while listSql below uses the CR.
  // form.
  s.WherePrefix = vehiclePrefix(user);
  s.EditorCaption = QStringLiteral("Расценки на работу автотранспорта.");
  s.NameLabel = QStringLiteral("Гос. номер    : ");
  s.ModifySql = QStringLiteral(
      "update AVPRICE set HOURS=:HOURS,KM=:KM,COEFF=:COEFF,HOURUP=:HOURUP,KMUP=:KMUP "
      "where CAR=:OLD_CAR");
  s.RefreshSql = QStringLiteral("select * from AVPRICE where CAR>0 and CAR=:CAR");
  // Inner joins: a vehicle with no AVPRICE row or no matching mark is not listed.
  s.listSql = {QStringLiteral("select CR.CAR,CR.STNUMBER,MR.NAME,NR.HOURS,NR.KM,NR.COEFF,"
                              "NR.HOURUP,NR.KMUP"),
               QStringLiteral("from AVCAR CR , AVMARK MR, AVPRICE NR"),
               QStringLiteral("where CR.MARK=MR.MARK and CR.CAR=NR.CAR and CR.CAR>0 and "
                              "CR.DISMISS=0") +
                   andVehicleRights(user),
               QStringLiteral("order by CR.STNUMBER")};
  // Two decimals for each price column, COEFF included.
  const DisplayFormat money = DisplayFormat::number(2);
  s.columns = {column(QStringLiteral("STNUMBER"), QStringLiteral("Гос. номер"), 12),
               column(QStringLiteral("NAME"), QStringLiteral("Марка"), 25),
               column(QStringLiteral("HOURS"), QStringLiteral("За 1 час"), 10, money),
               column(QStringLiteral("KM"), QStringLiteral("За 1 км"), 10, money),
               column(QStringLiteral("COEFF"), QStringLiteral("Коэфф"), 10, money),
               column(QStringLiteral("HOURUP"), QStringLiteral("1 час (сверх)"), 12, money),
               column(QStringLiteral("KMUP"), QStringLiteral("1 км (сверх) "), 12, money)};
  s.editor = [](FrameworkContext& ctx, QWidget* parent) -> std::unique_ptr<RecordEditor> {
    return std::make_unique<TfmEdAcarp>(ctx, parent);
  };
  return s;
}

ListSpec fuelNorms(int decPl, const TUser* user) {
  ListSpec s;
  s.windowName = QStringLiteral("fmLsAcarn1");
  s.caption = QStringLiteral("Нормы расхода ГСМ.");
  s.TableName = QStringLiteral("AVCAR");
  s.KeyField = QStringLiteral("CAR");
  s.NameField = QStringLiteral("STNUMBER");
  s.WherePrefix = vehiclePrefix(user);
  s.NameLabel = QStringLiteral("Гос. номер    : ");
  // ExtraClause and the KFN=0 conditions of the modify and refresh statements select the base norm
  // row of the vehicle; rows with another KFN are not touched by this list.
  s.ExtraClause = QStringLiteral("and KFN=0");
  s.EditorCaption = QStringLiteral("Редактирование норм расхода ГСМ.");
  // CAR is set as well, and the row is matched by OLD_CAR together with KFN=0.
  s.ModifySql = QStringLiteral(
      "update AVNORMFUEL set CAR = :CAR, SUM100 = :SUM100, RES3 = :RES3,RES1 = :RES1,"
      "WARM = :WARM,RES4 = :RES4,TNKM = :TNKM,MOTOH = :MOTOH, BUKS=:BUKS, RES2=:RES2 "
      "where CAR = :OLD_CAR and KFN=0");
  s.RefreshSql = QStringLiteral("select * from AVNORMFUEL where CAR=:CAR and KFN=0");
  // Four lines, so that Find and Filter keep the mark and the norm in view.
  s.listSql = {QStringLiteral("select nrm.CAR,cr.STNUMBER,mrk.NAME as MARKA,nrm.SUM100"),
               QStringLiteral("from AVCAR cr left join AVNORMFUEL nrm on nrm.CAR=cr.CAR and "
                              "nrm.KFN=0 left join AVMARK mrk on mrk.MARK=cr.MARK"),
               QStringLiteral("where CR.DISMISS=0 and CR.CAR>0") + andVehicleRights(user),
               QStringLiteral("order by CR.STNUMBER")};
  // SUM100 uses the decPl decimals given by the caller.
  s.columns = {column(QStringLiteral("STNUMBER"), QStringLiteral("Номер"), 12),
               column(QStringLiteral("MARKA"), QStringLiteral("Марка"), 30),
               column(QStringLiteral("SUM100"), QStringLiteral("Норма л/100км"), 14,
                      DisplayFormat::number(decPl))};
  s.editor = [](FrameworkContext& ctx, QWidget* parent) -> std::unique_ptr<RecordEditor> {
    return std::make_unique<TfmEdAcarn1>(ctx, parent);
  };
  return s;
}

ListSpec normCoefficients() {
  ListSpec s;
  s.windowName = QStringLiteral("fmLsKFNorms");
  s.caption = QStringLiteral("Коэффициенты норм расхода ГСМ.");
  s.TableName = QStringLiteral("AVKFNORMS");
  s.KeyField = QStringLiteral("KFN");
  s.NameField = QStringLiteral("N");
  // ZIMN is reduced to 0 or 1: null and 0 give 0, and any other value gives 1 (for example, 5
  // gives 1). The refresh uses the same expression, so a refreshed row matches the list.
  s.SelectList =
      QStringLiteral("KFN,N,(case when(ZIMN <> 0 and ZIMN is not NULL) then 1 else 0 end) as ZIMN");
  s.NameLabel = QStringLiteral("Наимен. коэфф. : ");
  s.EditorCaption = QStringLiteral("Редактирование коэффициентов норм расхода ГСМ.");
  s.KeyProcName = QStringLiteral("GET_AVKFNORMS_ID");
  s.InsertSql = QStringLiteral("insert into AVKFNORMS (KFN,N,ZIMN) values (:KFN,:N,:ZIMN)");
  s.ModifySql =
      QStringLiteral("update AVKFNORMS set KFN = :KFN, N = :N, ZIMN= :ZIMN where KFN = :OLD_KFN");
  s.DeleteSql = QStringLiteral("delete from AVKFNORMS where KFN = :KFN");
  s.RefreshSql = QStringLiteral(
      "select KFN,N,(case when(ZIMN <> 0 and ZIMN is not NULL) then 1 else 0 end) as ZIMN  "
      "from AVKFNORMS where KFN=:KFN");
  // The norm rows of a coefficient go with it: no waybill norm may use a coefficient that no
  // longer exists.
  s.afterDelete = [](db::Transaction& tr, int key) {
    // Runs on the database of the given transaction, within that transaction, with the key of the
    // deleted coefficient.
    normrules::deleteCoefficientRows(tr.database(), tr, key);
  };
  s.editor = [](FrameworkContext& ctx, QWidget* parent) -> std::unique_ptr<RecordEditor> {
    return std::make_unique<TfmEdKFNorms>(ctx, parent);
  };
  return s;
}

ListSpec additionalNorms(int car) {
  ListSpec s;
  s.windowName = QStringLiteral("fmLsDopNorm");
  // The caption ends with a space because TfmLsDopNorm::Configure appends the vehicle's mark and
  // number to it.
  s.caption = QStringLiteral("Дополнительные нормы расхода ГСМ для ");
  s.TableName = QStringLiteral("AVDOPNORM");
  s.KeyField = QStringLiteral("DNORM");
  s.NameField = QStringLiteral("N");
  s.SelectList = QStringLiteral("DNORM,CAR,LIT,N");
  s.NameLabel = QStringLiteral("Наименование: ");
  s.EditorCaption = QStringLiteral("Редактирование доп. норм расхода ГСМ");
  s.KeyProcName = QStringLiteral("GET_AVDOPNORM_ID");
  s.InsertSql =
      QStringLiteral("insert into AVDOPNORM (DNORM,CAR,LIT,N) values(:DNORM,:CAR,:LIT,:N)");
  // CAR is not in the set list, so an edit never moves a norm to another vehicle.
  s.ModifySql = QStringLiteral("update AVDOPNORM set LIT = :LIT, N = :N where DNORM = :DNORM");
  s.DeleteSql = QStringLiteral("delete from AVDOPNORM where DNORM=:DNORM");
  s.RefreshSql = QStringLiteral("select * from AVDOPNORM where DNORM=:DNORM");
  // A single line holds select, from, where and order together; TfmLsDopNorm hides Find and Filter
  // because the text does not have the split shape they work on.
  s.listSql = {
      QStringLiteral("select dn.DNORM,dn.CAR,dn.N,dn.LIT from AVDOPNORM dn where dn.CAR=") +
      QString::number(car) + QStringLiteral(" order by dn.N")};
  s.columns = {
      column(QStringLiteral("N"), QStringLiteral("Наименование"), 40),
      column(QStringLiteral("LIT"), QStringLiteral("Норма л/час"), 12, DisplayFormat::number(1))};
  s.editor = [car](FrameworkContext& ctx, QWidget* parent) -> std::unique_ptr<RecordEditor> {
    return std::make_unique<TfmEdDopNorm>(ctx, car, parent);
  };
  return s;
}

ListSpec winterPeriods(int car) {
  ListSpec s;
  s.windowName = QStringLiteral("fmLsAWint");
  s.caption = QStringLiteral("Работа зимних шин");
  s.TableName = QStringLiteral("AVWINTIRE");
  s.KeyField = QStringLiteral("WINTIRE");
  // The start date as it is shown: a text column, so that Find, Filter and the quick search
  // compare what the person sees (a date column takes no collation).
  s.NameField = QStringLiteral("TIMEFROMTEXT");
  s.NameLabel = QStringLiteral("Дата установки зимних шин");
  s.EditorCaption = QStringLiteral("Зимний период.  ");
  s.KeyProcName = QStringLiteral("GET_AVWINTIRE_ID");
  s.InsertSql = QStringLiteral(
      "insert into AVWinTire (WinTire,Car,TIMEFROM,TIMETO) values (:WINTIRE, :CAR, :TIMEFROM, "
      ":TIMETO)");
  s.ModifySql = QStringLiteral(
      "update AVWinTire set WinTire=:WINTIRE,Car=:CAR,TIMEFROM=:TIMEFROM, TIMETO=:TIMETO where "
      "WinTire=:OLD_WINTIRE");
  s.DeleteSql = QStringLiteral("delete from AVWinTire where WinTire = :WINTIRE");
  s.RefreshSql = QStringLiteral("select * from AVWinTire where WinTire = :WINTIRE");
  // Builds dd.mm.yyyy from TIMEFROM: day and month are padded to two digits by lpad (day 3 gives
  // 03), the year is kept as is, and the result is cast to a WIN1251 varchar so that it has a
  // character set to collate on.
  const QString text = QStringLiteral(
      "cast(lpad(extract(day from wt.TIMEFROM), 2, '0') || '.' || "
      "lpad(extract(month from wt.TIMEFROM), 2, '0') || '.' || extract(year from wt.TIMEFROM) "
      "as varchar(10) character set WIN1251)");
  // The vehicle's condition stays on the third line, so Find and Filter stay within it.
  s.listSql = {QStringLiteral("select WINTIRE,CAR,TIMEFROM,TIMETO,TIMEFROMTEXT"),
               QStringLiteral("from (select wt.WINTIRE,wt.CAR,wt.TIMEFROM,wt.TIMETO,") + text +
                   QStringLiteral(" as TIMEFROMTEXT from AVWINTIRE wt) wt"),
               QStringLiteral("where WINTIRE>0 and CAR=") + QString::number(car),
               QStringLiteral("order by TIMEFROM,WINTIRE")};
  s.columns = {column(QStringLiteral("TIMEFROM"), QStringLiteral("Дата установки зимних шин"), 26,
                      DisplayFormat::date()),
               column(QStringLiteral("TIMETO"), QStringLiteral("Дата демонтажа зимних шин"), 26,
                      DisplayFormat::date())};
  s.editor = [car](FrameworkContext& ctx, QWidget* parent) -> std::unique_ptr<RecordEditor> {
    return std::make_unique<TfmEdAWint>(ctx, car, parent);
  };
  return s;
}

ListSpec fuelCards() {
  ListSpec s;
  s.windowName = QStringLiteral("fmLsFuelCard");
  s.caption = QStringLiteral("Топливные карты");
  s.TableName = QStringLiteral("FUELCARD");
  s.KeyField = QStringLiteral("CODFC");
  s.NameField = QStringLiteral("NUM");
  s.NameLabel = QStringLiteral("Номер карты: ");
  s.EditorCaption = QStringLiteral("Топливные карты");
  s.KeyProcName = QStringLiteral("GET_FUELCARD_ID");
  s.InsertSql = QStringLiteral("insert into FUELCARD (CODFC, NUM) values (:CODFC, :NUM)");
  s.ModifySql = QStringLiteral("update FUELCARD set NUM = :NUM where CODFC = :OLD_CODFC");
  s.DeleteSql = QStringLiteral("delete from FUELCARD where CODFC = :CODFC");
  s.RefreshSql = QStringLiteral("select * from FUELCARD where CODFC = :CODFC");
  // CODFC>0 keeps rows with a key of 0 or below out of the list; fc.* brings every FUELCARD
  // column, though only NUM is shown.
  s.listSql = {QStringLiteral("select fc.*"), QStringLiteral("from FUELCARD fc"),
               QStringLiteral("where fc.CODFC>0"), QStringLiteral("order by fc.NUM")};
  s.columns = {column(QStringLiteral("NUM"), QStringLiteral("Номер карты"), 25)};
  return s;
}

}  // namespace vehiclebooks
