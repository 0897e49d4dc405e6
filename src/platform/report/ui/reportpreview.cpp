/*
 * A preview dialog that runs a Runner a few rows at a time from a zero-interval timer, so layout
 * goes on between window events and each step updates the page box, page count, status line and
 * actions. PageView paints the current page through drawPage at the scale that the zoom mode and
 * viewport give. Print and save first call finishLayout to complete the model. A layout exception
 * sets failed_, which stops further steps and disables printing and saving; nothing shown here
 * clears it.
 */
#include "platform/report/ui/reportpreview.h"

#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/report/render.h"
#include "platform/report/reporterror.h"
#include "platform/report/runner.h"
#include "platform/report/ui/printing.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace report {

namespace {

constexpr int kGap = 12;  // px of grey around the page

// The cause of a failure as the person should read it.
QString causeOf(const std::exception& e) {
  // Report errors carry their own message; any other exception goes through db::userMessage.
  if (const auto* r = dynamic_cast<const ReportError*>(&e)) return r->message();
  return db::userMessage(e);
}

QToolButton* toolButton(QAction* action, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setDefaultAction(action);
  b->setAutoRaise(true);
  // Tool buttons never take focus, so Home, PageUp and the other shortcuts keep reaching the
  // scroll area.
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

// The current page drawn at the window's zoom on a grey ground.
class ReportPreview::PageView : public QWidget {
 public:
  explicit PageView(ReportPreview* owner) : QWidget(owner), owner_(owner) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x8a, 0x8a, 0x8a));
    setPalette(p);
  }

  // The widget takes a fixed size of the page plus a kGap border, so the scroll area shows scroll
  // bars whenever the page is larger than the viewport.
  void setScale(double pxPerMm, const QSizeF& paper) {
    pxPerMm_ = pxPerMm;
    paper_ = paper;
    const QSize page = pagePixels();
    setFixedSize(page.width() + 2 * kGap, page.height() + 2 * kGap);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QSize page = pagePixels();
    // The paper is centred horizontally and kept kGap pixels below the top; the shadow is the same
    // rectangle offset by 3 px.
    const QRect paper(QPoint((width() - page.width()) / 2, kGap), page);
    painter.fillRect(paper.translated(3, 3), QColor(0x50, 0x50, 0x50));
    painter.fillRect(paper, Qt::white);
    // While no page is complete current_ is 0, so only the blank paper is drawn.
    const int index = owner_->currentPage() - 1;
    if (index >= 0) drawPage(painter, owner_->model(), index, QRectF(paper));
  }

 private:
  // For example, 210 mm at 3.78 px/mm rounds to 794 px; the minimum of 1 keeps the size non-empty
  // at any scale.
  QSize pagePixels() const {
    return QSize(std::max(1, int(std::lround(paper_.width() * pxPerMm_))),
                 std::max(1, int(std::lround(paper_.height() * pxPerMm_))));
  }

  ReportPreview* owner_;
  double pxPerMm_ = 1;
  // Stays at 297×210 until the first setScale call supplies the report's paper size.
  QSizeF paper_{297, 210};
};

