/*
 * Builds the menu's command table and runs its items. buildTable fills a vector of CommandDef
 * once, for commandTable; each entry gives the menu parent, pattern, target, own parameter mask,
 * rights and flags, and chained setters adjust these flags. Work is bound at run time: a
 * process-wide registry maps targets to handlers, and reports may declare their parameter masks
 * there, which override the table's mask. runCommand looks up the target's handler (or a
 * registered picker) and the parameter-asking handler, asks the parameters, checks the required
 * keys and runs the work. ScopedRegistry and ScopedTarget save and restore these registrations.
 */
#include "app/commands.h"

#include "app/bsp.h"
#include "app/datamodule.h"
#include "app/user.h"
#include "framework/pickers.h"
#include "platform/dberror.h"
#include "platform/messages.h"

#include <QHash>

#include <algorithm>
#include <exception>
#include <utility>

namespace commands {

// needs and needsOneOf OR the bits in, so repeated calls accumulate. Every setter returns *this so
// that calls can chain on the entry that add returns.
CommandDef& CommandDef::needs(unsigned keys) {
  requiredAll |= keys;
  return *this;
}
CommandDef& CommandDef::needsOneOf(unsigned keys) {
  requiredAny |= keys;
  return *this;
}
CommandDef& CommandDef::notCounted() {
  counted = false;
  return *this;
}
CommandDef& CommandDef::silentOnCancel() {
  silentCancel = true;
  return *this;
}
// resetAfter makes runCommand put ArchiveMode back to 0 when the command ends, by any way out.
CommandDef& CommandDef::withArchiveMode(int mode, bool resetAfter) {
  archiveMode = mode;
  archiveResetAfter = resetAfter;
  return *this;
}
CommandDef& CommandDef::withJournalOrder(int order) {
  journalOrder = order;
  return *this;
}
CommandDef& CommandDef::shownTo(unsigned v) {
  visibility = v;
  return *this;
}
CommandDef& CommandDef::separated() {
  separatorBefore = true;
  return *this;
}
CommandDef& CommandDef::withHint(const QString& text) {
  hint = text;
  return *this;
}
// Lets two entries share one target, as mmRsprv and mmRsprvprc do with TfmRepSprv, and tell the
// handler which form to take.
CommandDef& CommandDef::withVariant(int value) {
  variant = value;
  return *this;
}

// A mask declared through CommandRegistry::declareParams for the target replaces the table's own
// mask. This is how the mmT1..mmT3 checks, listed without a mask, still get their parameters.
ParamMask CommandDef::mask() const {
  if (!target.isEmpty())
    if (const std::optional<ParamMask> declared = CommandRegistry::declaredParams(target))
      return *declared;
  return ownMask;
}

namespace {

using F = TaskField;

// Parameters asked by several items.
constexpr ParamMask kVehicleOnly{F::Car};
// A reporting period: its two dates and nothing else.
constexpr ParamMask kPeriod{F::PeriodFrom, F::PeriodTo};
// The journals ask everything but the tire and the battery.
constexpr ParamMask kJournal{F::WorkDate, F::PeriodFrom,  F::PeriodTo,    F::Driver,
                             F::Car,      F::VehicleType, F::Subdivision, F::Client,
                             F::Fuel,     F::FillKind,    F::Object};

// The fields are read by rightsFor: the first for administrators (user kind 0), the second for
// everyone else, and the third switches to client mode. For example, k15or1 gives an administrator
// 15 and a restricted user 1.
constexpr Rights k15{15, 15, false};
constexpr Rights k15or1{15, 1, false};
constexpr Rights k5or1{5, 1, false};
// Rights depend on the client mode alone: 15 when ClientMode is 1, otherwise 1, whatever the
// user's kind.
constexpr Rights kByClientMode{0, 0, true};

// Names of the menus of the menu bar and of its two plain items.
const QString kSetup = QStringLiteral("mmNastr");
const QString kWork = QStringLiteral("mmRabota");
const QString kRefs = QStringLiteral("mmSprav");
const QString kReports = QStringLiteral("mmOtchet");

// The target of an item as the table writes it: the text of the item's work, or a name other
// code knows too.
struct Target {
  // The implicit constructors let the table pass text, a TargetId or a ReportId. Text goes through
  // TargetId::fromText, and the default leaves an empty id, meaning the item has no work of its
  // own.
  Target() = default;
  Target(const QString& text) : id(TargetId::fromText(text)) {}
  Target(const TargetId& target) : id(target) {}
  Target(const ReportId& report) : id(report) {}
  TargetId id;
};

// Shared by every builder below. The caller sets rights, requirements and flags afterwards.
CommandDef make(const QString& name, const QString& parent, const QString& caption, Pattern pattern,
                const Target& target = {}, ParamMask mask = {}) {
  CommandDef c;
  c.name = name;
  c.parent = parent;
  c.caption = caption;
  c.pattern = pattern;
  c.target = target.id;
  c.ownMask = mask;
  return c;
}

CommandDef submenu(const QString& name, const QString& parent, const QString& caption) {
  return make(name, parent, caption, Pattern::Submenu);
}

// Pattern::None items, like Submenu ones, make runCommand return NoAction at once.
CommandDef noAction(const QString& name, const QString& parent, const QString& caption) {
  return make(name, parent, caption, Pattern::None);
}

CommandDef list(const QString& name, const QString& parent, const QString& caption,
                const Target& picker, Rights rights) {
  CommandDef c = make(name, parent, caption, Pattern::A, picker);
  c.rights = rights;
  return c;
}

// A list of the items of one vehicle: the vehicle is asked first and must be chosen.
CommandDef vehicleList(const QString& name, const QString& parent, const QString& caption,
                       const Target& picker, Rights rights) {
  // requiredAll = kCar makes requiredKeysChosen fail while no car is chosen, and runCommand then
  // shows the "not chosen" message.
  CommandDef c = make(name, parent, caption, Pattern::APlus, picker, kVehicleOnly);
  c.rights = rights;
  c.requiredAll = kCar;
  return c;
}

CommandDef report(const QString& name, const QString& parent, const QString& caption,
                  const Target& target, ParamMask mask = {}) {
  // Reports are counted by default: after a successful run, runCommand records each use via
  // CountReportUse. notCounted turns this off.
  CommandDef c = make(name, parent, caption, Pattern::B, target, mask);
  c.counted = true;
  return c;
}

CommandDef special(const QString& name, const QString& parent, const QString& caption,
                   const Target& target, ParamMask mask = {}) {
  return make(name, parent, caption, Pattern::C, target, mask);
}

// A waybill journal: always full rights, whatever the user's kind; restricted users see the
// waybills of their subdivisions only, which the journal itself sees to.
CommandDef journal(const QString& name, const QString& caption, int order) {
  CommandDef c = special(name, kWork, caption, QStringLiteral("PickWaybill"), kJournal);
  c.rights = k15;
  // Even order 0 is written to bsp.JournalOrder, because runCommand tests whether the optional is
  // set, not its value. mmAvtopl therefore resets an order left behind by another journal.
  c.withJournalOrder(order);
  return c;
}

std::vector<CommandDef> buildTable() {
  std::vector<CommandDef> t;
  // The returned reference points into t and is invalidated by the next push_back. Every chain of
  // setters, and the use of remainders below, must finish before the next add.
  auto add = [&t](CommandDef c) -> CommandDef& {
    t.push_back(std::move(c));
    return t.back();
  };

  // Menu "Настройка".
  add(submenu(kSetup, {}, QStringLiteral("&Настройка")))
      .withHint(QStringLiteral("Настройка параметров приложения"));
  // Asks every field and does nothing else: closing the window without OK is no error.
  add(special(QStringLiteral("mmiBsp"), kSetup, QStringLiteral("&Настройка параметров задач"), {},
              ParamMask::all()))
      .silentOnCancel();
  // The enterprise's names, signatories and rules, and the initialisation, are the
  // administrator's.
  add(special(QStringLiteral("mmiConst"), kSetup, QStringLiteral("Настройка &Констант приложения"),
              QStringLiteral("TfmToolCnst")))
      .shownTo(kAdministratorOnly);
  add(special(QStringLiteral("mmIni"), kSetup,
              QStringLiteral("&Инициализация  системы (запускать 1 раз)"),
              QStringLiteral("TfmIni")))
      .shownTo(kAdministratorOnly);
  const QString convert = QStringLiteral("mmConvert");
  add(submenu(convert, kSetup, QStringLiteral("Пересылка данных и конвертирование")));
  add(special(QStringLiteral("mmCnvTire"), convert, QStringLiteral("Справочник шин"),
              QStringLiteral("ConvertTires")));
  add(special(QStringLiteral("mmCnvAkb"), convert, QStringLiteral("Справочник АКБ"),
              QStringLiteral("ConvertBatteries")));
  add(special(QStringLiteral("mmZdn"), convert, QStringLiteral("Выгрузка заправок в ЗДН"),
              QStringLiteral("TfmMovZdn"), kPeriod));
  add(special(QStringLiteral("mmFond"), convert, QStringLiteral("Выгрузка пробега в Основные"),
              QStringLiteral("TfmMovFond")));
  add(noAction(QStringLiteral("mmObjs"), convert, QStringLiteral("Обьекты строительства")));
  add(special(QStringLiteral("mmCls"), kSetup, QStringLiteral("Очистка базы за период"),
              QStringLiteral("TfmClsDatap"), kPeriod));
  add(special(QStringLiteral("N18"), kSetup, QStringLiteral("..."), targets::kUsageStatistics))
      .withHint(QStringLiteral("Статистика открытия пунктов меню"));
  add(special(QStringLiteral("mmAccess"), kSetup, QStringLiteral("Управление доступом"),
              targets::kManageAccess))
      .shownTo(kAdministratorOnly)
      .separated();

  // Menu "Работа".
  add(submenu(kWork, {}, QStringLiteral("&Работа")));
  add(journal(QStringLiteral("mmAvtopl"), QStringLiteral("Журнал путевых листов"), 0));
  add(journal(QStringLiteral("mmAvtoplAcc"), QStringLiteral("Журнал п/л отфильтр. по дате выезда"),
              1));
  // Restricted users recompute the waybills of their subdivisions' vehicles only, which the
  // window itself sees to.
  add(special(QStringLiteral("mmRecalc"), kWork, QStringLiteral("Пересчет путевых листов"),
              QStringLiteral("TfmRecalc")))
      .rights = k15;
  add(special(QStringLiteral("mmAvZ"), kWork, QStringLiteral("Режим автом. заполн. заправок"),
              QStringLiteral("AutoFillFuel"), kPeriod));
  const QString tests = QStringLiteral("mmTst");
  add(submenu(tests, kWork, QStringLiteral("Тестирование перехода остатков ГСМ"))).separated();
  // The checks and the vehicle journal below declare their parameters with their reports.
  add(report(QStringLiteral("mmT1"), tests, QStringLiteral("Соответствие п/л и заправок"),
             QStringLiteral("TfmRepTpg")))
      .notCounted();
  add(report(QStringLiteral("mmT2"), tests, QStringLiteral("Монотонность путевых листов"),
             QStringLiteral("TfmRepTp")))
      .notCounted();
  add(report(QStringLiteral("mmT3"), tests, QStringLiteral("Монотонность заправок"),
             QStringLiteral("TfmRepTg")))
      .notCounted();
  add(special(QStringLiteral("N25"), kWork, QStringLiteral("Поиск остатков ГСМ"),
              QStringLiteral("TfmFindOstGSM")));
  // The journal sets ArchiveMode to 0 and leaves it there; only the archive variants below switch
  // to 1 and reset afterwards.
  add(vehicleList(QStringLiteral("mmTire"), kWork, QStringLiteral("Журнал шин"),
                  QStringLiteral("PickTire"), k15))
      .withArchiveMode(0, false)
      .shownTo(kAdministratorOnly)
      .separated();
  add(vehicleList(QStringLiteral("mmAkb"), kWork, QStringLiteral("Журнал аккумуляторов"),
                  QStringLiteral("PickBattery"), k15))
      .withArchiveMode(0, false)
      .shownTo(kAdministratorOnly);
  // Held by reference only until its rights are set on the next line, before any further add.
  CommandDef& remainders = add(special(QStringLiteral("mmOstf"), kWork,
                                       QStringLiteral("Ввод фактических остатков горючего"),
                                       QStringLiteral("PickFuelRemainder"), {F::WorkDate}));
  remainders.rights = k15;
  const QString archive = QStringLiteral("N5");
  add(submenu(archive, kWork, QStringLiteral("Архив")));
  // The archive lists reuse the same pickers as the journals; only ArchiveMode 1, reset after the
  // run, sets them apart.
  add(vehicleList(QStringLiteral("mmaTire"), archive, QStringLiteral("Шины"),
                  QStringLiteral("PickTire"), k15))
      .withArchiveMode(1, true);
  add(vehicleList(QStringLiteral("mmaAkb"), archive, QStringLiteral("Аккумуляторы"),
                  QStringLiteral("PickBattery"), k15))
      .withArchiveMode(1, true);
  add(journal(QStringLiteral("mmPlFactNorm"), QStringLiteral("Журнал п/л норма не равна факту"),
              -1))
      .separated();

  // Menu "Справочники".
  add(submenu(kRefs, {}, QStringLiteral("&Справочники")));
  add(list(QStringLiteral("mmDriver"), kRefs, QStringLiteral("Водители"),
           QStringLiteral("PickDriver"), k15or1));
  add(list(QStringLiteral("mmAvtoRef"), kRefs, QStringLiteral("Автотранспорт"),
           QStringLiteral("PickVehicle"), k15or1));
  add(list(QStringLiteral("mmAvtoNorm"), kRefs, QStringLiteral("Нормы расхода ГСМ"),
           QStringLiteral("PickFuelNorm"), k5or1));
  add(vehicleList(QStringLiteral("mmDopNorm"), kRefs,
                  QStringLiteral("Дополнительные нормы расхода ГСМ"),
                  QStringLiteral("PickAdditionalNorm"), k15or1));
  add(vehicleList(QStringLiteral("mmAvtofast"), kRefs, QStringLiteral("Машина-Водитель"),
                  QStringLiteral("PickVehicleDriver"), k15or1));
  add(list(QStringLiteral("mmAvmark"), kRefs, QStringLiteral("Марки транспорта"),
           QStringLiteral("PickMark"), k15or1))
      .separated();
  add(list(QStringLiteral("mmAvtype"), kRefs, QStringLiteral("Типы транспорта"),
           QStringLiteral("PickVehicleType"), k15or1));
  add(list(QStringLiteral("mmAvkind"), kRefs, QStringLiteral("Виды работ"),
           QStringLiteral("PickWorkKind"), k15or1));
  add(list(QStringLiteral("mmAvsubd"), kRefs, QStringLiteral("Подразделения"),
           QStringLiteral("PickSubdivision"), k15or1));
  add(list(QStringLiteral("mmClient"), kRefs, QStringLiteral("Клиенты-заказчики работ"),
           QStringLiteral("PickClient"), k15or1));
  add(list(QStringLiteral("mmFuel"), kRefs, QStringLiteral("Виды топлива"),
           QStringLiteral("PickFuel"), k15or1));
  add(list(QStringLiteral("mmAvtoPrice"), kRefs, QStringLiteral("Расценки на работу транспорта"),
           QStringLiteral("PickPrice"), k5or1));
  add(list(QStringLiteral("mmCargo"), kRefs, QStringLiteral("Справочник грузов"),
           QStringLiteral("PickCargo"), k15or1));
  add(list(QStringLiteral("mmRoute"), kRefs, QStringLiteral("Справочник маршрутов"),
           QStringLiteral("PickRoute"), k15or1));
  add(list(QStringLiteral("mmGsmT"), kRefs, QStringLiteral("Справочник видов заправок"),
           QStringLiteral("PickFillKind"), k15or1));
  add(list(QStringLiteral("mmObj"), kRefs, QStringLiteral("Справочник обьектов"),
           QStringLiteral("PickObject"), kByClientMode));
  add(list(QStringLiteral("mmFuelCard"), kRefs, QStringLiteral("Топливные карты"),
           QStringLiteral("PickFuelCard"), k15or1))
      .shownTo(kClientModeOnly);
  add(list(QStringLiteral("mmAdef"), kRefs, QStringLiteral("Наименования дефектов шин"),
           QStringLiteral("PickTireDefect"), k15or1))
      .separated();
  add(list(QStringLiteral("mmAzk"), kRefs, QStringLiteral("Справочник заключений для шин"),
           QStringLiteral("PickTireConclusion"), k15or1));
  add(vehicleList(QStringLiteral("N9"), kRefs, QStringLiteral("Период работы зимних шин"),
                  QStringLiteral("PickWinterPeriod"), k15or1));
  add(list(QStringLiteral("mmACDef"), kRefs, QStringLiteral("Наименования дефектов АКБ"),
           QStringLiteral("PickBatteryDefect"), k15or1));
  add(list(QStringLiteral("mmACZk"), kRefs, QStringLiteral("Справочник заключений на  АКБ"),
           QStringLiteral("PickBatteryConclusion"), k15or1));
  add(list(QStringLiteral("mmKFNrm"), kRefs, QStringLiteral("Коэфф. норм расхода ГСМ"),
           QStringLiteral("PickNormCoefficient"), k15or1))
      .separated();

  // Menu "Отчеты": every item is a report.
  auto rep = [&](const char* name, const QString& parent, const char* caption, const char* target,
                 ParamMask mask) -> CommandDef& {
    return add(report(QString::fromUtf8(name), parent, QString::fromUtf8(caption),
                      QString::fromUtf8(target), mask));
  };
  add(submenu(kReports, {}, QStringLiteral("&Отчеты")));
  rep("mmRavtocard", kReports, "Карточка автомобиля", "TfmRepAvcard1",
      {F::PeriodFrom, F::PeriodTo, F::Car})
      .needs(kCar);
  rep("mmRdrivcard", kReports, "Лицевая карточка водителя", "TfmRepDrcard1",
      {F::PeriodFrom, F::PeriodTo, F::Driver})
      .needs(kDriver);
  // With an empty mask nothing is asked (unless the report declares a mask). needs(kCar) then
  // checks the car already held in the task parameters.
  rep("mmRjour", kReports, "Журнал движения автотранспорта", "TfmRepJour", {}).needs(kCar);
  rep("mmRjourd", kReports, "Ежедневный журнал п/л", "XlsDailyJournalRL", {F::WorkDate});
  rep("mmRsprv", kReports, "Справка о работе автотранспорта", "TfmRepSprv",
      {F::PeriodFrom, F::PeriodTo, F::VehicleType, F::Subdivision})
      .withVariant(0)
      .separated();
  rep("mmOtchRabAuto", kReports, "Отчет о работе автотраспорта", "XlsOtchRabAuto",
      {F::PeriodFrom, F::PeriodTo, F::Car, F::VehicleType, F::Subdivision});
  rep("mmRsprvprc", kReports, "Справка о работе прицепов", "TfmRepSprv",
      {F::PeriodFrom, F::PeriodTo, F::Subdivision})
      .withVariant(1);
  rep("mmRsprvt", kReports, "Справка о работе автотрансп. АУП", "TfmRepSprt",
      {F::PeriodFrom, F::PeriodTo, F::VehicleType, F::Subdivision});
  rep("N4", kReports, "Справка на классность водителей", "TfmRepCls", {F::PeriodFrom, F::PeriodTo});
  rep("mmTabel", kReports, "Табель учета работы тр. средств", "XlsTabel", {F::WorkDate})
      .shownTo(kClientModeOnly);
  rep("mmRamtr", kReports, "Амортизация транспорта", "TfmRepAmtr", {F::WorkDate, F::Car})
      .needs(kCar);
  rep("mmReekl", kReports, "Реестр на автоуслуги", "TfmRepCli",
      {F::PeriodFrom, F::PeriodTo, F::Car, F::Client})
      .separated();
  rep("mmReekls", kReports, "Реестр на автоуслуги (краткий)", "TfmRepCliSm",
      {F::PeriodFrom, F::PeriodTo, F::Car, F::Client});
  rep("mmAvizo", kReports, "Печать авизо", "TfmRepAviz",
      {F::WorkDate, F::PeriodFrom, F::PeriodTo, F::Subdivision, F::Client});
  rep("mmDgsm", kReports, "Движение ГСМ по маркам автотранспорта", "TfmRepRasD",
      {F::PeriodFrom, F::PeriodTo, F::VehicleType, F::Subdivision})
      .separated();
  rep("N19", kReports, "Старый Движение ГСМ по маркам автотранспорта", "TfmRepDgsm1",
      {F::PeriodFrom, F::PeriodTo, F::VehicleType, F::Subdivision})
      .notCounted();
  rep("N6", kReports, "Расход топлива по объектам", "TFmRepFObj", {F::PeriodFrom, F::PeriodTo});
  rep("mmAost", kReports, "Акт снятия остатков горючего (старый)", "TfmRepAost",
      {F::WorkDate, F::VehicleType, F::Subdivision});
  rep("N22", kReports, "Акт снятия остатков горючего", "XlsAktSnOstGSM", {});

  const QString excel = QStringLiteral("mmExecl");
  add(submenu(excel, kReports, QStringLiteral("Excel"))).separated();
  rep("mmObjExecl", excel, "Объекты в Excel", "XlsObjects", {F::PeriodFrom, F::PeriodTo, F::Object})
      .silentOnCancel();
  rep("mmVedExecl", excel, "Ведомость затрат на маш. и мех. на объектах ТПиР и КР", "XlsVedZatrat",
      {F::PeriodFrom, F::PeriodTo, F::Object})
      .silentOnCancel();
  rep("mmExcelPl", excel, "Выгрузка путевых листов", "XlsWaybills", {F::PeriodFrom, F::PeriodTo})
      .silentOnCancel();
  rep("mmRaznar", excel, "Разнарядка на работу трансп. средств", "XlsRaznar",
      {F::WorkDate, F::Subdivision})
      .silentOnCancel()
      .shownTo(kClientModeOnly);
  rep("mmRaznar2", excel, "Разнарядка на работу трансп. средств", "XlsRaznar2",
      {F::WorkDate, F::Subdivision})
      .silentOnCancel()
      .shownTo(kNotClientMode);
  rep("N23", excel, "Карточка учета работы механизма", "XlsKartMeh",
      {F::PeriodFrom, F::PeriodTo, F::Car, F::Client})
      .needs(kCar);
  // needsOneOf passes when the car or the subdivision is non-zero. For example, car 0 with
  // subdivision 5 is enough.
  rep("N24", excel, "Выгрузка данных автомобилей", "XlsPol2", {F::Car, F::Subdivision})
      .needsOneOf(kCar | kSubdiv);
  rep("mmVedGsmTKart", excel, "Ведомость приобретения топлива по топ. картам", "XlsVedGSMTKart",
      {F::WorkDate, F::Car})
      .needs(kCar);
  rep("mmVedGsmTKart2", excel, "Ведомость приобретения топлива по топ. картам (стат.)",
      "XlsVedGSMTKartStat", {F::WorkDate})
      .shownTo(kClientModeOnly);
  rep("mmVedGsmRazd", excel, "Раздаточная ведомость", "XlsVedGSMTRazd", {F::WorkDate, F::Car})
      .needs(kCar)
      .shownTo(kClientModeOnly);
  // This entry and the next share one target; the variant, 0 or 1, tells the handler which
  // statement to build.
  rep("mmVedGsmRazdSv", excel, "Сводная раздаточная ведомость", "XlsVedGSMTRazdSv", {F::WorkDate})
      .withVariant(0)
      .shownTo(kClientModeOnly);
  rep("mmVedGsmRashodSv", excel, "Сводная ведомость расхода ГСМ", "XlsVedGSMTRazdSv", {F::WorkDate})
      .withVariant(1)
      .shownTo(kClientModeOnly);
  rep("mmZapNumPL", excel, "Запись о нумерации и скреплении путевых листов", "XlsZapNumPL",
      {F::WorkDate, F::Car})
      .needs(kCar)
      .shownTo(kClientModeOnly);
  rep("mmSprPerGSM", excel, "Справка о переводе топлива", "XlsSprPerGSM", {F::WorkDate})
      .shownTo(kClientModeOnly);
  rep("mmAllListAuto", excel, "Общий список автотранспорта и спец. техники", "XlsAllListAuto",
      {F::WorkDate});

  const QString fuel = QStringLiteral("N1");
  add(submenu(fuel, kReports, QStringLiteral("Движение ГСМ")));
  rep("mmRas", fuel, "Движение ГСМ по маркам", "TfmRepRas",
      {F::PeriodFrom, F::PeriodTo, F::Subdivision});
  rep("mmRast", fuel, "Движение ГСМ по видам", "TfmRepRast",
      {F::PeriodFrom, F::PeriodTo, F::Subdivision});
  rep("mmRastb", fuel, "Движение ГСМ по видам (бенз и дизт)", "TfmRepRastb",
      {F::PeriodFrom, F::PeriodTo, F::Subdivision});
  rep("mmZapr", fuel, "Сведения о заправках в структурных подразделениях", "TfmRepRass",
      {F::PeriodFrom, F::PeriodTo, F::Subdivision});
  rep("mmRgsm", fuel, "Отчет о расходе топлива", "TfmRepRgsm",
      {F::PeriodFrom, F::PeriodTo, F::VehicleType, F::Subdivision})
      .separated();
  rep("mmRgsmf", fuel, "Отчет о расходе топлива (вид двиг.)", "TfmRepRgsmf",
      {F::PeriodFrom, F::PeriodTo, F::VehicleType, F::Subdivision});
  rep("mmMas", fuel, "Отчет о расходе масел", "TfmRepMas",
      {F::PeriodFrom, F::PeriodTo, F::VehicleType, F::Subdivision});
  rep("mmGsmF", fuel, "Отчет о расходе топлива (по ГСМ)", "TqrGsmFuel",
      {F::PeriodFrom, F::PeriodTo, F::VehicleType, F::Subdivision});
  rep("mmObjGsm", fuel, "По объектам", "TqrObjGsm", {F::PeriodFrom, F::PeriodTo, F::Object})
      .silentOnCancel()
      .separated();
  rep("mmFuelDiv", fuel, "Заправки по подразделениям", "PrintFuelBySubdiv",
      {F::PeriodFrom, F::PeriodTo, F::Subdivision, F::Fuel})
      .silentOnCancel();

  const QString tires = QStringLiteral("N2");
  add(submenu(tires, kReports, QStringLiteral("Шины и АКБ")));
  rep("mmTipr", tires, "Карточка учета работы шины", "XlsKartShini", {F::WorkDate, F::Car, F::Tire})
      .needs(kCar);
  rep("mmTireakt", tires, "Акт на списание резины", "XlsAktSpisShini",
      {F::WorkDate, F::Driver, F::Car, F::Tire})
      .needs(kCar | kTire);
  rep("mmTiresp", tires, "Список шин с истекшим сроком годности", "TfmRepTisn",
      {F::WorkDate, F::Car, F::VehicleType});
  rep("N17", tires, "Список шин общий", "TfmRepTisna", {F::WorkDate, F::Car, F::Subdivision});
  rep("mmTirespis", tires, "Список шин в эксплуатации", "TfmRepTin",
      {F::VehicleType, F::Subdivision})
      .withArchiveMode(0, false);
  rep("mmTirespr", tires, "Справка о списании шин", "TfmRepTout",
      {F::PeriodFrom, F::PeriodTo, F::Subdivision})
      .withArchiveMode(0, false);
  // The transfer certificate is the write-off window in its archive variant. The switch goes
  // back at the end: left at 1 it would open the next tire list (a picker of the task
  // parameters, for one) on the archive.
  rep("N15", tires, "Справка о передаче шин", "TfmRepTout",
      {F::PeriodFrom, F::PeriodTo, F::Subdivision})
      .withArchiveMode(1, true);
  rep("mmTirespn", tires, "Список шин, подлежащих списанию в след. мес. ", "TfmRepTisnn",
      {F::WorkDate, F::Car, F::VehicleType});
  rep("mmAktOsmShini", tires, "Акт осмотра шины", "XlsAktOsmShini", {F::WorkDate, F::Car})
      .needs(kCar);
  rep("mmAipr", tires, "Карточка учета работы АКБ", "TfmRepAipr", {F::WorkDate, F::Car, F::Battery})
      .needs(kCar | kAkb)
      .separated();
  rep("mmAkbAkt2", tires, "Карточка учета работы АКБ 2", "TqrAktAkb2",
      {F::WorkDate, F::Driver, F::Car, F::Battery})
      .needs(kCar | kAkb);
  rep("mmKartAkb3", tires, "Карточка учета работы АКБ 3", "XlsKartAKB",
      {F::WorkDate, F::Driver, F::Car, F::Battery})
      .needs(kCar | kAkb);
  rep("mmAkbakt", tires, "Акт на списание АКБ", "XlsAktSpisAKB",
      {F::WorkDate, F::Driver, F::Car, F::Battery})
      .needs(kCar | kAkb);
  rep("mmAkbsp", tires, "Список АКБ с истекшим сроком годности", "TfmRepAisn",
      {F::WorkDate, F::Car, F::VehicleType});
  rep("mmAkbspis", tires, "Список АКБ в эксплуатации", "TfmRepAin",
      {F::VehicleType, F::Subdivision});
  rep("mmAkbspr", tires, "Справка о списании АКБ", "TfmRepAout",
      {F::PeriodFrom, F::PeriodTo, F::Subdivision})
      .withArchiveMode(0, false);
  rep("N16", tires, "Справка о передаче АКБ", "TfmRepAout",
      {F::PeriodFrom, F::PeriodTo, F::Subdivision})
      .withArchiveMode(1, true);
  rep("mmAkbspn", tires, "Список АКБ, подлежащих списанию в след. мес. ", "TfmRepAisnn",
      {F::WorkDate, F::Car, F::VehicleType});
  rep("N20", tires, "Список АКБ общий", "TfmRepAKBna", {F::WorkDate, F::Car}).notCounted();

  // The two plain items of the menu bar.
  add(special(QStringLiteral("mmHelp"), {}, QStringLiteral("&Помощь"), targets::kHelpContents))
      .withHint(QStringLiteral("Содержание справки"));
  add(special(QStringLiteral("mmExit"), {}, QStringLiteral("Вы&xод"), targets::kCloseMainWindow))
      .withHint(QStringLiteral("Завершить работу приложения"));

  // An item without a hint of its own shows its caption in the status bar.
  for (CommandDef& c : t)
    if (c.hint.isEmpty()) c.hint = plainCaption(c.caption);
  return t;
}

using Registry = QHash<TargetId, CommandRegistry::Handler>;
// Function-local statics, shared by every call in the process; both hashes are keyed by the
// target.
Registry& registry() {
  static Registry r;
  return r;
}

using Declarations = QHash<TargetId, ParamMask>;
Declarations& declarations() {
  static Declarations d;
  return d;
}

// Maps a key bit to its task field and reads that field from bsp. A key with no field, or a field
// with no value, reads as 0, which counts as not chosen.
int keyValue(const TBsp& bsp, Key key) {
  const std::optional<TaskField> f = taskFieldOfKey(key);
  const int* value = f ? taskKey(bsp, *f) : nullptr;
  return value ? *value : 0;
}

// ArchiveMode back to 0 when the command ends, by any way out.
class ArchiveReset {
 public:
  // Constructed in runCommand before its try block, so the destructor also runs after a caught
  // exception. When inactive it leaves ArchiveMode as the command set it.
  ArchiveReset(TBsp& bsp, bool active) : bsp_(bsp), active_(active) {}
  ~ArchiveReset() {
    if (active_) bsp_.ArchiveMode = 0;
  }
  ArchiveReset(const ArchiveReset&) = delete;
  ArchiveReset& operator=(const ArchiveReset&) = delete;

