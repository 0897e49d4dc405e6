#pragma once

#include "platform/report/report.h"

#include <QHash>
#include <QRectF>
#include <QString>
#include <QStringList>

// The shape every paper form the program draws takes: one A4 page of fixed words, frames and
// lines where the paper form has them, and named boxes that the form's values fill. A form is a
// description built once and a set of values made from one waybill, not a window or a class of
// its own.
namespace waybillforms {

// The words of the boxes by their names.
using FormValues = QHash<QString, QString>;

class FormPage {
 public:
  FormPage(QString title, report::Orientation orientation);

  const QString& title() const { return title_; }
  report::Orientation orientation() const { return orientation_; }
  QSizeF area() const;  // the printable page within the margins, mm

  // Fixed words in small type, as the paper prints its captions.
  report::Text& caption(double x, double y, double w, double h, const QString& text,
                        double size = 6.5);
  // A box the program fills, framed on the sides asked for (a line under it on paper by default).
  report::Text& box(const QString& name, double x, double y, double w, double h,
                    int frame = report::BottomSide);
  void line(double x1, double y1, double x2, double y2, double width = 0.2);
  void frame(double x, double y, double w, double h, double width = 0.3);

  QStringList boxNames() const;
  const report::Band& band() const { return band_; }

 private:
  QString title_;
  report::Orientation orientation_;
  report::Band band_;
};

// The report of one filled page: a single title band holding the whole form. A value whose name
// no box carries throws ReportError, so a misspelt box shows at the first print.
report::Report formReport(const FormPage& page, const FormValues& values);

}  // namespace waybillforms
