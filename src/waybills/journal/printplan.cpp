/*
 * Chooses a printed form for each waybill from its vehicle kind and sets the order of steps in
 * which a batch or a single waybill is printed. PrintFormNo maps a kind from readKinds or
 * readVehicleKind to a form number. hasReverse and printedAsWorkbook sort the forms into classes.
 * The plan builders turn rows of key and form into Steps. Plans are run by one process-wide
 * Printer, which stays empty until setPrinter installs one.
 */
#include "waybills/journal/printplan.h"

#include "platform/database.h"
#include "platform/query.h"

namespace waybillprint {

int PrintFormNo(const std::optional<VehicleKind>& kind) {
  // A missing kind, or an unknown name with no form type, gives the passenger-car form.
  int form = kPassengerCar;
  if (!kind) return form;
  // The kinds are matched by their names as the dictionary spells them, exactly.
  static const QList<QPair<QString, int>> byName = {
      {QStringLiteral("ЛЕГКОВЫЕ"), kPassengerCar}, {QStringLiteral("АВТОКРАНЫ"), kTruckCrane},
      {QStringLiteral("ГРУЗОВЫЕ"), kTruck},        {QStringLiteral("СПЕЦТЕХНИКА"), kTruck},
      {QStringLiteral("АВТОБУСЫ"), kBus},          {QStringLiteral("СПЕЦИАЛЬНЫЕ"), kTruck},
  };
  const QString name = kind->name.trimmed();
  for (const auto& [text, number] : byName)
    if (name == text) form = number;
  // The form type chosen for the kind overrides its name.
  static const int byTpl[] = {0,
                              kConstructionMachine,
                              kSpecialVehicle,
                              kServiceBus,
                              kTruckCraneK1,
                              kTwoPerPage,
                              kTruck4S,
                              kEsm3};
  // Index 0 is never read: a tpl of 0 or outside 1..7 keeps the form the name chose. For example,
  // the name ГРУЗОВЫЕ with tpl 2 gives kSpecialVehicle, not kTruck.
  if (kind->tpl >= 1 && kind->tpl <= 7) form = byTpl[kind->tpl];
  return form;
}

bool hasReverse(int form) {
  // Forms 1 to 7 have a separate reverse side; the workbook forms and two-per-page do not.
  return form >= kPassengerCar && form <= kServiceBus;
}

bool printedAsWorkbook(int form) {
  return form == kTruckCraneK1 || form == kTwoPerPage || form == kTruck4S || form == kEsm3;
}

QHash<int, VehicleKind> readKinds(db::Database& db, db::Transaction& tr) {
  QHash<int, VehicleKind> kinds;
  db::Query q(db, &tr);
  q.setSql(QStringLiteral("select KIND,NAME,TPL from AVKIND"));
  for (q.open(); !q.eof(); q.next())
    kinds.insert(int(q.field(0).asInt()), {q.field(1).asString(), int(q.field(2).asInt())});
  return kinds;
}

std::optional<VehicleKind> readVehicleKind(db::Database& db, db::Transaction& tr, int car) {
  db::Query q(db, &tr);
  q.setSql(QStringLiteral(
      "select NAME,TPL from AVKIND where KIND in (select KIND from AVCAR where CAR=:p_car)"));
  q.param(QStringLiteral("p_car")).setInt(car);
  q.open();
  // No row comes back both when the car is absent and when its KIND matches no AVKIND row.
  if (q.eof()) return std::nullopt;
  return VehicleKind{q.field(0).asString(), int(q.field(1).asInt())};
}

Plan batchPlan(const QList<Row>& rows) {
  Plan plan;
  QList<int> collected;
  bool reverses = false;
  // Example: rows A form 3, B form 9, C form 1 give Front A, Front C, TurnOver, Reverse C, Reverse
  // A, TwoPerPage [B].
  for (const Row& r : rows) {
    if (r.form == kTwoPerPage) {
      collected << r.key;
      continue;
    }
    plan << Step{Step::Front, r.key, r.form, {}};
    reverses = reverses || hasReverse(r.form);
  }
  if (reverses) {
    plan << Step{Step::TurnOver, 0, 0, {}};
    for (auto r = rows.crbegin(); r != rows.crend(); ++r)
      if (hasReverse(r->form)) plan << Step{Step::Reverse, r->key, r->form, {}};
  }
  if (!collected.isEmpty()) plan << Step{Step::TwoPerPage, 0, kTwoPerPage, collected};
  return plan;
}

Plan twoPerPagePlan(const QList<int>& keys) {
  if (keys.isEmpty()) return {};
  return {Step{Step::TwoPerPage, 0, kTwoPerPage, keys}};
}

Plan waybillPlan(int key, int form) {
  // A two-per-page waybill is printed through the same step as a list, with one key.
  if (form == kTwoPerPage) return twoPerPagePlan({key});
  Plan plan{Step{Step::Front, key, form, {}}};
  if (hasReverse(form))
    plan << Step{Step::TurnSheet, 0, form, {}} << Step{Step::Reverse, key, form, {}};
  return plan;
}

namespace {
Printer& installed() {
  // Default-constructed, so run and appendix are empty until setPrinter replaces this object.
  static Printer p;
  return p;
}
}  // namespace

void setPrinter(Printer printer) {
  installed() = std::move(printer);
}

const Printer& printer() {
  return installed();
}

}  // namespace waybillprint
