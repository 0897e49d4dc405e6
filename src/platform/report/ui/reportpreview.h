#pragma once

#include "platform/report/pagemodel.h"
#include "platform/report/report.h"
#include "platform/report/writers.h"

#include <QDialog>
#include <QString>

#include <algorithm>
#include <memory>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QTimer;
class QAction;

namespace report {

class Runner;

// The report's preview: pages appear as they are laid out, the status line tells how far it has
// got; the person turns pages, zooms, prints through the system's print dialog and saves the
// report in any format the writers' registry knows. Printing and saving lay out the rest of the
// report first. A failure while laying out is told as "Ошибка обработки данных." with its cause;
// the pages made before it stay in the window, and failed() tells the caller.
class ReportPreview : public QDialog {
  Q_OBJECT
 public:
  // The report (with its data sources) must outlive the window.
  explicit ReportPreview(const Report& report, QWidget* parent = nullptr,
                         const WriterRegistry& registry = writers());
  ~ReportPreview() override;

  enum class Zoom { FitPage, FitWidth, Percent };
  void setZoom(Zoom mode, int percent = 100);
  Zoom zoomMode() const { return zoom_; }
  double scale() const;  // screen pixels per millimetre of paper as now shown

  int currentPage() const { return current_; }  // from 1; 0 while no page is complete
  int pageCount() const;                        // complete pages so far
  bool isFinished() const;
  qint64 rowsDone() const;
  bool failed() const { return failed_; }
  QString statusText() const;

  void showPage(int number);
  void firstPage() { showPage(1); }
  void previousPage() { showPage(current_ - 1); }
  void nextPage() { showPage(current_ + 1); }
  void lastPage() { showPage(pageCount()); }

  // How many rows each turn of the layout takes between two looks at the window's events: small
  // enough for the window to stay alive while a report's events run their lookups.
  void setRowsPerStep(int rows) { rowsPerStep_ = std::max(1, rows); }
  // Lays out the rest now; false when it failed (the failure has been told).
  bool finishLayout();
  const PageModel& model() const;

  // Lays out the rest and writes the report in the file, its format chosen by the suffix.
  // Throws ReportError (also when laying out failed).
  void saveTo(const QString& path);

 public slots:
  void print();
  void save();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class PageView;

  void layOutSome();
  bool layOut(int rows);
  void refresh();
  void applyZoom();
  void zoomChosen(int index);

  const Report& report_;
  const WriterRegistry& registry_;
  std::unique_ptr<Runner> runner_;
  QTimer* timer_;
  QScrollArea* scroll_;
  PageView* view_;
  QSpinBox* pageBox_;
  QLabel* ofLabel_;
  QComboBox* zoomBox_;
  QLabel* status_;
  QAction* printAction_;
  QAction* saveAction_;
  Zoom zoom_ = Zoom::FitWidth;
  int percent_ = 100;
  int current_ = 0;
  int rowsPerStep_ = 50;
  bool failed_ = false;
  bool updating_ = false;
};

}  // namespace report
