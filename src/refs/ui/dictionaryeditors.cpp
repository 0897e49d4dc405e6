/*
 * Builds the dictionaries' record editors on TfmAbstrEdRef. describedEditor makes a factory for
 * editors made only of described fields, and three classes add layouts of their own. addField
 * returns the bound widget. rowOf and the route editor then take such widgets out of the base form
 * and place them in rows or a frame. A field must therefore be added before it is moved.
 */
#include "refs/ui/dictionaryeditors.h"

#include "refs/ui/refeditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

std::function<std::unique_ptr<RecordEditor>(FrameworkContext&, QWidget*)> describedEditor(
    const QString& windowName, QList<FieldSpec> fields) {
  // The window name and the fields are copied into the closure. Each call makes a new editor and
  // adds the fields in list order.
  return [windowName, fields = std::move(fields)](
             FrameworkContext& ctx, QWidget* parent) -> std::unique_ptr<RecordEditor> {
    auto editor = std::make_unique<TfmAbstrEdRef>(ctx, windowName, parent);
    for (const FieldSpec& f : fields) editor->addField(f);
    return editor;
  };
}

namespace {

// Moves the boxes of described fields, with captions between them, into one row of the form.
// Each part is a caption (a QString) or the column of a box added before.
QHBoxLayout* rowOf(QFormLayout* form, QWidget* owner,
                   const QList<std::pair<QString, QString>>& parts,
                   const std::function<QWidget*(const QString&)>& box) {
  auto* row = new QHBoxLayout;
  const int gap = owner->fontMetrics().averageCharWidth();
  row->setSpacing(gap);
  bool afterCaption = false;
  for (const auto& [caption, field] : parts) {
    if (!caption.isEmpty()) {
      // Two captions in a row ("мин", "возврат") are two words, a wider gap between them.
      if (afterCaption) row->addSpacing(gap * 2);
      row->addWidget(new QLabel(caption, owner));
      afterCaption = true;
    }
    if (!field.isEmpty()) {
      QWidget* w = box(field);
      // box must return a widget that was added before. It is taken out of its own form row before
      // it joins this one.
      takeOutOfForm(form, w);
      // With a 7-pixel average character, a box is at most 72 pixels wide.
      w->setMaximumWidth(w->fontMetrics().averageCharWidth() * 8 + 16);
      row->addWidget(w);
      afterCaption = false;
    }
  }
  // The stretch takes the spare width, so captions and boxes stay packed to the left.
  row->addStretch(1);
  return row;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

const QStringList& TfmEdAclient::zeroWhenEmpty() {
  // The list is built once and used by the constructor both to add the fields and to set their
  // null defaults.
  static const QStringList fields = {QStringLiteral("HIN"),  QStringLiteral("MINUTIN"),
                                     QStringLiteral("HOUT"), QStringLiteral("MOUT"),
                                     QStringLiteral("KMIN"), QStringLiteral("KMOUT")};
  return fields;
}

TfmEdAclient::TfmEdAclient(FrameworkContext& ctx, QWidget* parent)
    : TfmAbstrEdRef(ctx, QStringLiteral("fmEdAclient"), parent) {
  // These six fields are added first because rowOf can only move widgets that already exist.
  for (const QString& f : zeroWhenEmpty()) addField(FieldSpec::of(FieldSpec::Integer, f, f));
  const auto box = [this](const QString& f) { return fieldWidget(f); };
  // The row reads: caption, HIN, "ч", MINUTIN, "мин", then a double gap before "возврат" because
  // it follows a caption, then HOUT, "ч", MOUT, "мин".
  form()->addRow(rowOf(form(), this,
                       {{QStringLiteral("Нулевое время у клиента: выезд"), QStringLiteral("HIN")},
                        {QStringLiteral("ч"), QStringLiteral("MINUTIN")},
                        {QStringLiteral("мин"), QString()},
                        {QStringLiteral("возврат"), QStringLiteral("HOUT")},
                        {QStringLiteral("ч"), QStringLiteral("MOUT")},
                        {QStringLiteral("мин"), QString()}},
                       box));
  form()->addRow(rowOf(form(), this,
                       {{QStringLiteral("Нулевой килом.: выезд"), QStringLiteral("KMIN")},
                        {QStringLiteral("км"), QString()},
                        {QStringLiteral("возврат"), QStringLiteral("KMOUT")},
                        {QStringLiteral("км"), QString()}},
                       box));
  // The address is added after the two rows, so it appears below them.
  addField(FieldSpec::text(QStringLiteral("ADDRESS"), QStringLiteral("Адрес :"), 60));

  // qobject_cast yields null if the added widget is not a QCheckBox.
  dbchIntern_ = qobject_cast<QCheckBox*>(addField(FieldSpec::of(
      FieldSpec::Check, QStringLiteral("INTERN"), QStringLiteral("Внутренний клиент"))));
  // A changed client is stored with zeros and with its switch, never with empty values.
  for (const QString& f : zeroWhenEmpty()) controller().nullDefaults.insert(f, 0);
  controller().nullDefaults.insert(QStringLiteral("INTERN"), 0);
}

void TfmEdAclient::showEvent(QShowEvent* e) {
  TfmAbstrEdRef::showEvent(e);
  // After the base's handling, focus goes to the name box each time the window is shown.
  nameEdit()->setFocus();
}

// ---------------------------------------------------------------------------------------------

const QList<QPair<int, QString>>& TfmEdAfuel::fuelTypes() {
  // The position in the list equals the code, so index 3 is code 3. Entry 0 has an empty name.
  static const QList<QPair<int, QString>> types = {{0, QString()},
                                                   {1, QStringLiteral("Бензин АИ")},
                                                   {2, QStringLiteral("Бензин А-76")},
                                                   {3, QStringLiteral("Дизтопливо")},
                                                   {4, QStringLiteral("Масло")}};
  return types;
}

TfmEdAfuel::TfmEdAfuel(FrameworkContext& ctx, QWidget* parent)
    : TfmAbstrEdRef(ctx, QStringLiteral("fmEdAfuel"), parent) {
  // Only a choice of the person writes the type: a fuel saved without one keeps TYP empty.
  FieldSpec type =
      FieldSpec::of(FieldSpec::Choice, QStringLiteral("TYP"), QStringLiteral("Тип ГСМ :"));
  type.choices = fuelTypes();
  cbTyp_ = qobject_cast<QComboBox*>(addField(type));
  addField(FieldSpec::of(FieldSpec::Integer, QStringLiteral("ZDNKOD"),
                         QStringLiteral("Код топлива  в ЗДН :")));
}

void TfmEdAfuel::showEvent(QShowEvent* e) {
  TfmAbstrEdRef::showEvent(e);
  nameEdit()->setFocus();
}

// ---------------------------------------------------------------------------------------------

TfmEdAroute::TfmEdAroute(FrameworkContext& ctx, QWidget* parent)
    : TfmAbstrEdRef(ctx, QStringLiteral("fmEdAroute"), parent) {
  addField(
      FieldSpec::of(FieldSpec::Integer, QStringLiteral("KM"), QStringLiteral("Расстояние в км :")));
  auto* frame = new QGroupBox(QStringLiteral("Участки маршрута"), this);
  auto* points = new QFormLayout(frame);
  for (int i = 1; i <= 4; ++i) {
    // POINT1 to POINT4 are added through the base so they stay bound to the record. They are then
    // moved into the frame's layout, with their caption given again.
    QWidget* w = addField(FieldSpec::text(QStringLiteral("POINT%1").arg(i),
                                          QStringLiteral("Участок №%1 :").arg(i), 50));
    takeOutOfForm(form(), w);
    points->addRow(QStringLiteral("Участок №%1 :").arg(i), w);
  }
  form()->addRow(frame);
}