// runner_ is created before view_, and PageView's painting reads the model through its owner.
ReportPreview::ReportPreview(const Report& report, QWidget* parent, const WriterRegistry& registry)
    : QDialog(parent),
      report_(report),
      registry_(registry),
      runner_(std::make_unique<Runner>(report)),
      timer_(new QTimer(this)),
      scroll_(new QScrollArea(this)),
      view_(new PageView(this)),
      pageBox_(new QSpinBox(this)),
      ofLabel_(new QLabel(this)),
      zoomBox_(new QComboBox(this)),
      status_(new QLabel(this)) {
  setObjectName(QStringLiteral("ReportPreview"));
  setWindowTitle(report.title);
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(1000, 720);

  // Each action is added to the dialog with a window shortcut, so its key works wherever focus is
  // inside the preview.
  auto action = [this](const QString& text, const QIcon& icon, const QKeySequence& key, auto slot) {
    auto* a = new QAction(icon, text, this);
    a->setToolTip(text);
    if (!key.isEmpty()) {
      a->setShortcut(key);
      a->setShortcutContext(Qt::WindowShortcut);
    }
    connect(a, &QAction::triggered, this, slot);
    addAction(a);
    return a;
  };
  QAction* first =
      action(QStringLiteral("Первый лист"), style()->standardIcon(QStyle::SP_MediaSkipBackward),
             QKeySequence(Qt::Key_Home), &ReportPreview::firstPage);
  QAction* previous =
      action(QStringLiteral("Предыдущий лист"), style()->standardIcon(QStyle::SP_MediaSeekBackward),
             QKeySequence(Qt::Key_PageUp), &ReportPreview::previousPage);
  QAction* next =
      action(QStringLiteral("Следующий лист"), style()->standardIcon(QStyle::SP_MediaSeekForward),
             QKeySequence(Qt::Key_PageDown), &ReportPreview::nextPage);
  QAction* last =
      action(QStringLiteral("Последний лист"), style()->standardIcon(QStyle::SP_MediaSkipForward),
             QKeySequence(Qt::Key_End), &ReportPreview::lastPage);
  printAction_ =
      action(QStringLiteral("Печать..."), QIcon::fromTheme(QStringLiteral("document-print")),
             QKeySequence(Qt::CTRL | Qt::Key_P), &ReportPreview::print);
  saveAction_ =
      action(QStringLiteral("Сохранить..."), style()->standardIcon(QStyle::SP_DialogSaveButton),
             QKeySequence(Qt::CTRL | Qt::Key_S), &ReportPreview::save);

  pageBox_->setObjectName(QStringLiteral("pageBox"));
  // A 0..0 range stands for no pages until refresh widens it.
  pageBox_->setRange(0, 0);
  // Without keyboard tracking, a typed number is applied only when confirmed, not once per digit.
  pageBox_->setKeyboardTracking(false);
  pageBox_->setButtonSymbols(QAbstractSpinBox::NoButtons);
  pageBox_->setMinimumWidth(60);
  // refresh sets the value itself; updating_ keeps that from calling showPage, which would call
  // refresh again.
  connect(pageBox_, &QSpinBox::valueChanged, this, [this](int n) {
    if (!updating_) showPage(n);
  });

  zoomBox_->setObjectName(QStringLiteral("zoomBox"));
  zoomBox_->addItem(QStringLiteral("По странице"));
  zoomBox_->addItem(QStringLiteral("По ширине"));
  // Only the percent items carry data; items 0 and 1 are the two fit modes.
  for (int p : {50, 75, 100, 125, 150, 200}) zoomBox_->addItem(QStringLiteral("%1%").arg(p), p);
  // Index 1 is the fit-width item, matching the default of zoom_.
  zoomBox_->setCurrentIndex(1);
  zoomBox_->setFocusPolicy(Qt::ClickFocus);
  // activated fires only on a choice made by the person, so setCurrentIndex inside setZoom does
  // not loop back here.
  connect(zoomBox_, &QComboBox::activated, this, &ReportPreview::zoomChosen);

  auto* printButton = new QPushButton(printAction_->icon(), QStringLiteral("Печать"), this);
  auto* saveButton = new QPushButton(saveAction_->icon(), QStringLiteral("Сохранить"), this);
  auto* closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
  for (QPushButton* b : {printButton, saveButton, closeButton}) {
    // With autoDefault off, Enter in the page box confirms the page number instead of pressing one
    // of these buttons.
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
  }
  connect(printButton, &QPushButton::clicked, printAction_, &QAction::trigger);
  connect(saveButton, &QPushButton::clicked, saveAction_, &QAction::trigger);
  // The buttons follow their actions, so disabling an action after a failure also disables its
  // button.
  connect(printAction_, &QAction::enabledChanged, printButton, &QPushButton::setEnabled);
  connect(saveAction_, &QAction::enabledChanged, saveButton, &QPushButton::setEnabled);
  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* bar = new QHBoxLayout;
  bar->addWidget(toolButton(first, this));
  bar->addWidget(toolButton(previous, this));
  bar->addWidget(new QLabel(QStringLiteral("Лист"), this));
  bar->addWidget(pageBox_);
  bar->addWidget(ofLabel_);
  bar->addWidget(toolButton(next, this));
  bar->addWidget(toolButton(last, this));
  bar->addSpacing(16);
  bar->addWidget(new QLabel(QStringLiteral("Масштаб"), this));
  bar->addWidget(zoomBox_);
  bar->addStretch();
  bar->addWidget(printButton);
  bar->addWidget(saveButton);
  bar->addWidget(closeButton);

  scroll_->setWidget(view_);
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll_->setBackgroundRole(QPalette::Dark);
  scroll_->setFocusPolicy(Qt::StrongFocus);

  status_->setObjectName(QStringLiteral("status"));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(scroll_, 1);
  layout->addWidget(status_);

  // A zero interval runs a layout step on each pass of the event loop, keeping the window
  // responsive.
  timer_->setInterval(0);
  connect(timer_, &QTimer::timeout, this, &ReportPreview::layOutSome);
  timer_->start();
  // refresh shows whatever pages already exist; applyZoom then sizes the view for the current
  // zoom.
  refresh();
  applyZoom();
  scroll_->setFocus();
}

