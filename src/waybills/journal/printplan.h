#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
struct FrameworkContext;

namespace db {
class Database;
class Transaction;
}  // namespace db

// Which waybill goes on which printed form, and in which order a batch is printed. The forms
// themselves are drawn elsewhere; this is the walk they follow.
namespace waybillprint {

// Numbers of the printed forms (PrintFormNo).
enum Form : int {
  kPassengerCar = 1,
  kTruckCrane = 2,
  kTruck = 3,
  kBus = 4,
  kSpecialVehicle = 5,
  kConstructionMachine = 6,  // ЭСМ-2
  kServiceBus = 7,           // bus not for public use
  kTruckCraneK1 = 8,         // workbook, no reverse side
  kTwoPerPage = 9,           // passenger cars, two to an A4 sheet; one workbook for a list
  kTruck4S = 10,             // workbook
  kEsm3 = 11,                // workbook
};

// A vehicle kind as far as the choice of form needs it: its name and its form type (TPL).
struct VehicleKind {
  QString name;
  int tpl = 0;
};

// The form of a waybill whose vehicle is of this kind (none: the kind was not found).
int PrintFormNo(const std::optional<VehicleKind>& kind);
// True for the forms printed as a front and a separate reverse side.
bool hasReverse(int form);
// True for the forms kept as workbooks (opened in the spreadsheet program), not report pages.
bool printedAsWorkbook(int form);

// Every vehicle kind by key, read once for a whole batch. Throws db::DbError.
QHash<int, VehicleKind> readKinds(db::Database& db, db::Transaction& tr);
// The kind of one vehicle; none when the vehicle or its kind is not found. Throws db::DbError.
std::optional<VehicleKind> readVehicleKind(db::Database& db, db::Transaction& tr, int car);

// One waybill of a batch: its key and its form.
struct Row {
  int key = 0;
  int form = kPassengerCar;
  bool operator==(const Row&) const = default;
};

// One step of printing.
struct Step {
  enum Kind {
    Front,       // the front side of one waybill on its form (or the whole of a workbook form)
    TurnOver,    // ask for the printed stack to be put back in to print on its other side
    Reverse,     // the reverse side of one waybill
    TwoPerPage,  // the collected waybills, two to an A4 sheet
    TurnSheet,   // ask for the one printed sheet to be put back in to print its other side
  };
  Kind kind = Front;
  int key = 0;
  int form = 0;
  QList<int> keys;  // TwoPerPage
  bool operator==(const Step&) const = default;
};
using Plan = QList<Step>;

inline const QString kTurnOverText =
    QStringLiteral("Переложите пачку для печати обратной стороны.");
inline const QString kTurnSheetText =
    QStringLiteral("Переверните лист бумаги для печати обратной стороны путевого листа.");
inline const QString kPreviewQuestion = QStringLiteral("Отключить предварительный просмотр?");

// A batch in the order of the list: the fronts, first row to last, with the two-per-page
// waybills collected instead; then, when any waybill has a separate reverse side, the stack is
// turned over and those reverses are printed from the last row to the first, so that each
// lands behind its front; then the collected waybills, whatever form the last row has.
Plan batchPlan(const QList<Row>& rows);
// Every waybill of the list on the two-per-page form; empty for no keys.
Plan twoPerPagePlan(const QList<int>& keys);
// One waybill on its form, as the editor prints it: the front, then, for a form with a separate
// reverse side, the sheet turned over and the reverse.
Plan waybillPlan(int key, int form);

// What prints the forms, plugged in by the printed forms when the program starts. Without it,
// the journal says that printing the forms is not available.
struct Printer {
  // Runs a plan with or without preview, reading through the window's connection.
  std::function<void(FrameworkContext& ctx, const Plan& plan, bool preview, QWidget* parent)> run;
  // The appendix of one waybill, read through the window's connection.
  std::function<void(FrameworkContext& ctx, int key, QWidget* parent)> appendix;
};
void setPrinter(Printer printer);
const Printer& printer();

}  // namespace waybillprint
