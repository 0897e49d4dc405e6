#pragma once

#include "framework/ui/editwindow.h"
#include "waybills/editor/headerrules.h"
#include "waybills/fuel/fuellines.h"
#include "waybills/rides/rides.h"

#include <functional>
#include <optional>

#include <QHash>

namespace db {
class RowConflictError;
class Transaction;
}  // namespace db

class DateField;
class EditorPages;
class ListPanel;
class LookupBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
struct QueryColumn;

// The edit window of one waybill: the header laid out by hand on the face tab, the lines that
// hang on the waybill on the other tabs (shown only while the waybill is saved and unchanged),
// the two steps of a new waybill, and the rules each header field applies when it is left.
class TfmEdApl : public TfmAbstrEdRef {
  Q_OBJECT
 public:
  explicit TfmEdApl(FrameworkContext& ctx, QWidget* parent = nullptr);
  ~TfmEdApl() override;

  int Execute(const TEdRefParams& params, int key) override;

  // The two steps of a new waybill: the number accepted, then the header complete.
  bool numberAccepted() const { return numberAccepted_; }
  bool headerComplete() const { return headerComplete_; }
  bool linesWin() const { return linesWin_; }
  // The ride lines changed since the rides tab was entered: leaving it carries their totals.
  bool ridesChanged() const { return ridesChanged_; }

  QTabWidget* tabs() const { return tabs_; }
  EditorPages* editorPages() const { return pages_; }
  QWidget* control(const QString& field) const { return fieldWidget(field); }
  QCheckBox* printDeparture() const { return printIn_; }
  QCheckBox* printReturn() const { return printOut_; }
  QAction* kmAction() const { return aKm_; }

  // Runs the work of a face button or action by its name, as a click does (for the keyboard
  // and for tests): "aKm", "btnGsm", "btnNorms", "btnParts", "btnDopNorm", "btnSpis".
  void press(const QString& name);

  // The normative consumption of the waybill is worked out by the norm calculation, given to
  // the editor at start; without one the header keeps the norm as typed. It reads through the
  // transaction given: the editor's change transaction while one is started (it holds what the
  // save wrote and has not committed yet), else the reading one.
  using NormCalculator = std::function<void(FrameworkContext& ctx, db::Transaction& tr,
                                            EditRecord& record, bool fillFact)>;
  static void setNormCalculator(NormCalculator calculator);
  // The settings the header rules read (working date, night, winter, the task parameters'
  // driver and vehicle); by default those of the run.
  void setHeaderSettings(const headerrules::HeaderSettings& settings) { settings_ = settings; }

 protected:
  void RecordOpened() override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  bool BeforeSave() override;
  void AfterSave() override;
  void SetWithRights() override;
  void BindNameField(const TEdRefParams& params) override;

 private:
  void buildFace(QWidget* face);
  void buildLineTabs();
  QWidget* buildPrintOptions();
  void configureLookups();
  void installRules();
  void showDecimalHours();
  void showMarks();
  void showLineCaptions();
  void enableForSteps();
  // After a number, date, driver or vehicle is left: the second step when the header is
  // complete.
  void checkHeaderComplete();
  void applyNewDefaults();
  void recomputeNorm(bool fillFact = true);
  void readPrintOptions(int roadlist);
  void writePrintOptions(db::Transaction& tr);
  void updateOdometer();
  headerrules::HeaderSettings settings() const;

  // The fuel tab (fmedaplfuel.cpp).
  static QList<QueryColumn> fuelColumns(int decPl);
  QWidget* buildFuelFigures(QWidget* page);
  void connectFuelList();
  void enterFuelTab();
  void leaveFuelTab();
  void showFuelTotals();
  QVariant fuelLineEdited(int key);
  void applyStartRemainderEdit();
  void remaindersAgain();
  void balanceEnd();
  void writeOffFuel();
  // Runs a change of the fuel lines committed on its own, says a refusal or a failure; false
  // then. It writes only while the window is current: the waybill's row as it was read (locked
  // until the commit) and its lines as the tab shows them.
  bool changeFuel(const std::function<std::optional<QString>(db::Transaction&)>& work);
  // The same check without writing, around the line editor; false when the window was not
  // current (said and read again; a deletion the line editor has said already, not again).
  bool fuelCurrent(bool tellGone = true);
  // The window was not current: a waybill changed elsewhere is read again, with its lines; one
  // deleted elsewhere leaves the window only to be closed. Said unless the caller says it.
  void readFuelAgain(const db::RowConflictError& e, bool tell = true, bool tellGone = true);
  // The lines as the fuel tab's grid has just read them.
  void rememberShownFuel();
  void reopenFuel(const QVariant& key = {});
  bool autoWriteSubdiv() const;
  // Objects, route parts and additional hours (fmedaplobjects.cpp).
  static QList<QueryColumn> objectColumns();
  QWidget* buildObjectFigures(QWidget* page);
  void connectObjectList();
  // Runs the object dialog (mode: TfmObjPl::Mode) on a line; the key to stand on afterwards.
  QVariant objectLineEdited(int mode, int key);
  // "участки пути" and "Ввод часов доп. норм": their windows, then the norm recomputed.
  void routeParts();
  void additionalHours();
  void recomputeAfterLines();
  ListPanel* objectList_ = nullptr;
  QLabel* objectKm_ = nullptr;
  // End of objects, route parts and additional hours.