ReportPreview::~ReportPreview() = default;

const PageModel& ReportPreview::model() const {
  return runner_->model();
}

int ReportPreview::pageCount() const {
  // Counts complete pages only; a page still being filled is not shown or printed.
  return runner_->completePages();
}

qint64 ReportPreview::rowsDone() const {
  return runner_->rowsDone();
}

bool ReportPreview::isFinished() const {
  return runner_->finished();
}

QString ReportPreview::statusText() const {
  // After a failure the count stays at the pages finished before it.
  if (failed_) return QStringLiteral("Отчет сформирован не полностью: листов %1").arg(pageCount());
  if (runner_->finished()) return QStringLiteral("Листов: %1").arg(pageCount());
  QString text = QStringLiteral("Формирование: %1 строк").arg(runner_->rowsDone());
  // A negative rowsTotal means the total is unknown, so only the rows done are shown.
  if (runner_->rowsTotal() >= 0) text += QStringLiteral(" из %1").arg(runner_->rowsTotal());
  return text;
}

bool ReportPreview::layOut(int rows) {
  // Once failed_ is set every call returns false at once, so no further rows are laid out.
  if (failed_) return false;
  try {
    runner_->step(rows);
    return true;
  } catch (const std::exception& e) {
    failed_ = true;
    // The timer is stopped and the window refreshed before the message box, so the actions are
    // already disabled while it is open.
    timer_->stop();
    refresh();
    msg::error(QStringLiteral("Ошибка обработки данных.\n%1").arg(causeOf(e)), report_.title);
    return false;
  }
}

void ReportPreview::layOutSome() {
  if (!layOut(rowsPerStep_)) return;
  if (runner_->finished()) timer_->stop();
  refresh();
}

bool ReportPreview::finishLayout() {
  // Runs in steps of 1000 rows until the runner finishes or a step fails.
  while (!runner_->finished())
    if (!layOut(1000)) return false;
  timer_->stop();
  refresh();
  return !failed_;
}

void ReportPreview::refresh() {
  const int count = pageCount();
  // The first page is shown as soon as it is complete; applyZoom sizes and repaints the view for
  // it.
  if (current_ == 0 && count > 0) {
    current_ = 1;
    applyZoom();
  }
  updating_ = true;
  // With pages, the box runs from 1 to the count; otherwise it stays 0..0 and disabled.
  pageBox_->setRange(count > 0 ? 1 : 0, count);
  pageBox_->setValue(current_);
  pageBox_->setEnabled(count > 0);
  updating_ = false;
  ofLabel_->setText(QStringLiteral("из %1").arg(count));
  status_->setText(statusText());
  // Only a failure disables these; while layout still runs they stay enabled, and finishLayout
  // completes it first.
  printAction_->setEnabled(!failed_);
  saveAction_->setEnabled(!failed_);
}

void ReportPreview::showPage(int number) {
  const int count = pageCount();
  if (count == 0) return;
  // With 4 pages, 7 shows page 4 and 0 shows page 1.
  number = std::clamp(number, 1, count);
  if (number != current_) {
    current_ = number;
    // A new page opens at its top.
    scroll_->verticalScrollBar()->setValue(0);
    view_->update();
  }
  // refresh runs even when the page is unchanged, so the box shows the clamped number rather than
  // the one typed.
  refresh();
}