 private:
  TBsp& bsp_;
  bool active_;
};

}  // namespace

// Built once on the first call. findCommand searches this vector in order and returns the first
// match, or nullptr.
const std::vector<CommandDef>& commandTable() {
  static const std::vector<CommandDef> table = buildTable();
  return table;
}

const CommandDef* findCommand(const QString& name) {
  for (const CommandDef& c : commandTable())
    if (c.name == name) return &c;
  return nullptr;
}

// "&&" becomes one '&' and any single '&' is dropped, trailing ones included. For example,
// "Вы&xод" becomes "Выxод", and "A&&B" becomes "A&B".
QString plainCaption(const QString& caption) {
  QString out;
  out.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&')) {
      if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

// For example, mmObj (kByClientMode) gives 15 in client mode 1 and 1 otherwise. A restricted user
// (typ 1) opening mmAvtoNorm (k5or1) gets 1.
int rightsFor(const CommandDef& command, int userKind, int clientMode) {
  if (command.rights.byClientMode) return clientMode == 1 ? 15 : 1;
  return userKind == 0 ? command.rights.administrator : command.rights.restricted;
}

// Each visibility bit adds one condition, and all set bits must hold. Administrator-only items are
// hidden from every user kind other than 0.
bool isVisible(const CommandDef& command, int userKind, int clientMode) {
  if ((command.visibility & kAdministratorOnly) && userKind != 0) return false;
  if ((command.visibility & kClientModeOnly) && clientMode != 1) return false;
  if ((command.visibility & kNotClientMode) && clientMode == 1) return false;
  return true;
}

// Walks the key bits from 1 up to kObj, doubling each time. Any required bit with value 0 fails at
// once, while requiredAny needs at least one set bit non-zero. With no requiredAny bits, anyChosen
// starts true.
bool requiredKeysChosen(const CommandDef& command, const TBsp& bsp) {
  bool anyChosen = command.requiredAny == 0;
  for (unsigned bit = 1; bit <= kObj; bit <<= 1) {
    const int value = keyValue(bsp, static_cast<Key>(bit));
    if ((command.requiredAll & bit) && value == 0) return false;
    if ((command.requiredAny & bit) && value != 0) anyChosen = true;
  }
  return anyChosen;
}

// True when the mask's offered keys include the key's bit.
bool maskOffers(const ParamMask& mask, Key key) {
  return (mask.offeredKeys() & key) != 0;
}

QString notAvailableText(const CommandDef& command) {
  return QStringLiteral("Функция \"%1\" пока недоступна в этой версии программы.")
      .arg(plainCaption(command.caption).trimmed());
}

// An empty handler removes the registration instead of storing an empty function, so isRegistered
// stays false for it.
void CommandRegistry::registerTarget(const TargetId& target, Handler handler) {
  if (!handler) {
    unregisterTarget(target);
    return;
  }
  registry().insert(target, std::move(handler));
}

// Returns false if the target was already registered, and also when the handler is empty, since
// registerTarget then only removes.
bool CommandRegistry::registerTargetIfAbsent(const TargetId& target, Handler handler) {
  if (isRegistered(target)) return false;
  registerTarget(target, std::move(handler));
  return isRegistered(target);
}

void CommandRegistry::unregisterTarget(const TargetId& target) {
  registry().remove(target);
}

bool CommandRegistry::isRegistered(const TargetId& target) {
  return registry().contains(target);
}

// Returns an empty Handler for an unknown target; runCommand tests for that.
CommandRegistry::Handler CommandRegistry::handler(const TargetId& target) {
  return registry().value(target);
}

// Sorted so that callers see a stable order, whatever the hash order.
QList<TargetId> CommandRegistry::registeredTargets() {
  QList<TargetId> targets = registry().keys();
  std::sort(targets.begin(), targets.end());
  return targets;
}

// A later declaration for the same report replaces the earlier one.
void CommandRegistry::declareParams(const ReportId& report, ParamMask params) {
  declarations().insert(report, params);
}

std::optional<ParamMask> CommandRegistry::declaredParams(const TargetId& target) {
  const auto it = declarations().constFind(target);
  if (it == declarations().constEnd()) return std::nullopt;
  return *it;
}

// Copies every handler and declaration at construction. The destructor clears both hashes and
// restores the copies, discarding whatever was registered in between.
ScopedRegistry::ScopedRegistry() {
  for (auto it = registry().cbegin(); it != registry().cend(); ++it)
    saved_.emplace_back(it.key(), it.value());
  for (auto it = declarations().cbegin(); it != declarations().cend(); ++it)
    params_.emplace_back(it.key(), it.value());
}

ScopedRegistry::~ScopedRegistry() {
  registry().clear();
  for (auto& [name, handler] : saved_) registry().insert(name, std::move(handler));
  declarations().clear();
  for (const auto& [name, params] : params_) declarations().insert(name, params);
}

// Remembers the handler that was there (empty if none), then installs the new one. The destructor
// re-registers the remembered one, which for an empty handler removes the target.
ScopedTarget::ScopedTarget(TargetId target, CommandRegistry::Handler handler)
    : target_(std::move(target)), previous_(CommandRegistry::handler(target_)) {
  CommandRegistry::registerTarget(target_, std::move(handler));
}

ScopedTarget::~ScopedTarget() {
  CommandRegistry::registerTarget(target_, std::move(previous_));
}

Outcome runCommand(const CommandDef& command, TDM& dm, TBsp& bsp, const TUser& user,
                   QWidget* parent) {
  // Menus and items without action never ask parameters or show messages.
  if (command.pattern == Pattern::None || command.pattern == Pattern::Submenu)
    return Outcome::NoAction;

  // Copies: a handler may replace registrations while it runs.
  CommandRegistry::Handler work = command.target.isEmpty()
                                      ? CommandRegistry::Handler{}
                                      : CommandRegistry::handler(command.target);
  // The declared mask, if any, not only the table's own mask.
  const ParamMask mask = command.mask();
  const CommandRegistry::Handler ask = mask.isEmpty()
                                           ? CommandRegistry::Handler{}
                                           : CommandRegistry::handler(targets::kAskTaskParams);
  // A list that has registered its picker needs no handler of its own.
  const std::optional<PickerId> list =
      work || command.target.isEmpty() ? std::nullopt : declaredPicker(command.target.name());
  // Used only when the target has no handler but declares a registered picker. The wrapper sets
  // the user, opens the list with the command's rights and always reports success, so a counted
  // item is counted.
  if (list && hasPicker(*list)) {
    work = [list = *list](const CommandContext& c) {
      c.dm.setUser(c.user);
      Pick(list, c.dm.context(), 0, c.rights, false, c.parent);
      return true;
    };
  }
  // Nothing is asked for a function that is not there yet.
  if ((!command.target.isEmpty() && !work) || (!mask.isEmpty() && !ask)) {
    // Checked before bsp is touched, so an unavailable item changes no parameters.
    msg::info(notAvailableText(command), kAppTitle);
    return Outcome::NotAvailable;
  }

  ArchiveReset reset(bsp, command.archiveResetAfter);
  try {
    // Set before the parameters are asked, so any picker the ask handler opens already sees the
    // journal order and archive mode.
    if (command.journalOrder) bsp.JournalOrder = *command.journalOrder;
    if (command.archiveMode) bsp.ArchiveMode = *command.archiveMode;
    // The work gets an empty mask in its context; only the ask handler receives the mask to show.
    const CommandContext context{
        dm, bsp, user, parent, command, rightsFor(command, user.typ, bsp.ClientMode), {}};
    if (ask) {
      const CommandContext askContext{dm, bsp, user, parent, command, context.rights, mask};
      // Returning false means the parameter window was closed without OK. silentOnCancel items
      // such as mmiBsp end quietly instead of showing "not chosen".
      if (!ask(askContext)) {
        if (command.silentCancel) return Outcome::CancelledSilently;
        msg::show(msg::Kind::Plain, kNotChosen, kAppTitle);
        return Outcome::NotChosen;
      }
    }
    // Checked after asking, against what bsp holds now, so keys chosen in the window count.
    if (!requiredKeysChosen(command, bsp)) {
      msg::show(msg::Kind::Plain, kNotChosen, kAppTitle);
      return Outcome::NotChosen;
    }
    // For an item without a target, such as mmiBsp, asking the parameters is the whole command.
    if (!work) return Outcome::Done;  // the parameters were all there was to it
    // A handler that returns false ends without counting the use.
    if (!work(context)) return Outcome::Abandoned;
    if (command.counted) dm.CountReportUse(command.name, plainCaption(command.caption));
    return Outcome::Done;
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e));
  } catch (const std::exception& e) {
    msg::error(db::userMessage(e));
  }
  return Outcome::Failed;
}

}  // namespace commands