  // The rides and client tabs (fmedaplrides.cpp).
  static QStringList rideListSql();
  static QList<QueryColumn> rideColumns();
  static QStringList clientListSql();
  static QList<QueryColumn> clientColumns();
  QWidget* buildRideFigures(ListPanel* list, QWidget* page);
  QWidget* buildClientFigures(ListPanel* list, QWidget* page);
  void connectRideLists();
  void showRideFigures();
  void showClientFigures();
  QVariant rideLineEdited(int key);
  QVariant clientLineEdited(int key);
  // Leaving the rides tab after a change: the header takes the rides' totals, then the norm.
  void leaveRidesTab();
  // Within the save of the header: the tonne-km lines of the rides the header has just taken.
  void writeRideTonneKm(db::Transaction& tr);
  // Alt+Space in "Тоннокм:": the tonne-km lines, whose total the header takes when one is chosen.
  void pickTonneKm();
  ListPanel* ridesList_ = nullptr;
  QWidget* ridesPage_ = nullptr;
  ListPanel* clientList_ = nullptr;
  QHash<QString, QLabel*> rideFigures_;
  std::optional<std::vector<rides::TonneKmFromRide>> rideTonneKm_;
  // End of the rides and client tabs.

  // The page "Осмотры и допуск" (fmedaplchecks.cpp).
  QWidget* buildAdmissionPage();
  // The odometer at the change of drivers is typed only with a second driver.
  void enableAdmission();
  // The admission fields follow a change of the vehicle, the drivers or the departure made
  // since the last time (headerrules::followHeader).
  void followAdmission();
  // The record as opened, saved or given back is where the following starts again.
  void restartAdmission();
  // Asks before a waybill whose checks look wrong is saved; false when the person says no.
  bool admissionConfirmed();
  QLabel* changeNote_ = nullptr;
  headerrules::Header admissionBase_;
  bool admissionFollows_ = false;
  // End of the page "Осмотры и допуск".

  // Stores what a rule decided and shows it; the leave result for the field.
  LeaveResult apply(const headerrules::RuleResult& result);
  // Until the header is complete, the four fields of the first steps keep the focus from
  // going to a control that is not a tab stop.
  LeaveResult stepGuard(const LeaveEvent& e, LeaveResult result);

  QTabWidget* tabs_ = nullptr;
  EditorPages* pages_ = nullptr;
  QHash<QString, QPushButton*> buttons_;
  QLabel* carMark_ = nullptr;
  QLabel* trailerMark_ = nullptr;
  QLabel* baseNorm_ = nullptr;
  QCheckBox* printIn_ = nullptr;
  QCheckBox* printOut_ = nullptr;
  QAction* aKm_ = nullptr;
  QAction* addAction_ = nullptr;
  QAction* editAction_ = nullptr;
  QAction* delAction_ = nullptr;
  QAction* ostinAction_ = nullptr;
  QAction* ostoutAction_ = nullptr;
  QAction* prnAction_ = nullptr;
  QAction* prnPrilAction_ = nullptr;
  QList<ListPanel*> lineLists_;
  ListPanel* fuelList_ = nullptr;
  QWidget* fuelPage_ = nullptr;
  QLabel* fuelHeader_[3] = {};
  QLabel* fuelTotals_[3] = {};
  int balanceAfterDelete_ = 2;
  // The lines the fuel tab shows, while it shows them; what the window's writes expect to find.
  std::optional<fuel::Lines> fuelShown_;
  // The version the lock of a line deletion gave the waybill's row, kept once it is committed.
  QVariant deleteVersion_;
  // Set when a change of the lines found the window stale and read it again.
  bool fuelReadAgain_ = false;
  QList<QLabel*> lineCaptions_;

  bool numberAccepted_ = false;
  bool headerComplete_ = false;
  bool linesWin_ = false;
  bool ridesChanged_ = false;
  bool printOptionsChanged_ = false;
  std::optional<headerrules::HeaderSettings> settings_;
};