double ReportPreview::scale() const {
  const QSizeF paper = report_.page.size();
  // kGap is taken off each side because the view adds that border around the page.
  const QSize room = scroll_->viewport()->size() - QSize(2 * kGap, 2 * kGap);
  // For example, a 800 px room and 210 mm paper give about 3.81 px/mm; the minimum of 1 keeps the
  // scale positive in a tiny viewport.
  const double byWidth = std::max(1, room.width()) / paper.width();
  const double byHeight = std::max(1, room.height()) / paper.height();
  switch (zoom_) {
    case Zoom::FitPage:
      return std::min(byWidth, byHeight);
    case Zoom::FitWidth:
      return byWidth;
    case Zoom::Percent:
      break;
  }
  // At 96 logical dpi, 100% is 96 / 25.4 ≈ 3.78 px/mm, so paper appears at its physical size.
  return logicalDpiX() / 25.4 * percent_ / 100.0;
}

void ReportPreview::setZoom(Zoom mode, int percent) {
  zoom_ = mode;
  // Percents outside 50..200 are clamped: 300 becomes 200.
  percent_ = std::clamp(percent, 50, 200);
  int index = mode == Zoom::FitPage ? 0 : 1;
  if (mode == Zoom::Percent) {
    // An existing item is reused; another value such as 60 is appended to the box as a new item.
    const int found = zoomBox_->findData(percent_);
    if (found >= 0) {
      index = found;
    } else {
      zoomBox_->addItem(QStringLiteral("%1%").arg(percent_), percent_);
      index = zoomBox_->count() - 1;
    }
  }
  zoomBox_->setCurrentIndex(index);
  applyZoom();
}

void ReportPreview::zoomChosen(int index) {
  // Indexes 0 and 1 are the fit modes; later items carry their percent as data.
  if (index == 0)
    setZoom(Zoom::FitPage);
  else if (index == 1)
    setZoom(Zoom::FitWidth);
  else
    setZoom(Zoom::Percent, zoomBox_->itemData(index).toInt());
}

void ReportPreview::applyZoom() {
  view_->setScale(scale(), report_.page.size());
}

void ReportPreview::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // A fixed percent does not depend on the window size, so only the fit modes rescale.
  if (zoom_ != Zoom::Percent) applyZoom();
}

void ReportPreview::print() {
  // Nothing is printed when layout failed (already reported) or no page exists.
  if (!finishLayout() || pageCount() == 0) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(report_.title);
  // The report's orientation is preset, so the dialog opens with it.
  printer.setPageOrientation(report_.page.orientation == Orientation::Portrait
                                 ? QPageLayout::Portrait
                                 : QPageLayout::Landscape);
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle(QStringLiteral("Печать"));
  dialog.setMinMax(1, pageCount());
  dialog.setOption(QAbstractPrintDialog::PrintPageRange);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
  if (dialog.exec() != QDialog::Accepted) return;
  // printPages reads only a page range, so the current-page choice becomes the range
  // current_..current_.
  if (printer.printRange() == QPrinter::CurrentPage) {
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(current_, current_);
  }
  try {
    printPages(model(), printer);
  } catch (const ReportError& e) {
    msg::error(e.message(), report_.title);
  }
}

void ReportPreview::saveTo(const QString& path) {
  // A failure has already been shown by finishLayout; the exception tells callers of saveTo that
  // nothing was written.
  if (!finishLayout()) throw ReportError(QStringLiteral("Отчет сформирован не полностью."));
  report::save(model(), path, registry_);
}

void ReportPreview::save() {
  if (!finishLayout()) return;
  QString name = report_.title;
  // Characters that are not allowed in file names become underscores: "Итоги 1/2" becomes "Итоги
  // 1_2".
  name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
  if (name.trimmed().isEmpty()) name = QStringLiteral("Отчет");
  const auto all = registry_.all();
  if (all.empty()) return;
  QString chosen;
  // The suggested file is in the home folder, with the suffix of the first registered writer.
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить отчет"),
                                              QDir::home().filePath(name + all.front()->suffix()),
                                              registry_.filters(), &chosen);
  if (path.isEmpty()) return;
  // A name typed without a known suffix takes the one of the chosen type.
  if (!registry_.forPath(path))
    if (const Writer* w = registry_.forFilter(chosen)) path += w->suffix();
  // A ReportError from layout or writing is shown to the person instead of leaving the slot.
  try {
    saveTo(path);
  } catch (const ReportError& e) {
    msg::error(e.message(), report_.title);
  }
}

}  // namespace report
