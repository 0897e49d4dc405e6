// The page "Осмотры и допуск": the checks before and after the trip, the driver's licence, the
// kinds of communication and carriage and the odometer at the change of drivers. Its fields are
// the header's: read, typed, checked and saved with the face.

#include "app/waybillkinds.h"
#include "framework/ui/datefield.h"
#include "framework/ui/editorpages.h"
#include "framework/ui/fieldbinding.h"
#include "framework/ui/momentfield.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "waybills/editor/admission.h"
#include "waybills/editor/headerdata.h"
#include "waybills/editor/ui/fmedapl.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString kPassed = QStringLiteral("допущен");
const QString kFailed = QStringLiteral("не допущен");

// Choice 0 stands for "не указан" and each name takes its position plus one; names {A, B} give {0
// "не указан"}, {1 A}, {2 B}. The stored kind is therefore 0 when none is chosen.
QList<QPair<int, QString>> kindChoices(const QStringList& names) {
  QList<QPair<int, QString>> out{{0, QStringLiteral("не указан")}};
  for (int i = 0; i < names.size(); ++i) out.append({i + 1, names[i]});
  return out;
}

}  // namespace

// Each helper below makes a widget on the page, binds it to a header field through bindWidget and
// sets its caption from headerrules::fieldCaption. The groups are laid out in a grid of three rows
// by two columns.
QWidget* TfmEdApl::buildAdmissionPage() {
  auto* page = new QWidget;
  // Returns the bound widget so the call can go straight into a form row.
  const auto captioned = [this](FieldBinding* b) {
    b->setCaption(headerrules::fieldCaption(b->spec().field));
    return b->widget();
  };
  const auto moment = [&](const char* field) {
    auto* box = new MomentField(page);
    return captioned(
        bindWidget(FieldSpec::of(FieldSpec::Moment, QString::fromLatin1(field), {}), box));
  };
  const auto text = [&](const char* field, int chars) {
    auto* box = new QLineEdit(page);
    // Wide enough for the given number of average characters plus 14 pixels; text("MEDPRENAME",
    // 30) fits about thirty.
    box->setMinimumWidth(box->fontMetrics().averageCharWidth() * chars + 14);
    return captioned(bindWidget(FieldSpec::text(QString::fromLatin1(field), {}), box));
  };
  const auto result = [&](const char* field) {
    auto* box = new QComboBox(page);
    // The two results are offered, but other text may be typed. NoInsert keeps typed text out of
    // the list.
    box->setEditable(true);
    box->addItems({kPassed, kFailed});
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(14);
    return captioned(bindWidget(FieldSpec::text(QString::fromLatin1(field), {}), box));
  };
  const auto kind = [&](const char* field, const QStringList& names) {
    FieldSpec spec = FieldSpec::of(FieldSpec::Choice, QString::fromLatin1(field), {});
    spec.choices = kindChoices(names);
    auto* box = new QComboBox(page);
    // The object name is "dbe" followed by the field, e.g. "dbeCOMMKIND".
    box->setObjectName(QStringLiteral("dbe") + spec.field);
    return captioned(bindWidget(spec, box));
  };
  const auto group = [&](const QString& title) {
    auto* box = new QGroupBox(title, page);
    auto* form = new QFormLayout(box);
    // FieldsStayAtSizeHint keeps each field at its own width rather than stretching it across the
    // group.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    return std::pair(box, form);
  };

  // One medical check group from three header fields: the moment of the check, its result and the
  // name of the medical worker.
  const auto medical = [&](const QString& title, const char* at, const char* res,
                           const char* name) {
    auto [box, form] = group(title);
    form->addRow(QStringLiteral("Дата, время :"), moment(at));
    form->addRow(QStringLiteral("Результат :"), result(res));
    form->addRow(QStringLiteral("Медработник (ФИО) :"), text(name, 30));
    return box;
  };
  QGroupBox* pre =
      medical(QStringLiteral("Предрейсовый медосмотр"), "MEDPRE", "MEDPRERES", "MEDPRENAME");
  QGroupBox* post =
      medical(QStringLiteral("Послерейсовый медосмотр"), "MEDPOST", "MEDPOSTRES", "MEDPOSTNAME");

  auto [tech, techForm] = group(QStringLiteral("Предрейсовый контроль технического состояния"));
  techForm->addRow(QStringLiteral("Дата, время выпуска на линию :"), moment("TECHCHECK"));
  techForm->addRow(QStringLiteral("Механик (ФИО) :"), text("TECHNAME", 30));

  auto [licence, licenceForm] = group(QStringLiteral("Водительское удостоверение"));
  licenceForm->addRow(QStringLiteral("Серия :"), text("LICSERIES", 8));
  licenceForm->addRow(QStringLiteral("Номер :"), text("LICNUMBER", 14));
  auto* issued = new DateField(page);
  licenceForm->addRow(
      QStringLiteral("Дата выдачи :"),
      captioned(bindWidget(FieldSpec::of(FieldSpec::Date, QStringLiteral("LICDATE"), {}), issued)));

  auto [carriage, carriageForm] = group(QStringLiteral("Вид сообщения и вид перевозки"));
  carriageForm->addRow(QStringLiteral("Вид сообщения :"),
                       kind("COMMKIND", waybillkinds::communicationNames()));
  carriageForm->addRow(QStringLiteral("Вид перевозки :"),
                       kind("CARRKIND", waybillkinds::carriageNames()));

  auto [change, changeForm] = group(QStringLiteral("Показания одометра при смене водителя"));
  auto* km = new QLineEdit(page);
  km->setAlignment(Qt::AlignRight);
  // Fixed to the width of eight digits plus 14 pixels.
  km->setFixedWidth(km->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 14);
  // The field is bound and captioned here. It is placed through kmLine, so that "км" stands after
  // it.
  captioned(bindWidget(FieldSpec::of(FieldSpec::Integer, QStringLiteral("KMCHANGE"), {}), km));
  auto* kmLine = new QHBoxLayout;
  kmLine->addWidget(km);
  kmLine->addWidget(new QLabel(QStringLiteral("км")));
  kmLine->addStretch(1);
  changeForm->addRow(QStringLiteral("Спидометр :"), kmLine);
  // Its text is set by enableAdmission.
  changeNote_ = new QLabel(page);
  changeNote_->setObjectName(QStringLiteral("lblKmChange"));
  changeNote_->setWordWrap(true);
  changeForm->addRow(changeNote_);

  auto* grid = new QGridLayout(page);
  grid->setHorizontalSpacing(10);
  grid->addWidget(pre, 0, 0);
  grid->addWidget(post, 0, 1);
  grid->addWidget(tech, 1, 0);
  grid->addWidget(licence, 1, 1);
  grid->addWidget(carriage, 2, 0);
  grid->addWidget(change, 2, 1);
  // The empty fourth row takes the spare height, keeping the groups at the top. The equal column
  // stretches split the width evenly.
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  return page;
}

