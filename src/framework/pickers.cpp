/*
 * Keeps the process-wide registries behind the named windows. Pickers map a name to a function
 * that opens a list; openers map a name to a type-erased function together with the type of its
 * arguments. Names are recorded as the PickerId and OpenerId constants are made, while
 * registration fills separate tables, so declared names can be checked against what is registered.
 * Pick and openErased look a name up and, when nothing fits, tell the person and return -1.
 * ScopedPickersAndOpeners copies both tables and puts them back when it is destroyed.
 */
#include "framework/pickers.h"

#include "platform/messages.h"

#include <QHash>

namespace {

struct Opener {
  // The argument type the opener was registered with; it is compared on each open.
  std::type_index args;
  detail::ErasedOpener open;
};

QHash<QString, PickerFunction>& pickerRegistry() {
  // Function-local statics are built on first use, so constants made during static initialisation
  // can record themselves whatever the order of initialisation.
  static QHash<QString, PickerFunction> registered;
  return registered;
}
QHash<QString, Opener>& openerRegistry() {
  static QHash<QString, Opener> registered;
  return registered;
}
QList<PickerId>& pickerNames() {
  static QList<PickerId> names;
  return names;
}
QList<DeclaredOpener>& openerNames() {
  static QList<DeclaredOpener> names;
  return names;
}

QString notYet(const QString& name) {
  return QStringLiteral("Это окно пока недоступно в программе (%1).").arg(name);
}

}  // namespace

// Each name text is recorded once; making the same name again adds no second entry.
PickerId::PickerId(const char* name) : name_(QString::fromLatin1(name)) {
  for (const PickerId& known : pickerNames())
    if (known == *this) return;
  pickerNames().append(*this);
}

QList<PickerId> declaredPickers() {
  return pickerNames();
}

std::optional<PickerId> declaredPicker(const QString& name) {
  for (const PickerId& known : pickerNames())
    if (known.name() == name) return known;
  return std::nullopt;
}

void registerPicker(const PickerId& id, PickerFunction picker) {
  // insert replaces an earlier registration under the same name.
  pickerRegistry().insert(id.name(), std::move(picker));
}

bool hasPicker(const PickerId& id) {
  return pickerRegistry().contains(id.name());
}

int Pick(const PickerId& id, FrameworkContext& ctx, int key, int rights, bool selectMode,
         QWidget* parent) {
  const auto it = pickerRegistry().constFind(id.name());
  if (it == pickerRegistry().constEnd()) {
    msg::info(notYet(id.name()));
    return -1;
  }
  // A copy: the list may replace registrations while it is open.
  const PickerFunction picker = *it;
  return picker(ctx, key, rights, selectMode, parent);
}

QList<DeclaredOpener> declaredOpeners() {
  return openerNames();
}

namespace detail {

void declareOpener(const QString& name, std::type_index args) {
  for (const DeclaredOpener& known : openerNames())
    if (known.name == name && known.args == args) return;
  openerNames().append({name, args});
}

void registerErasedOpener(const QString& name, std::type_index args, ErasedOpener opener) {
  // Replaces any opener under the name, whatever its argument type.
  openerRegistry().insert(name, {args, std::move(opener)});
}

int openErased(const QString& name, std::type_index argsType, FrameworkContext& ctx,
               const void* args, QWidget* parent) {
  const auto it = openerRegistry().constFind(name);
  // A name registered with other argument types counts as absent, so args is only cast back to the
  // type it was made as.
  if (it == openerRegistry().constEnd() || it->args != argsType) {
    msg::info(notYet(name));
    return -1;
  }
  // A copy, for the same reason as in Pick.
  const ErasedOpener open = it->open;
  return open(ctx, args, parent);
}

}  // namespace detail

bool hasOpener(const QString& name, std::type_index args) {
  const auto it = openerRegistry().constFind(name);
  return it != openerRegistry().constEnd() && it->args == args;
}

struct ScopedPickersAndOpeners::Saved {
  QHash<QString, PickerFunction> pickers;
  QHash<QString, Opener> openers;
};

ScopedPickersAndOpeners::ScopedPickersAndOpeners()
    : saved_(new Saved{pickerRegistry(), openerRegistry()}) {}

ScopedPickersAndOpeners::~ScopedPickersAndOpeners() {
  // The saved tables are moved back, dropping whatever was registered in the meantime.
  pickerRegistry() = std::move(saved_->pickers);
  openerRegistry() = std::move(saved_->openers);
}