// A second driver is present when DRIVER2 is above 0. The odometer at the change is editable only
// then and only once the header is complete. Without a second driver the note explains when the
// field is filled; with one the note is cleared.
void TfmEdApl::enableAdmission() {
  const bool second = controller().record().value(QStringLiteral("DRIVER2")).toInt() > 0;
  if (QWidget* km = fieldWidget(QStringLiteral("KMCHANGE")))
    km->setEnabled(headerComplete_ && second);
  changeNote_->setText(second ? QString()
                              : QStringLiteral("Заполняется, когда в путевом листе указан "
                                               "2-й водитель."));
}

// Does nothing until restartAdmission has set a base. Only the vehicle, the drivers, the departure
// date and the departure hour and minute are compared.
void TfmEdApl::followAdmission() {
  if (!admissionFollows_) return;
  const headerrules::Header now = headerrules::readHeader(controller().record());
  const headerrules::Header before = admissionBase_;
  // The base moves to the current header before anything else. A change is then followed once,
  // even when reading the data fails below.
  admissionBase_ = now;
  if (now.car == before.car && now.driver == before.driver && now.driver2 == before.driver2 &&
      now.datein == before.datein && now.times.hin == before.times.hin &&
      now.times.minutin == before.times.minutin)
    return;
  headerrules::RuleResult r;
  try {
    headerrules::DbHeaderData data(ctx_.db, controller().readingTransaction());
    r = headerrules::followHeader(before, now, data);
  } catch (const db::DbError& e) {
    // The base has already moved, so this change is not followed again on the next call.
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    return;
  }
  if (r.changes.isEmpty()) return;
  headerrules::applyChanges(r, controller().record());
  // Read again after the changes are applied, so that the rule's own changes are not taken for a
  // new change on the next call.
  admissionBase_ = headerrules::readHeader(controller().record());
  refreshFields();
}

// Sets the base to the record as it stands and turns following on.
void TfmEdApl::restartAdmission() {
  admissionBase_ = headerrules::readHeader(controller().record());
  admissionFollows_ = true;
}

// Without warnings the save goes on. Otherwise the person is asked the question built from the
// warnings, and the answer decides.
bool TfmEdApl::admissionConfirmed() {
  const QStringList warnings =
      headerrules::admissionWarnings(headerrules::readHeader(controller().record()));
  if (warnings.isEmpty()) return true;
  return msg::confirm(headerrules::admissionQuestion(warnings), QStringLiteral("Внимание"),
                      msg::Yes);
}
